// Finding text: literal, case-insensitive unless a capital is typed, and
// only at the boundaries of the characters a user sees.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text/find.h"

namespace {

using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// Every match, each search going on behind the one before.
Matches FindAll(std::string_view text, std::string_view needle) {
    text::Finder finder(needle);
    Matches found;
    // Ends when Next reports kNone. Going on from the end of a match keeps matches apart: "aa" in
    // "aaaaa" gives 0 to 2 and 2 to 4, and the single a left over gives nothing.
    for (std::size_t from = 0;;) {
        auto match = finder.Next(text, from);
        if (match.first == text::Finder::kNone) return found;
        // MatchAt returns the end offset of a match starting exactly there, so it has to agree
        // with Next.
        EXPECT_EQ(finder.MatchAt(text, match.first), match.second) << "a match found is one there";
        found.push_back(match);
        from = match.second;
    }
}

// The expected pairs are byte offsets, start inclusive and end exclusive, so a character of
// several bytes widens them.
struct FindCase {
    const char* what;
    std::string text;
    std::string needle;
    Matches expected;
};

TEST(Find, FindsWhatAUserMeansByTheTextTyped) {
    const std::string thumbsUp = "\xF0\x9F\x91\x8D";                     // U+1F44D
    const std::string toned = thumbsUp + "\xF0\x9F\x8F\xBD";             // with a skin tone
    const std::string woman = "\xF0\x9F\x91\xA9", zwj = "\xE2\x80\x8D";  // U+1F469, U+200D
    // Three emoji and two joiners, 4 + 3 + 4 + 3 + 4 = 18 bytes that a user sees as one character.
    // In family + woman only the last woman matches, at 18 to 22.
    const std::string family = woman + zwj + woman + zwj + "\xF0\x9F\x91\xA7";
    const std::string acute = "\xCC\x81";  // U+0301, combining
    // A match can be longer than its needle: k matches the three-byte Kelvin sign at 0 to 3. A
    // combining accent belongs to the letter before it, so in "cafe" + acute + " cafe" the
    // accented word takes bytes 0 to 6 and plain cafe matches only at 7 to 11. The invalid-byte
    // strings are written in pieces because a hex escape would otherwise swallow the following b
    // as another digit.
    const FindCase cases[] = {
        {"lower case finds any case", "Error: ERROR error eRRor", "error", {{0, 5}, {7, 12}, {13, 18}, {19, 24}}},
        {"a capital makes it exact", "Error: ERROR error", "Error", {{0, 5}}},
        {"all capitals, exact too", "Error: ERROR error", "ERROR", {{7, 12}}},
        {"digits and punctuation have no case", "a1-b A1-B", "a1-b", {{0, 4}, {5, 9}}},
        {"pattern characters are literal", "abc a.c a*c [x] (.*)", "a.c", {{4, 7}}},
        {"brackets and stars too", "abc a.c a*c [x] (.*)", "(.*)", {{16, 20}}},
        {"a backslash too", "C:\\tmp\\d", "\\d", {{6, 8}}},
        {"matches do not overlap", "aaaaa", "aa", {{0, 2}, {2, 4}}},
        {"nothing typed finds nothing", "text", "", {}},
        {"longer than the text", "ab", "abc", {}},
        {"letters beyond ASCII fold", "\xC3\x84rger \xC3\xA4rger", "\xC3\xA4rger", {{0, 6}, {7, 13}}},
        {"and a capital beyond ASCII is exact", "\xC3\x84rger \xC3\xA4rger", "\xC3\x84rger", {{0, 6}}},
        {"Cyrillic",
         "\xD0\x9F\xD0\xA0\xD0\x98 \xD0\xBF\xD1\x80\xD0\xB8",
         "\xD0\xBF\xD1\x80\xD0\xB8",
         {{0, 6}, {7, 13}}},
        {"the Kelvin sign is a K", "\xE2\x84\xAA kelvin", "k", {{0, 3}, {4, 5}}},
        {"an e with a combining accent is no e", "e" + acute + " e", "e", {{4, 5}}},
        {"but the accented letter as written is found", "cafe" + acute + " cafe", "cafe" + acute, {{0, 6}}},
        {"a plain word is not found inside an accented one", "cafe" + acute + " cafe", "cafe", {{7, 11}}},
        {"an emoji", "a" + thumbsUp + "b", thumbsUp, {{1, 5}}},
        {"an emoji is not found inside one with a skin tone", toned + " " + thumbsUp, thumbsUp, {{9, 13}}},
        {"the toned one is found whole", toned + " " + thumbsUp, toned, {{0, 8}}},
        {"nor inside a joined sequence", family + woman, woman, {{family.size(), family.size() + 4}}},
        {"an invalid byte finds only itself",
         "a\xFF"
         "b a\xFE"
         "b",
         "a\xFF",
         {{0, 2}}},
        {"across a line break", "one\ntwo", "e\nt", {{2, 5}}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindAll(c.text, c.needle), c.expected);
    }
}

TEST(Find, AMatchMayStartAnywhereTheSearchIsToldToLook) {
    text::Finder finder("ab");
    const std::string text = "ab xab ab";
    // From 1 the ab at 0 is already behind, and the next one sits inside xab at 4, since word
    // boundaries do not matter. The start is inclusive: 7 still finds the last ab, 8 leaves only
    // its b.
    EXPECT_EQ(finder.Next(text, 1), std::make_pair(std::size_t(4), std::size_t(6)));
    EXPECT_EQ(finder.Next(text, 7), std::make_pair(std::size_t(7), std::size_t(9)));
    EXPECT_EQ(finder.Next(text, 8).first, text::Finder::kNone);
    // MatchAt does not search on: offset 3 is the x, and the match starting at 4 does not count.
    EXPECT_EQ(finder.MatchAt(text, 3), text::Finder::kNone);
    EXPECT_GE(finder.MaxMatchBytes(), 2u);
}

TEST(Find, FoldsCaseByTheCharacterTable) {
    EXPECT_EQ(text::FoldCase('A'), std::uint32_t('a'));
    EXPECT_EQ(text::FoldCase('a'), std::uint32_t('a'));
    EXPECT_EQ(text::FoldCase(0xC4), 0xE4u);    // Ä
    EXPECT_EQ(text::FoldCase(0x3A3), 0x3C3u);  // Σ
    EXPECT_EQ(text::FoldCase(0x212A), 0x6Bu);  // the Kelvin sign
    // A character without case folds to itself.
    EXPECT_EQ(text::FoldCase(0x1F44D), 0x1F44Du);
}

}  // namespace
