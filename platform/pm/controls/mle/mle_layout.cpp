// Where things are: the control's areas, line rows, the x of a position and
// the position at an x.  Widths are measured from the whole line's bytes,
// never per inserted chunk, so a character split across two insertions is
// measured (and drawn) whole once its rest arrives.
#include <algorithm>

#include "platform/gpi/text_scan.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/text/cluster.h"

namespace pm::mle {

namespace {

// The part inside the border of a window cx by cy.
RECTL Inner(const MleState& s, LONG cx, LONG cy) {
    LONG border = (s.window->style & MLS_BORDER) ? StrokeWidth(s.hwnd) : 0;
    RECTL r{border, border, std::max(border, cx - border), std::max(border, cy - border)};
    return r;
}

ULONG Style(const MleState& s) { return s.window->style; }

RECTL TextAreaOf(const MleState& s, RECTL inner) {
    ULONG style = Style(s);
    if (style & MLS_VSCROLL) inner.xRight = std::max(inner.xLeft, inner.xRight - BarSize(s));
    if ((style & MLS_HSCROLL) && !Wrapping(s)) inner.yBottom = std::min(inner.yTop, inner.yBottom + BarSize(s));
    return inner;
}

// Width of bytes of one line, tabs expanded; runs between tabs measured at once.
int RunWidth(const MleState& s, std::string_view content) {
    int x = 0;
    for (;;) {
        std::size_t tab = content.find('\t');
        x += gpi::TextWidth(s.font, content.substr(0, tab));
        if (tab == std::string_view::npos) return x;
        x = NextTabStop(s, x);
        content.remove_prefix(tab + 1);
    }
}

}  // namespace

LONG BarSize(const MleState& s) { return Scaled(s.hwnd, kScrollBarSize); }
LONG Margin(const MleState& s) { return Scaled(s.hwnd, kMargin); }
LONG CaretWidth(const MleState& s) { return Scaled(s.hwnd, kCaretWidth); }

bool MeasureFont(MleState& s) {
    const gpi::Font* font = WindowFont(s.hwnd);
    if (font == s.font) return false;
    s.font = font;
    const gpi::FontInfo& info = gpi::Info(font);
    int inkHeight = info.ascender + info.descender;
    s.lineHeight = std::max({1, info.lineHeight, inkHeight});
    s.ascender = info.ascender + (s.lineHeight - inkHeight) / 2;
    s.averageWidth = std::max(1, info.averageWidth);
    s.tabWidth = 8 * s.averageWidth;
    s.asciiAdvance = gpi::UniformAsciiAdvance(font);
    std::fill(std::begin(s.styledFonts), std::end(s.styledFonts), nullptr);
    s.text.ForgetWidths();
    ForgetRows(s);
    return true;
}

RECTL ClientRect(const MleState& s) { return RECTL{0, 0, s.window->cx, s.window->cy}; }

RECTL TextArea(const MleState& s) {
    RECTL client = ClientRect(s);
    return TextAreaOf(s, Inner(s, client.xRight, client.yTop));
}

RECTL VerticalBar(const MleState& s) {
    if (!(Style(s) & MLS_VSCROLL)) return RECTL{0, 0, 0, 0};
    RECTL client = ClientRect(s);
    RECTL inner = Inner(s, client.xRight, client.yTop);
    RECTL text = TextAreaOf(s, inner);
    return RECTL{text.xRight, text.yBottom, inner.xRight, inner.yTop};
}

RECTL HorizontalBar(const MleState& s) {
    if (!(Style(s) & MLS_HSCROLL) || Wrapping(s)) return RECTL{0, 0, 0, 0};  // wrapped rows never run off
    RECTL client = ClientRect(s);
    RECTL inner = Inner(s, client.xRight, client.yTop);
    RECTL text = TextAreaOf(s, inner);
    return RECTL{inner.xLeft, inner.yBottom, text.xRight, text.yBottom};
}

std::size_t PageLinesFor(const MleState& s, LONG height) {
    RECTL client = ClientRect(s);
    RECTL text = TextAreaOf(s, Inner(s, client.xRight, height));
    return std::size_t(std::max<LONG>(1, (text.yTop - text.yBottom) / s.lineHeight));
}

std::size_t PageLines(const MleState& s) { return PageLinesFor(s, ClientRect(s).yTop); }

bool ShowsEnd(const MleState& s) {
    std::size_t last = RowCount(s) - 1, top = TopRow(s);
    return top <= last && last - top < PageLines(s);
}

int NextTabStop(const MleState& s, int x) { return (x / s.tabWidth + 1) * s.tabWidth; }

int LineWidth(const MleState& s, std::size_t line) {
    int width = s.text.CachedWidth(line);
    if (width >= 0) return width;
    // A line of printable ASCII alone in a font that gives them all one
    // advance (a flood of output, line after line) needs no font look-ups.
    std::string_view content = s.text.LineContent(line);
    if (s.asciiAdvance > 0 && gpi::PrintableAsciiPrefix(content.data(), content.size()) == content.size())
        width = int(content.size()) * s.asciiAdvance;
    else width = RunWidth(s, content);
    s.text.SetCachedWidth(line, width);
    return width;
}

int ContentWidth(const MleState& s) {
    for (std::size_t line = s.text.FirstUnfolded(), n = s.text.LineCount(); line < n; ++line) LineWidth(s, line);
    return Margin(s) + s.text.Widest() + CaretWidth(s) + 1;
}

int MaxXOffset(const MleState& s) {
    if (Wrapping(s)) return 0;
    RECTL text = TextArea(s);
    return std::max(0, ContentWidth(s) - LONG(text.xRight - text.xLeft));
}

int XOfPosition(const MleState& s, std::size_t pos) { return XInRow(s, PlaceOfPosition(s, pos), pos); }

int XInRow(const MleState& s, RowPlace place, std::size_t pos) {
    auto [start, rowEnd] = RowSpan(s, place);
    std::size_t end = std::clamp(s.text.Clamp(pos), start, rowEnd);
    return RunWidth(s, s.text.Text().substr(start, end - start));
}

std::size_t PositionInRow(const MleState& s, RowPlace place, int x) {
    auto [start, end] = RowSpan(s, place);
    std::string_view content = s.text.Text().substr(start, end - start);
    int left = 0;
    std::size_t at = 0;
    // Whole stretches left of x at once (a long line's start costs little),
    // each ending on a character's boundary.
    constexpr std::size_t kStretch = 256;
    while (at < content.size() && content[at] != '\t') {
        std::size_t end = std::min({content.find('\t', at), content.size(), at + kStretch});
        if (end < content.size()) end = text::ClusterStart(content, end);
        if (end <= at) break;
        int width = gpi::TextWidth(s.font, content.substr(at, end - at));
        if (left + width > x) break;
        left += width;
        at = end;
    }
    // Then character by character: the nearest boundary wins.
    while (at < content.size()) {
        int width;
        std::size_t bytes = 1;
        if (content[at] == '\t') {
            width = NextTabStop(s, left) - left;
        } else {
            bytes = text::NextCluster(content, at) - at;
            width = gpi::TextWidth(s.font, content.substr(at, bytes));
        }
        if (x < left + (width + 1) / 2) break;
        left += width;
        at += bytes;
    }
    // The end of a row that does not end its line is the next row's start:
    // the position stays on this row before its last character.
    if (at == content.size() && at > 0 && !EndsLine(s, place)) at = text::PreviousCluster(content, at);
    return start + at;
}

LONG RowTop(const MleState& s, std::size_t row) {
    long rows = long(row) - long(TopRow(s));
    return TextArea(s).yTop - LONG(rows * s.lineHeight);
}

LONG LineTop(const MleState& s, std::size_t line) { return RowTop(s, RowOfLine(s, line)); }

std::size_t PositionAtPoint(const MleState& s, LONG x, LONG y) {
    RECTL text = TextArea(s);
    long below = long(text.yTop) - 1 - y;  // pixels under the view's top row
    long offset = below >= 0 ? below / s.lineHeight : -((-below + s.lineHeight - 1) / s.lineHeight);
    long row = std::clamp<long>(long(TopRow(s)) + offset, 0, long(RowCount(s)) - 1);
    return PositionInRow(s, PlaceOfRow(s, std::size_t(row)), x - text.xLeft - Margin(s) + s.xOffset);
}

}  // namespace pm::mle
