// What the text layer knows of each code point: how it joins its neighbours
// into one character on screen (a grapheme cluster), what kind of word it
// belongs to, and whether drawing it needs the shaper.  Looked up in a table
// made at build time from the Unicode character database.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text {

// How a code point takes part in cluster breaking.
enum class Break : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,             // combining marks, variation selectors, emoji modifiers
    ZWJ,                // U+200D zero width joiner
    RegionalIndicator,  // flag letters, paired
    Prepend,
    SpacingMark,
    // Hangul: leading, vowel and trailing jamo, and syllables of two and of three.
    L,
    V,
    T,
    LV,
    LVT,
};

// Consonant clusters of the Indic scripts that join across a virama.
enum class Conjunct : std::uint8_t { None, Linker, Consonant, Extend };

// What a code point counts as when moving by words.
enum class WordClass : std::uint8_t { Blank, Word, Punctuation };

struct Properties {
    Break breaks;
    bool pictographic;  // Extended_Pictographic: emoji and their kin
    Conjunct conjunct;
    WordClass word;
    bool shaped;     // of a script whose glyphs depend on their neighbours
    bool ignorable;  // Default_Ignorable: drawn as nothing when a face lacks it
    bool emoji;      // Emoji_Presentation: shown as a colour emoji unless asked otherwise
};

// The table's packed form: 16 bits a code point.
constexpr std::uint16_t Pack(Break b, bool pictographic, Conjunct c, WordClass w, bool shaped, bool ignorable,
                             bool emoji) {
    return std::uint16_t(unsigned(b) | unsigned(pictographic) << 4 | unsigned(c) << 5 | unsigned(w) << 7 |
                         unsigned(shaped) << 9 | unsigned(ignorable) << 10 | unsigned(emoji) << 11);
}
constexpr Properties Unpack(std::uint16_t p) {
    return Properties{Break(p & 0xF),   bool(p >> 4 & 1),  Conjunct(p >> 5 & 3), WordClass(p >> 7 & 3),
                      bool(p >> 9 & 1), bool(p >> 10 & 1), bool(p >> 11 & 1)};
}

// The character table, in two stages: a code point's block of 256 code
// points names one of the distinct blocks, which holds its properties.
// Made at build time (make_properties.cpp).
extern const std::uint16_t kBlockOf[0x1100];
extern const std::uint16_t kBlocks[][256];

// A code point beyond ASCII whose simple case folding differs from it, in
// order of `from`.  Made at build time too.
struct CaseFold {
    std::uint32_t from, to;
};
extern const CaseFold kCaseFolds[];
extern const std::size_t kCaseFoldCount;

// The properties of a code point (of U+FFFD for anything past U+10FFFF).
inline Properties PropertiesOf(std::uint32_t codepoint) {
    if (codepoint > 0x10FFFF) codepoint = 0xFFFD;
    return Unpack(kBlocks[kBlockOf[codepoint >> 8]][codepoint & 0xFF]);
}

}  // namespace text
