// DecodeChar for callers outside the drawing loops.
#include "platform/gpi/utf8.h"

namespace gpi {

Char DecodeChar(std::string_view text) { return DecodeUtf8(text.data(), text.size()); }

void EncodeChar(std::string& out, std::uint32_t cp) {
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so U+FFFD is appended in their
    // place, as three bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // The lead byte carries the top 4 bits and two continuation bytes carry 6 each: U+20AC
        // becomes E2 82 AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace gpi
