// Fast scanning of byte strings for runs of printable ASCII, which every
// face draws from its prerendered table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gpi {

inline bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// How many of the first `limit` bytes at `text` are printable ASCII (0x20..0x7E)
// before the first that is not.  Eight bytes at a time.
inline std::size_t PrintableAsciiPrefix(const char* text, std::size_t limit) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::size_t count = 0;
    // Sixteen at a time where the compiler has vectors (GCC and Clang do).
    typedef std::int8_t Bytes16 __attribute__((vector_size(16)));
    while (count + 16 <= limit) {
        Bytes16 bytes;
        std::memcpy(&bytes, text + count, 16);
        // Signed bytes: printable ASCII is 0x20..0x7E, everything else is < 0x20 or 0x7F or negative.
        Bytes16 bad = (bytes < 0x20) | (bytes == 0x7F);
        std::uint64_t halves[2];
        std::memcpy(halves, &bad, 16);
        if (halves[0] | halves[1]) break;
        count += 16;
    }
    while (count + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, text + count, 8);
        std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;                             // some byte < 0x20
        std::uint64_t del = ((word ^ (kOnes * 0x7F)) - kOnes) & ~(word ^ (kOnes * 0x7F)) & kHighs;  // some byte == 0x7F
        if ((word & kHighs) | below20 | del) break;
        count += 8;
    }
    while (count < limit && IsPrintableAscii(static_cast<unsigned char>(text[count]))) ++count;
    return count;
}

}  // namespace gpi
