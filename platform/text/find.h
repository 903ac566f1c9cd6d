// Finding text as the user types it: literally (no character has a special
// meaning), and without regard to case unless what is looked for holds a
// capital.  A match starts and ends between the characters a user sees
// (grapheme clusters): "e" is not found inside an "é" written as e and a
// combining accent, nor a thumbs-up inside one with a skin tone.  Positions
// are byte offsets into UTF-8 text; invalid bytes match only themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

// The code point's simple case folding (its lower case, mostly).
std::uint32_t FoldCase(std::uint32_t codepoint);

class Finder {
public:
    static constexpr std::size_t kNone = std::string_view::npos;

    explicit Finder(std::string_view text);

    bool Empty() const { return needle.empty(); }
    bool CaseSensitive() const { return caseSensitive; }
    std::string_view Needle() const { return needle; }
    // The most bytes a match can cover.
    std::size_t MaxMatchBytes() const;
    // The end of the match that starts at pos, kNone when none does.
    std::size_t MatchAt(std::string_view text, std::size_t pos) const;
    // The first match that starts at or after `from`: (start, end), or
    // (kNone, kNone).
    std::pair<std::size_t, std::size_t> Next(std::string_view text, std::size_t from) const;

private:
    std::size_t CompareFolded(std::string_view text, std::size_t pos) const;

    std::string needle;                 // as typed
    bool caseSensitive = false;         // it holds a capital
    std::vector<std::uint32_t> folded;  // otherwise: its characters folded, an invalid byte as kInvalid + byte
    bool mayStart[256] = {};            // otherwise: the bytes a match can begin with
};

}  // namespace text
