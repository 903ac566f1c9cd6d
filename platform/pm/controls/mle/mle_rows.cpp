// View rows: which rows of the view each text line takes.  Unwrapped, line
// n is row n and nothing is stored.  Wrapped, a line that fits in the
// view's width is still one row (its cached width says so without
// breaking it); a longer one breaks at word starts (text::WrapBreaks), its
// row count kept until an edit changes the line or the width changes.
#include <algorithm>

#include "platform/pm/controls/mle/mle_state.h"
#include "platform/text/wrap.h"

namespace pm::mle {

namespace {

// The counts are for the view's width and the text's lines; anything else
// (a resize, a font, wrapping just turned on) starts them again.
const ViewRows& Ready(const MleState& s) {
    const ViewRows& v = s.rows;
    const int width = v.holdWidth && v.width >= 0 ? v.width : WrapWidth(s);
    const std::size_t lines = s.text.LineCount();
    if (v.width != width || v.counts.size() != lines) {
        v.width = width;
        v.counts.assign(lines, 0);
        v.before.assign(lines + 1, 0);
        v.validBefore = 0;
        v.breaks.clear();
    }
    return v;
}

// Where the line's rows after its first begin, offsets in the line.
const std::vector<std::size_t>& Breaks(const MleState& s, std::size_t line) {
    static const std::vector<std::size_t> kNone;
    const ViewRows& v = Ready(s);
    if (LineWidth(s, line) <= v.width) return kNone;
    auto found = v.breaks.find(line);
    if (found != v.breaks.end()) return found->second;
    if (v.breaks.size() > 256) v.breaks.clear();  // only what is being looked at is worth keeping
    auto measure = [&s](int x, std::string_view piece) {
        return piece == "\t" ? NextTabStop(s, x) - x : gpi::TextWidth(s.font, piece);
    };
    return v.breaks.emplace(line, text::WrapBreaks(s.text.LineContent(line), v.width, measure)).first->second;
}

// Sums the rows before each line up to `line`.
void SumUpTo(const MleState& s, std::size_t line) {
    const ViewRows& v = Ready(s);
    for (; v.validBefore < line; ++v.validBefore)
        v.before[v.validBefore + 1] = v.before[v.validBefore] + RowsOfLine(s, v.validBefore);
}

}  // namespace

bool Wrapping(const MleState& s) { return s.rows.wrapping; }

int WrapWidth(const MleState& s) {
    RECTL text = TextArea(s);
    return std::max<int>(1, int(text.xRight - text.xLeft - Margin(s) - CaretWidth(s)));
}

std::size_t RowsOfLine(const MleState& s, std::size_t line) {
    if (!Wrapping(s)) return 1;
    const ViewRows& v = Ready(s);
    if (v.counts[line] == 0) v.counts[line] = std::uint32_t(Breaks(s, line).size() + 1);
    return v.counts[line];
}

std::size_t RowOfLine(const MleState& s, std::size_t line) {
    if (!Wrapping(s)) return line;
    line = std::min(line, s.text.LineCount());
    SumUpTo(s, line);
    return s.rows.before[line];
}

std::size_t RowCount(const MleState& s) { return RowOfLine(s, s.text.LineCount()); }

RowPlace PlaceOfRow(const MleState& s, std::size_t row) {
    const std::size_t lines = s.text.LineCount();
    if (!Wrapping(s)) return RowPlace{std::min(row, lines - 1), 0};
    const std::size_t rows = RowCount(s);
    row = std::min(row, rows - 1);
    const std::vector<std::size_t>& before = s.rows.before;
    auto after = std::upper_bound(before.begin(), before.begin() + std::ptrdiff_t(lines) + 1, row);
    std::size_t line = std::size_t(after - before.begin()) - 1;
    return RowPlace{line, row - before[line]};
}

RowPlace PlaceOfPosition(const MleState& s, std::size_t pos) {
    const std::size_t line = s.text.LineFromChar(pos);
    if (!Wrapping(s)) return RowPlace{line, 0};
    const std::vector<std::size_t>& breaks = Breaks(s, line);
    const std::size_t offset = s.text.Clamp(pos) - s.text.LineStart(line);
    return RowPlace{line, std::size_t(std::upper_bound(breaks.begin(), breaks.end(), offset) - breaks.begin())};
}

std::size_t RowOfPosition(const MleState& s, std::size_t pos) {
    RowPlace place = PlaceOfPosition(s, pos);
    return RowOfLine(s, place.line) + place.row;
}

RowPlace CursorPlace(const MleState& s) {
    const std::size_t cursor = s.text.Cursor();
    RowPlace place = PlaceOfPosition(s, cursor);
    if (s.cursorAtRowEnd && place.row > 0 && RowSpan(s, place).first == cursor) --place.row;
    return place;
}

std::size_t CursorRow(const MleState& s) {
    RowPlace place = CursorPlace(s);
    return RowOfLine(s, place.line) + place.row;
}

// Blanks hang past a wrapped row's width; the caret after them stays in view.
int CursorX(const MleState& s) {
    const int x = XInRow(s, CursorPlace(s), s.text.Cursor());
    return Wrapping(s) ? std::min(x, WrapWidth(s)) : x;
}

RowPlace NextPlace(const MleState& s, RowPlace place) {
    if (place.row + 1 < RowsOfLine(s, place.line)) return RowPlace{place.line, place.row + 1};
    return RowPlace{place.line + 1, 0};
}

std::pair<std::size_t, std::size_t> RowSpan(const MleState& s, RowPlace place) {
    const std::size_t start = s.text.LineStart(place.line);
    const std::size_t end = s.text.LineContentEnd(place.line);
    if (!Wrapping(s)) return {start, end};
    const std::vector<std::size_t>& breaks = Breaks(s, place.line);
    const std::size_t from = place.row == 0 ? start : start + breaks[std::min(place.row, breaks.size()) - 1];
    const std::size_t to = place.row < breaks.size() ? start + breaks[place.row] : end;
    return {from, to};
}

bool EndsLine(const MleState& s, RowPlace place) { return place.row + 1 >= RowsOfLine(s, place.line); }

std::size_t TopRow(const MleState& s) { return RowOfLine(s, s.firstLine) + s.firstRow; }

std::size_t TopChar(const MleState& s) { return RowSpan(s, RowPlace{s.firstLine, s.firstRow}).first; }

void SetTopRow(MleState& s, std::size_t row) {
    RowPlace place = PlaceOfRow(s, row);
    s.firstLine = place.line;
    s.firstRow = place.row;
}

std::size_t MaxTopRow(const MleState& s) {
    std::size_t rows = RowCount(s);
    if (!(s.window->style & MLS_LIMITVSCROLL)) return rows - 1;
    std::size_t page = PageLines(s);
    return rows > page ? rows - page : 0;
}

void FollowEditInRows(MleState& s, const Edit& edit) {
    ViewRows& v = s.rows;
    v.breaks.clear();
    s.cursorAtRowEnd = false;
    if (!v.wrapping || v.counts.empty()) return;
    // The lines behind the edit are the same lines as before it; the
    // edited ones are counted again when asked for.
    const std::size_t lines = s.text.LineCount();
    const std::size_t lastEdited = s.text.LineFromChar(edit.position + edit.inserted);
    const std::size_t behind = lines - 1 - lastEdited;
    const std::size_t first = std::min(edit.firstLine, lastEdited);
    if (first > v.counts.size() || behind > v.counts.size() - first) {
        v.counts.clear();  // not the edit these counts saw coming: start again
        return;
    }
    v.counts.erase(v.counts.begin() + std::ptrdiff_t(first), v.counts.end() - std::ptrdiff_t(behind));
    v.counts.insert(v.counts.begin() + std::ptrdiff_t(first), lastEdited - first + 1, 0);
    v.before.resize(lines + 1);
    v.validBefore = std::min(v.validBefore, first);
}

void ForgetRows(MleState& s) {
    s.rows.counts.clear();
    s.rows.breaks.clear();
    s.rows.width = -1;
}

void SetWrapping(MleState& s, bool on) {
    if (on == s.rows.wrapping) return;
    const bool showedEnd = ShowsEnd(s);
    const std::size_t topChar = TopChar(s);
    s.rows.wrapping = on;
    if (on) s.window->style |= MLS_WORDWRAP;
    else s.window->style &= ~MLS_WORDWRAP;
    ForgetRows(s);
    s.xOffset = 0;
    SetTopRow(s, RowOfPosition(s, topChar));
    KeepEndInView(s, showedEnd);
}

}  // namespace pm::mle
