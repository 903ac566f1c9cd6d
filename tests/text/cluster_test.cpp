// Clusters and words: the characters a user sees, and how the cursor steps
// over them by word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cluster.h"
#include "platform/text/words.h"
#include "tests/support/case_names.h"

namespace {

struct ClusterCase {
    const char* what;
    std::vector<std::string> clusters;  // the text is these, one after another
};

void PrintTo(const ClusterCase& c, std::ostream* os) { *os << c.what; }

class Clusters : public testing::TestWithParam<ClusterCase> {};

// Walking forward, walking back and snapping any byte all find the same boundaries.
TEST_P(Clusters, AreFoundTheSameWayForwardBackAndFromInside) {
    const ClusterCase& c = GetParam();
    std::string text;
    // The pieces give the expected boundaries, as byte offsets: "\r", "\r\n", "a", "\n" start at
    // 0, 1, 3 and 4.
    std::vector<std::size_t> starts;
    for (const std::string& cluster : c.clusters) {
        starts.push_back(text.size());
        text += cluster;
    }
    std::vector<std::size_t> forward;
    // The text's end is a boundary too but is not recorded, as the loop stops there; so forward
    // matches starts, which holds beginnings only.
    for (std::size_t at = 0; at < text.size(); at = text::NextCluster(text, at)) forward.push_back(at);
    EXPECT_EQ(forward, starts);
    std::vector<std::size_t> backward;
    // Each step moves at back to the cluster before it and puts that offset in front, so the list
    // comes out ascending and ends its walk with 0.
    for (std::size_t at = text.size(); at > 0;) backward.insert(backward.begin(), at = text::PreviousCluster(text, at));
    EXPECT_EQ(backward, starts);
    for (std::size_t i = 0; i < starts.size(); ++i)
        for (std::size_t b = starts[i]; b < starts[i] + c.clusters[i].size(); ++b) {
            // Each byte of a cluster, the middle of a multi-byte character included, must lead
            // back to the cluster's first byte, and only that first byte counts as a boundary.
            EXPECT_EQ(text::ClusterStart(text, b), starts[i]) << "byte " << b;
            EXPECT_EQ(text::IsClusterBoundary(text, b), b == starts[i]) << "byte " << b;
        }
}

// The pieces of a case are joined before the search, so neighbours matter: "\xE2", "\x82" is a
// cut-off sequence that must still give two clusters, and a third flag letter after a pair stays
// alone.
const ClusterCase kClusterCases[] = {
    {"ascii", {"a", "b", " ", "c"}},
    {"combining marks on their base", {"e\xCC\x81", "x", "a\xCC\x81\xCC\xA7", "\xC3\xA9"}},
    {"cr lf is one, a lone cr is not", {"\r", "\r\n", "a", "\n"}},
    {"a mark after a control stands alone", {"\x01", "\xCC\x81", "a"}},
    {"a mark at the very start", {"\xCC\x81", "a"}},
    {"invalid bytes are their own", {"a", "\xC3", "z", "\x80", "\xCC\x81", "\xE2", "\x82"}},
    {"emoji zwj sequence", {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "!"}},
    {"emoji with modifier and presentation selector",
     {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xF0\x9F\x98\x80"}},
    {"flags pair their letters",
     {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xAF"}},
    {"zwj before a letter joins nothing", {"a\xE2\x80\x8D", "b"}},
    {"hangul jamo and syllables", {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xED\x95\x9C", "\xEA\xB8\x80"}},
    {"devanagari conjunct across a virama",
     {"\xE0\xA4\xA8", "\xE0\xA4\xAE", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"}},
};

INSTANTIATE_TEST_SUITE_P(Table, Clusters, testing::ValuesIn(kClusterCases), test::NamedByWhat());

TEST(Clusters, FitKeepsOnlyWholeOnes) {
    // The literal is split because b is a hex digit and would be read as part of the \x81 escape.
    // The bytes are a at 0, the e with its mark at 1 to 3, and b at 4, five in all. The limits
    // below and the results are byte counts.
    const std::string text =
        "ae\xCC\x81"
        "b";  // a, é as e + mark, b
    EXPECT_EQ(text::FitClusters(text, 0), 0u);
    EXPECT_EQ(text::FitClusters(text, 2), 1u);  // not e without its mark
    // Four bytes end exactly on the boundary before b, so nothing is dropped.
    EXPECT_EQ(text::FitClusters(text, 4), 4u);
    EXPECT_EQ(text::FitClusters(text, 99), text.size());
}

// "a|b": the cursor's place before and after, '|' marking it.
struct WordCase {
    // Also the test's name, through NamedByWhat.
    const char* what;
    bool right;  // Ctrl+Right, else Ctrl+Left
    std::string before, after;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.what; }

class Words : public testing::TestWithParam<WordCase> {};

TEST_P(Words, MoveToTheStartOfAWord) {
    const WordCase& c = GetParam();
    std::string text = c.before;
    std::size_t at = text.find('|');
    // The marker leaves the text before the move, so at is an offset into the plain text; the
    // check puts it back at the new place.
    text.erase(at, 1);
    at = c.right ? text::WordRight(text, at) : text::WordLeft(text, at);
    EXPECT_EQ(text.substr(0, at) + "|" + text.substr(at), c.after);
}

// Moving right passes the rest of the word and then the blanks after it, from 0 to 4 in "cd
// ../src". Moving left passes the blanks first and then the word, so both stop at a word's start,
// or at the text's end.
const WordCase kWordCases[] = {
    {"right over a word and blanks", true, "|cd  ../src", "cd  |../src"},
    {"punctuation is a word of its own", true, "cd  |../src", "cd  ../|src"},
    {"right to the end", true, "cd ../|src", "cd ../src|"},
    {"line breaks are blanks", true, "|one\r\ntwo", "one\r\n|two"},
    {"marks belong to their word", true, "|e\xCC\x81t\xC3\xA9 x", "e\xCC\x81t\xC3\xA9 |x"},
    {"emoji are not letters", true, "|hi \xF0\x9F\x98\x80\xF0\x9F\x98\x80 yo",
     "hi |\xF0\x9F\x98\x80\xF0\x9F\x98\x80 yo"},
    {"left over blanks to the word's start", false, "cd ../src  |", "cd ../|src  "},
    {"left from inside a word", false, "cd ../sr|c", "cd ../|src"},
    {"left over punctuation", false, "cd ../|src", "cd |../src"},
    {"left never splits a cluster", false, "a e\xCC\x81\xCC\x81|", "a |e\xCC\x81\xCC\x81"},
};

INSTANTIATE_TEST_SUITE_P(Table, Words, testing::ValuesIn(kWordCases), test::NamedByWhat());

// The pair is the run's start and the offset just past its end: "ls" is 0 and 2, "tmp" is 9 and
// 12. The slash at 8 is not part of "tmp", being of another class.
TEST(Words, AroundIsTheRunOfOneClass) {
    const std::string text = "ls  -la /tmp";
    EXPECT_EQ(text::WordAround(text, 0), std::make_pair(std::size_t(0), std::size_t(2)));
    EXPECT_EQ(text::WordAround(text, 3), std::make_pair(std::size_t(2), std::size_t(4)));    // the blanks
    EXPECT_EQ(text::WordAround(text, 4), std::make_pair(std::size_t(4), std::size_t(5)));    // "-"
    EXPECT_EQ(text::WordAround(text, 12), std::make_pair(std::size_t(9), std::size_t(12)));  // past the end: the last
    EXPECT_EQ(text::WordAround("", 0), std::make_pair(std::size_t(0), std::size_t(0)));
}

}  // namespace
