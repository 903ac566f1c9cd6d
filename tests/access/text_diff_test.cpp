// Texts for the bus: always valid UTF-8, and the edits between two texts
// as a screen reader should hear them.
#include "platform/access/text_diff.h"

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace {

using a11y::Diff;
using a11y::ValidUtf8;

bool Valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); i += text::DecodeAt(s, i).bytes)
        if (text::DecodeAt(s, i).Invalid() || s[i] == 0) return false;
    return true;
}

TEST(ValidUtf8, EveryInvalidByteBecomesOneReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string bytes, valid;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE2\x82", r + r},
        {"\xC0\xAF", r + r},
        {"\xED\xA0\x80", r + r + r},
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const std::string got = ValidUtf8(c.bytes);
        EXPECT_EQ(got, c.valid);
        EXPECT_TRUE(Valid(got));
        // One character for each invalid byte: offsets agree with the control's.
        EXPECT_EQ(a11y::CharCount(got), a11y::RawCharCount(c.bytes));
    }
}

struct Step {
    long offset;
    std::string removed, inserted;
};

std::vector<Step> Steps(std::string_view before, std::string_view after) {
    std::vector<Step> steps;
    for (const auto& e : Diff(before, after)) steps.push_back({e.offset, e.removed, e.inserted});
    return steps;
}

bool operator==(const Step& a, const Step& b) {
    return a.offset == b.offset && a.removed == b.removed && a.inserted == b.inserted;
}

TEST(Diff, OutputAppendedTrimmedAndEditedComesAsFewEdits) {
    using V = std::vector<Step>;
    EXPECT_EQ(Steps("a\nb\n", "a\nb\n"), V{});
    EXPECT_EQ(Steps("a\nb\n", "a\nb\nc\n"), (V{{4, "", "c\n"}}));
    // The oldest lines dropped and new ones added in one frame: two edits,
    // not the whole text again.
    EXPECT_EQ(Steps("one\ntwo\nthree\n", "two\nthree\nfour\n"), (V{{0, "one\n", ""}, {10, "", "four\n"}}));
    EXPECT_EQ(Steps("x\ny\n", "y\n"), (V{{0, "x\n", ""}}));
    // A line being typed: one replacement where it changed.
    EXPECT_EQ(Steps("echo hi", "echo his"), (V{{7, "", "s"}}));
    EXPECT_EQ(Steps("echo hi", "echo i"), (V{{5, "h", ""}}));
    // Offsets count characters, not bytes.
    EXPECT_EQ(Steps("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9!"), (V{{3, "", "!"}}));
    // A sequence split across two reads heals: the replacement characters
    // go and the character comes.
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(Steps("a" + r + r, "a\xE2\x82\xAC"), (V{{1, r + r, "\xE2\x82\xAC"}}));
}

TEST(LastLines, AScreenfulFromTheEnd) {
    EXPECT_EQ(a11y::LastLines("a\nb\nc\n", 2), "b\nc\n");
    EXPECT_EQ(a11y::LastLines("a\nb\nc", 2), "b\nc");
    EXPECT_EQ(a11y::LastLines("a\nb\n", 5), "a\nb\n");
    EXPECT_EQ(a11y::LastLines("prompt> ", 1), "prompt> ");
    EXPECT_EQ(a11y::LastLines("a\n", 0), "");
}

}  // namespace
