// Breaking a long line into rows: at word starts, inside a word only when
// it is wider than the view, blanks hanging at a row's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cluster.h"
#include "platform/text/wrap.h"

namespace {

// A cell font: one cell a cluster, two for CJK ideographs, tabs to every
// fourth cell of the row.
int Cells(int x, std::string_view piece) {
    if (piece == "\t") return (x / 4 + 1) * 4 - x;
    auto lead = static_cast<unsigned char>(piece[0]);
    return lead >= 0xE4 && lead <= 0xE9 ? 2 : 1;
}

struct WrapCase {
    const char* what;
    std::string line;
    int width;
    std::vector<std::size_t> breaks;
};

TEST(Wrap, BreaksLongLinesWhereAReaderExpects) {
    const std::string acuteE = "e\xCC\x81";  // e and U+0301: one cluster
    std::string accented;
    for (int i = 0; i < 12; ++i) accented += acuteE;
    const std::string ideographs = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD";
    const WrapCase cases[] = {
        {"a line that fits stays whole", "short line", 10, {}},
        {"breaks at word starts", "hello world again", 10, {6, 12}},
        {"a wider view: fewer rows", "hello world again", 12, {12}},
        {"a view wider than the line: none", "hello world again", 40, {}},
        {"blanks hang past the edge", "aaaaaaaaaa     b", 10, {15}},
        {"a word wider than the view breaks inside", "abcdefghijklmnopqrstuvwxy", 10, {10, 20}},
        {"a long word after a short one gets its own rows", "ab abcdefghijklmno", 10, {3, 13}},
        {"wide glyphs never straddle the edge", ideographs, 5, {6, 12}},
        {"a cluster with a mark is never split", accented, 5, {15, 30}},
        {"a tab hangs like a blank", "aaaaaaa bb\tcc", 10, {11}},
        {"tabs measure from their row", "abcdefgh\tx", 6, {6}},
        {"a tab before a word break", "aaaa b\tcccccc", 10, {7}},
        {"punctuation and words are words of their own", "cd ../src/long", 8, {6}},
        {"no room at all: a cluster a row", "abc", 0, {1, 2}},
        {"an empty line", "", 10, {}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(text::WrapBreaks(c.line, c.width, Cells), c.breaks) << c.what;
        // Every row but a single-cluster one fits, its trailing blanks aside.
        std::vector<std::size_t> starts{0};
        starts.insert(starts.end(), c.breaks.begin(), c.breaks.end());
        starts.push_back(c.line.size());
        for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
            std::string_view row = std::string_view(c.line).substr(starts[r], starts[r + 1] - starts[r]);
            while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
            int x = 0;
            for (std::size_t at = 0; at < row.size();) {
                std::size_t next = text::NextCluster(row, at);
                x += Cells(x, row.substr(at, next - at));
                at = next;
            }
            if (c.width > 0) {
                EXPECT_LE(x, c.width) << c.what << ", row " << r;
            }
        }
    }
}

}  // namespace
