#include "platform/text/wrap.h"

#include "platform/text/cluster.h"
#include "platform/text/words.h"

namespace text {

namespace {

// A row may begin at pos: a word starts there (after blanks, or after a
// word of the other class).
bool MayBeginRow(std::string_view line, std::size_t pos, WordClass here) {
    if (pos == 0 || here == WordClass::Blank) return false;
    return WordClassAt(line, PreviousCluster(line, pos)) != here;
}

// x at the end of [from, to), measured from a row beginning at from.
int WidthFrom(std::string_view line, std::size_t from, std::size_t to, const MeasureCluster& measure) {
    int x = 0;
    for (std::size_t at = from; at < to;) {
        std::size_t next = NextCluster(line, at);
        x += measure(x, line.substr(at, next - at));
        at = next;
    }
    return x;
}

}  // namespace

std::vector<std::size_t> WrapBreaks(std::string_view line, int width, const MeasureCluster& measure) {
    std::vector<std::size_t> breaks;
    std::size_t rowStart = 0;
    std::size_t lastChance = 0;  // the latest place after rowStart this row may end, 0 none
    int x = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        std::size_t next = NextCluster(line, pos);
        std::string_view piece = line.substr(pos, next - pos);
        WordClass here = WordClassAt(line, pos);
        if (pos > rowStart && MayBeginRow(line, pos, here)) lastChance = pos;
        int w = measure(x, piece);
        if (here != WordClass::Blank && x + w > width && pos > rowStart) {
            rowStart = lastChance > rowStart ? lastChance : pos;
            breaks.push_back(rowStart);
            lastChance = 0;
            x = WidthFrom(line, rowStart, pos, measure);
            w = measure(x, piece);
        }
        x += w;
        pos = next;
    }
    return breaks;
}

}  // namespace text
