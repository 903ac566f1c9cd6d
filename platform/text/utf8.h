// UTF-8, strictly: overlong forms, surrogates and code points past U+10FFFF
// are invalid, and each invalid byte is a character of its own (shown as
// U+FFFD), so any byte string has well-defined characters.  The decoder is
// inline for the drawing loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// One character of a byte string.
struct Char {
    std::uint32_t codepoint;  // the character, or 0xFFFD for an invalid byte
    std::uint32_t bytes;      // how many bytes of the string it covers (1-4)
    // An invalid byte, as opposed to a U+FFFD written out in three bytes.
    bool Invalid() const { return codepoint == 0xFFFD && bytes == 1; }
};

// The character at text[0], of the `size` bytes there.  An incomplete
// sequence at the very end counts as invalid bytes (an append may heal it).
inline Char DecodeUtf8(const char* text, std::size_t size) {
    constexpr Char kInvalidByte{0xFFFD, 1};
    if (size == 0) return kInvalidByte;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned char lead = bytes[0];
    if (lead < 0x80) return Char{lead, 1};
    std::uint32_t length;
    std::uint32_t codepoint;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;  // the second byte's range narrows for some leads
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codepoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codepoint = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
        if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codepoint = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;   // below: overlong
        if (lead == 0xF4) secondHigh = 0x8F;  // above: past U+10FFFF
    } else {
        return kInvalidByte;  // a continuation byte, C0/C1 (always overlong) or F5..FF
    }
    if (size < length) return kInvalidByte;
    if (bytes[1] < secondLow || bytes[1] > secondHigh) return kInvalidByte;
    for (std::uint32_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return kInvalidByte;
        codepoint = (codepoint << 6) | (bytes[i] & 0x3F);
    }
    return Char{codepoint, length};
}

// The character at text[0]; at text[pos].
inline Char DecodeChar(std::string_view text) { return DecodeUtf8(text.data(), text.size()); }
inline Char DecodeAt(std::string_view text, std::size_t pos) {
    return DecodeUtf8(text.data() + pos, text.size() - pos);
}

// Appends a character's bytes; a code point that no character has (a
// surrogate, or past U+10FFFF) gives U+FFFD.
void EncodeChar(std::string& out, std::uint32_t cp);

// Start of the character that covers byte pos; text.size() for pos >= size.
std::size_t CharStart(std::string_view text, std::size_t pos);

}  // namespace text
