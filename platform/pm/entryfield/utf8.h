// UTF-8 character boundaries for the entry field.  Text is bytes; a byte
// that is not part of a valid sequence is a character of its own (drawn as a
// replacement mark), so any byte string has well-defined boundaries and the
// cursor never lands inside a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pm::entryfield::utf8 {

struct Decoded {
    std::uint32_t codepoint;  // the character, 0xFFFD for an invalid byte
    std::size_t bytes;        // bytes it covers (1-4)
};

// The character starting at text[pos] (pos < text.size()).
Decoded Decode(std::string_view text, std::size_t pos);
// Start of the character that covers byte pos; text.size() for pos >= size.
std::size_t CharStart(std::string_view text, std::size_t pos);
bool IsBoundary(std::string_view text, std::size_t pos);
// The boundary after / before the boundary pos (pos itself at the ends).
std::size_t Next(std::string_view text, std::size_t pos);
std::size_t Prev(std::string_view text, std::size_t pos);
// Length of the longest prefix of whole characters that has at most maxBytes.
std::size_t FitPrefix(std::string_view text, std::size_t maxBytes);
// Appends the encoding of a code point (U+FFFD for one that has none).
void Append(std::string& out, std::uint32_t codepoint);

}  // namespace pm::entryfield::utf8
