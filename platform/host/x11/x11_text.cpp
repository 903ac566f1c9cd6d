/*
 * Converts text between UTF-8 and Latin-1 one character at a time, relying on Latin-1's bytes
 * having the same numbers as Unicode's first 256 codepoints.
 */
#include "platform/host/x11/x11_text.h"

#include "platform/text/utf8.h"

namespace host::x11 {

bool Latin1FromUtf8(const std::string& text, std::string& latin1) {
    latin1.clear();
    bool exact = true;
    for (std::size_t i = 0; i < text.size();) {
        const text::Char c = text::DecodeAt(text, i);
        if (c.codepoint < 0x100 && !c.Invalid()) {
            latin1 += char(c.codepoint);
        } else {
            latin1 += '?';
            exact = false;
        }
        i += c.bytes;
    }
    return exact;
}

std::string Utf8FromLatin1(const std::string& latin1) {
    std::string text;
    text.reserve(latin1.size());
    // Unsigned, or 0xE9 would turn negative where char is signed instead of being codepoint 233.
    for (unsigned char c : latin1) text::EncodeChar(text, c);
    return text;
}

}  // namespace host::x11
