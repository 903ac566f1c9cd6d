#include "platform/text/utf8.h"

namespace text {

void EncodeChar(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

// Every byte that is not a continuation byte starts a character, and a valid
// sequence is at most four bytes, so the character covering pos starts at
// the nearest such byte at most three bytes back -- if that one's sequence
// reaches pos; otherwise pos is a stray continuation byte, its own character.
std::size_t CharStart(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    for (std::size_t back = 0; back < 4 && back <= pos; ++back) {
        const std::size_t start = pos - back;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
        return start + DecodeAt(text, start).bytes > pos ? start : pos;
    }
    return pos;
}

}  // namespace text
