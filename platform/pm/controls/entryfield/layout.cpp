// Where the line, its characters and the caret are in the window, and how
// far it is scrolled.
#include <algorithm>

#include "platform/pm/controls/entryfield/state.h"
#include "platform/text/cluster.h"

namespace pm::entryfield {

namespace {

// ES_MARGIN: a one-pixel border and a little room inside it (at scale 1).
constexpr int kGapX = 2;
constexpr int kGapY = 1;

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = text::NextCluster(text, pos)) ++n;
    return n;
}

// The caret's width when it stands at pos.
int CaretWidth(const Layout& l, const EntryFieldState& s, std::size_t pos) {
    const gpi::FontInfo& info = gpi::Info(l.font);
    if (!s.model.InsertMode())  // a block over the character it would overwrite
        return pos < s.model.Text().size() ? std::max(1, AdvanceAt(l, s, pos)) : std::max(1, info.averageWidth);
    return std::max(l.stroke, info.emHeight / 24);  // a thin bar, a little bolder at large sizes
}

}  // namespace

Layout LayoutOf(HWND hwnd, const EntryFieldState&) {
    Layout l{};
    Window* w = Find(hwnd);
    const LONG cx = w ? w->cx : 0, cy = w ? w->cy : 0;
    const ULONG style = w ? w->style : 0;
    l.font = WindowFont(hwnd);
    l.unreadable = (style & ES_UNREADABLE) != 0;
    const gpi::FontInfo& info = gpi::Info(l.font);
    const int lineHeight = info.ascender + info.descender;
    l.stroke = int(StrokeWidth(hwnd));
    const int mx = (style & ES_MARGIN) ? l.stroke + int(Scaled(hwnd, kGapX)) : 0;
    int my = (style & ES_MARGIN) ? l.stroke + int(Scaled(hwnd, kGapY)) : 0;
    // A field about one em high needs every row for the glyphs: the margin
    // keeps only its sides.
    l.sideBorderOnly = my > 0 && cy - 2 * my < lineHeight;
    if (l.sideBorderOnly) my = 0;
    l.area = RECTL{mx, my, std::max<LONG>(mx, cx - mx), std::max<LONG>(my, cy - my)};
    const int areaHeight = l.area.yTop - l.area.yBottom;
    // The line is centred.  A field lower than the line (one em high) shows
    // the letters' descenders whole and as much above them as it holds;
    // what reaches lower (brackets) or higher (accents) is clipped.
    if (areaHeight >= lineHeight) {
        l.lineBottom = l.area.yBottom + (areaHeight - lineHeight) / 2;
        l.baseline = l.lineBottom + info.descender;
    } else {
        l.baseline = l.area.yBottom + info.letterDescender;
        l.lineBottom = l.baseline - info.descender;
    }
    l.lineTop = l.lineBottom + lineHeight;
    l.lock = RECTL{0, 0, 0, 0};
    if (l.unreadable) {
        // A square as high as the letters, at the right end; the text keeps clear of it.
        const int side = std::max(6, std::min<int>(info.ascender, areaHeight));
        const LONG right = l.area.xRight - kGapX;
        const LONG left = std::max<LONG>(l.area.xLeft, right - side);
        const LONG bottom = l.area.yBottom + (areaHeight - side) / 2;
        l.lock = RECTL{left, bottom, right, bottom + side};
        l.area.xRight = std::max<LONG>(l.area.xLeft, left - kGapX);
    }
    return l;
}

int AdvanceAt(const Layout& l, const EntryFieldState& s, std::size_t pos) {
    const std::string& text = s.model.Text();
    if (pos >= text.size()) return 0;
    if (l.unreadable) return gpi::Advance(l.font, kMaskChar);
    return gpi::TextWidth(l.font, std::string_view(text).substr(pos, text::NextCluster(text, pos) - pos));
}

int XOf(const Layout& l, const EntryFieldState& s, std::size_t pos) {
    std::string_view head = std::string_view(s.model.Text()).substr(0, pos);
    if (l.unreadable) return int(CharCount(head)) * gpi::Advance(l.font, kMaskChar);
    return gpi::TextWidth(l.font, head);
}

std::size_t HitTest(const Layout& l, const EntryFieldState& s, LONG x) {
    const std::string& text = s.model.Text();
    const long target = long(x) - l.area.xLeft + s.scrollX;
    long at = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = text::NextCluster(text, pos)) {
        const int advance = AdvanceAt(l, s, pos);
        if (target < at + advance / 2 + advance % 2) return pos;  // left half: before it
        at += advance;
    }
    return text.size();
}

std::size_t CharUnder(const Layout& l, const EntryFieldState& s, LONG x) {
    const std::string& text = s.model.Text();
    const long target = long(x) - l.area.xLeft + s.scrollX;
    long at = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = text::NextCluster(text, pos)) {
        at += AdvanceAt(l, s, pos);
        if (target < at) return pos;
    }
    return text::PreviousCluster(text, text.size());
}

int PreeditWidth(const Layout& l, const EntryFieldState& s) { return gpi::TextWidth(l.font, s.preedit); }

int PreeditCaretX(const Layout& l, const EntryFieldState& s) {
    return gpi::TextWidth(l.font, std::string_view(s.preedit).substr(0, s.preeditCaret));
}

RECTL CaretRect(const Layout& l, const EntryFieldState& s) {
    const std::size_t pos = s.model.Cursor();
    const LONG x = l.area.xLeft + XOf(l, s, pos) - s.scrollX + PreeditCaretX(l, s);
    return RECTL{x, l.lineBottom, x + CaretWidth(l, s, pos), l.lineTop};
}

void ScrollToCursor(HWND hwnd, EntryFieldState& s) {
    if (!(StyleOf(hwnd) & ES_AUTOSCROLL)) {
        s.scrollX = 0;
        return;
    }
    const Layout l = LayoutOf(hwnd, s);
    const int width = l.area.xRight - l.area.xLeft;
    const std::size_t cursor = s.model.Cursor(), end = s.model.Text().size();
    const int cursorX = XOf(l, s, cursor);
    const int caretRight = cursorX + CaretWidth(l, s, cursor);
    if (cursorX < s.scrollX) s.scrollX = cursorX;
    if (caretRight > s.scrollX + width) s.scrollX = caretRight - width;
    // Never more empty room behind the text's end than the caret needs.
    const int lineEnd = XOf(l, s, end) + CaretWidth(l, s, end);
    s.scrollX = std::max(0, std::min(s.scrollX, lineEnd - width));
}

}  // namespace pm::entryfield
