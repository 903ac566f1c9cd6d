#include "platform/host/x11/x11_text.h"

#include "platform/text/utf8.h"

namespace host::x11 {

bool Latin1FromUtf8(const std::string& text, std::string& latin1) {
    latin1.clear();
    bool exact = true;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            latin1 += char(c);
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // U+0080..U+00FF are the two-byte sequences led by 0xC2 and 0xC3.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            latin1 += char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
        } else {
            latin1 += '?';
            exact = false;
        }
        i += length;
    }
    return exact;
}

std::string Utf8FromLatin1(const std::string& latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (unsigned char c : latin1) text::EncodeChar(text, c);
    return text;
}

}  // namespace host::x11
