// The view: which line is at the top and how far it is scrolled to the
// right, the scroll bars' thumbs, and what the mouse does on a bar.  Moving
// the view only invalidates; the next WM_PAINT draws it.
#include <algorithm>
#include <cstdlib>

#include "platform/pm/controls/mle/mle_state.h"

namespace pm::mle {

namespace {
constexpr LONG kMinThumb = 20;  // pixels at scale 1: a thumb stays big enough to grab

// Half-open on both axes, with y growing upwards: yBottom and xLeft belong to the rectangle, yTop
// and xRight do not, so the highest pixel row of a bar is yTop - 1.
bool Inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// Thumb within a track of `length` pixels for a view of `visible` out of
// `visible + range` units, at `position` of 0..range.
void PlaceThumb(Thumb& t, LONG length, long visible, long range, long position, LONG minThumb) {
    // With no range the thumb keeps shown == false, which callers test before using it; the return
    // also keeps the divisions below away from zero.
    if (range <= 0 || length <= 0) return;
    t.shown = true;
    long total = visible + range;
    // A 200 pixel track with 20 visible and a range of 80 gives a 40 pixel thumb; at position 40
    // it starts at 160 * 40 / 80 = 80. Capping the minimum at the track's length keeps the clamp's
    // bounds in order on a very short bar.
    t.length = std::clamp<LONG>(LONG(length * visible / total), std::min(minThumb, length), length);
    t.start = LONG((length - t.length) * position / range);
}

// Position 0..range for a thumb moved to start `start`.
long PositionForThumb(const Thumb& t, LONG trackLength, long range, LONG start) {
    // The inverse of PlaceThumb, rounded to the nearest position by adding half the divisor: with
    // 160 free pixels and a range of 80, start 81 gives (6480 + 80) / 160 = 41.
    LONG free = trackLength - t.length;
    if (free <= 0) return 0;
    start = std::clamp<LONG>(start, 0, free);
    return (long(start) * range + free / 2) / free;
}
}  // namespace

void ScrollTo(MleState& s, std::size_t topRow, int xOffset) {
    topRow = std::min(topRow, MaxTopRow(s));
    // Offsets of zero or less need no upper limit, so MaxXOffset is not asked for them; the next
    // line lifts negative ones to 0.
    if (xOffset > 0) xOffset = std::min(xOffset, MaxXOffset(s));
    xOffset = std::max(0, xOffset);
    const std::size_t oldTop = TopRow(s);
    if (topRow == oldTop && xOffset == s.xOffset) return;
    const int oldOffset = s.xOffset;
    // The state moves before the screen does: MoveRows expects the new top row to be set already,
    // which is why oldTop was read first.
    SetTopRow(s, topRow);
    s.xOffset = xOffset;
    // MoveRows shifts vertically only, so a sideways move repaints the whole window, bars
    // included.
    if (xOffset != oldOffset) {
        WinInvalidateRect(s.hwnd, nullptr, FALSE);
        return;
    }
    // Both rows become signed before the subtraction; unsigned, a move up would wrap round.
    MoveRows(s, long(topRow) - long(oldTop));
    InvalidateBars(s);
}

void MoveRows(MleState& s, long rows) {
    if (rows == 0) return;
    RECTL text = TextArea(s);
    // A move of exactly one page still scrolls pixels, since a partly visible row at the bottom
    // can become the top one.
    if (std::labs(rows) > long(PageLines(s))) {
        WinInvalidateRect(s.hwnd, &text, FALSE);
        return;
    }
    ScrollWindowPixels(s.hwnd, text, 0, LONG(rows) * s.lineHeight);
}

void ScrollBy(MleState& s, long rows, int pixels) {
    // Stopped at 0 while still signed: from row 2, ten rows up would be -8, which as a size_t
    // would be clamped to the bottom instead of the top.
    long top = std::max<long>(0, long(TopRow(s)) + rows);
    ScrollTo(s, std::size_t(top), s.xOffset + pixels);
}

void ScrollCommand(MleState& s, USHORT command) {
    long page = long(PageLines(s));
    switch (command) {
    case SB_LINEUP: ScrollBy(s, -1, 0); break;
    case SB_LINEDOWN: ScrollBy(s, 1, 0); break;
    case SB_PAGEUP: ScrollBy(s, -page, 0); break;
    case SB_PAGEDOWN: ScrollBy(s, page, 0); break;
    case SB_TOP: ScrollTo(s, 0, s.xOffset); break;
    case SB_BOTTOM: ScrollTo(s, MaxTopRow(s), s.xOffset); break;
    default: break;
    }
}

// showedEnd has to be worked out before the size or the wrapping changes, as SetWrapping does;
// here the rows and the page are already the new ones.
void KeepEndInView(MleState& s, bool showedEnd) {
    std::size_t rows = RowCount(s), page = PageLines(s);
    std::size_t top = TopRow(s);
    // Of 100 rows, a page shrinking from 20 to 10 moves the top from 80 to 90. A growing page
    // leaves the top alone here, and MaxTopRow may then pull it back.
    if (showedEnd) top = std::max(top, rows > page ? rows - page : 0);
    // Set directly, not through ScrollTo, which returns without repainting when the top stays the
    // same.
    SetTopRow(s, std::min(top, MaxTopRow(s)));
    if (s.xOffset > 0) s.xOffset = std::min(s.xOffset, MaxXOffset(s));
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
}

void ShowCursor(MleState& s) {
    std::size_t row = CursorRow(s);
    std::size_t page = PageLines(s);
    std::size_t first = TopRow(s);
    // A cursor above the view becomes its top row, one below it the last whole row: row 12 with a
    // page of 10 gives top row 3.
    if (row < first) first = row;
    else if (row >= first + page) first = row - page + 1;

    RECTL text = TextArea(s);
    int width = text.xRight - text.xLeft;
    int x = Margin(s) + CursorX(s);
    int offset = s.xOffset;
    // Overshoots by a third of the width so that typing on does not scroll at each character. With
    // width 300, offset 0, x 350 and a 2 pixel caret the offset becomes 152, leaving the caret
    // about two thirds across.
    if (x - Margin(s) < offset) offset = std::max(0, x - Margin(s) - width / 3);
    else if (x + CaretWidth(s) > offset + width) offset = x + CaretWidth(s) - width + width / 3;
    ScrollTo(s, first, offset);
}

void InvalidateLines(MleState& s, std::size_t from, std::size_t to) {
    const std::size_t top = TopRow(s);
    const std::size_t lastShown = top + PageLines(s);  // a partly visible row included
    if (Wrapping(s)) {
        // In rows: from the first row of `from` to the last of `to`.
        const std::size_t lines = s.text.LineCount();
        // A `to` at or past the line count has no rows to look up and means everything down to the
        // bottom of the view.
        to = to < lines ? RowOfLine(s, to) + RowsOfLine(s, to) - 1 : std::max(to, lastShown);
        from = RowOfLine(s, from);
    }
    from = std::max(from, top);
    to = std::min(to, lastShown);
    if (from > to) return;
    RECTL text = TextArea(s);
    // RECTL runs left, bottom, right, top: the lower edge is one line height under the top of the
    // last row.
    RECTL rows{text.xLeft, RowTop(s, to) - s.lineHeight, text.xRight, RowTop(s, from)};
    rows = Intersect(rows, text);
    if (!IsEmpty(rows)) WinInvalidateRect(s.hwnd, &rows, FALSE);
}

void InvalidateBars(MleState& s) {
    for (RECTL bar : {VerticalBar(s), HorizontalBar(s)})
        if (!IsEmpty(bar)) WinInvalidateRect(s.hwnd, &bar, FALSE);
}

Thumb VerticalThumb(const MleState& s) {
    Thumb t;
    t.track = VerticalBar(s);
    if (IsEmpty(t.track)) return t;
    // The range is the highest top row, not the row count, so the thumb reaches the end of its
    // track when the view can go no further.
    PlaceThumb(t, t.track.yTop - t.track.yBottom, long(PageLines(s)), long(MaxTopRow(s)), long(TopRow(s)),
               Scaled(s.hwnd, kMinThumb));
    return t;
}

bool SameThumb(const Thumb& a, const Thumb& b) {
    return a.shown == b.shown && a.start == b.start && a.length == b.length && a.track.yTop == b.track.yTop &&
           a.track.xRight == b.track.xRight;
}

Thumb HorizontalThumb(const MleState& s) {
    Thumb t;
    t.track = HorizontalBar(s);
    if (IsEmpty(t.track)) return t;
    RECTL text = TextArea(s);
    PlaceThumb(t, t.track.xRight - t.track.xLeft, text.xRight - text.xLeft, MaxXOffset(s), s.xOffset,
               Scaled(s.hwnd, kMinThumb));
    return t;
}

bool PressScrollBar(MleState& s, LONG x, LONG y) {
    if (Inside(VerticalBar(s), x, y)) {
        Thumb t = VerticalThumb(s);
        // A bar with nothing to scroll still takes the press.
        if (!t.shown) return true;
        // Distance down from the bar's top, 0 at its highest pixel, to match how Thumb::start is
        // measured.
        LONG along = t.track.yTop - 1 - y;
        long page = long(PageLines(s));
        if (along < t.start) {
            ScrollBy(s, -page, 0);
        } else if (along >= t.start + t.length) {
            ScrollBy(s, page, 0);
        } else {
            s.drag = Drag::VerticalThumb;
            // Remembers where on the thumb it was grabbed, so that DragThumb can keep that point
            // under the pointer.
            s.thumbGrab = along - t.start;
            // With the capture, pointer moves keep coming to this window after the pointer leaves
            // the bar.
            WinSetCapture(HWND_DESKTOP, s.hwnd);
            InvalidateBars(s);
        }
        return true;
    }
    if (Inside(HorizontalBar(s), x, y)) {
        Thumb t = HorizontalThumb(s);
        if (!t.shown) return true;
        LONG along = x - t.track.xLeft;
        RECTL text = TextArea(s);
        // At least one pixel, so a press still scrolls when the text area has no width.
        int page = std::max<int>(1, text.xRight - text.xLeft);
        if (along < t.start) {
            ScrollBy(s, 0, -page);
        } else if (along >= t.start + t.length) {
            ScrollBy(s, 0, page);
        } else {
            s.drag = Drag::HorizontalThumb;
            s.thumbGrab = along - t.start;
            WinSetCapture(HWND_DESKTOP, s.hwnd);
            InvalidateBars(s);
        }
        return true;
    }
    return false;
}

void DragThumb(MleState& s, LONG x, LONG y) {
    if (s.drag == Drag::VerticalThumb) {
        Thumb t = VerticalThumb(s);
        if (!t.shown) return;
        // Worked out from the pointer's place, not from the last move, so nothing drifts: with
        // yTop 200, y 149 and a grab of 10 the thumb starts at 40. PositionForThumb clamps a
        // pointer beyond the track.
        LONG start = t.track.yTop - 1 - y - s.thumbGrab;
        long first = PositionForThumb(t, t.track.yTop - t.track.yBottom, long(MaxTopRow(s)), start);
        ScrollTo(s, std::size_t(first), s.xOffset);
    } else if (s.drag == Drag::HorizontalThumb) {
        Thumb t = HorizontalThumb(s);
        if (!t.shown) return;
        LONG start = x - t.track.xLeft - s.thumbGrab;
        long offset = PositionForThumb(t, t.track.xRight - t.track.xLeft, MaxXOffset(s), start);
        ScrollTo(s, TopRow(s), int(offset));
    }
}

}  // namespace pm::mle
