// The mouse: a press places the cursor (Shift+press extends the selection),
// a drag selects (by words after a double click, by lines after a triple
// click) and scrolls by itself while the pointer is outside the text; the
// selection becomes the X primary selection when the button goes up.  The
// wheel scrolls three lines a notch, Shift+wheel sideways.
#include <algorithm>

#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/fontzoom.h"

namespace pm::mle {

namespace {

constexpr ULONG kAutoscrollMs = 50;
constexpr long kWheelLines = 3;

bool Inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

std::pair<std::size_t, std::size_t> UnitAround(const MleState& s, std::size_t pos) {
    if (s.dragUnit == Unit::Word) return WordAround(s, pos);
    if (s.dragUnit == Unit::Line) {
        std::size_t line = s.text.LineFromChar(pos);
        return {s.text.LineStart(line), s.text.LineEnd(line)};
    }
    return {pos, pos};
}

// The selection from the press to the pointer, in whole units.
void ExtendDrag(MleState& s) {
    std::size_t pos = PositionAtPoint(s, s.pointer.x, s.pointer.y);
    if (s.dragUnit == Unit::Char) {
        SetSelection(s, s.text.Anchor(), pos, false);
        return;
    }
    auto [from, to] = UnitAround(s, pos);
    if (from < s.dragFrom) SetSelection(s, s.dragTo, from, false);
    else SetSelection(s, s.dragFrom, std::max(to, s.dragTo), false);
}

void StartTextDrag(MleState& s, Unit unit, std::size_t from, std::size_t to, LONG x, LONG y) {
    s.drag = Drag::Text;
    s.dragUnit = unit;
    s.dragFrom = from;
    s.dragTo = to;
    s.pointer = POINTL{x, y};
    WinSetCapture(HWND_DESKTOP, s.hwnd);
}

// The thumb under (x, y), for its hover shade.
Drag ThumbAt(const MleState& s, LONG x, LONG y) {
    Thumb v = VerticalThumb(s);
    if (v.shown && Inside(v.track, x, y)) {
        LONG along = v.track.yTop - 1 - y;
        if (along >= v.start && along < v.start + v.length) return Drag::VerticalThumb;
    }
    Thumb h = HorizontalThumb(s);
    if (h.shown && Inside(h.track, x, y)) {
        LONG along = x - h.track.xLeft;
        if (along >= h.start && along < h.start + h.length) return Drag::HorizontalThumb;
    }
    return Drag::None;
}

void TrackHover(MleState& s, LONG x, LONG y) {
    Drag now = ThumbAt(s, x, y);
    if (now == s.hover) return;
    s.hover = now;
    InvalidateBars(s);
}

void StopAutoscroll(MleState& s) {
    if (!s.autoscrolling) return;
    s.autoscrolling = false;
    WinStopTimer(0, s.hwnd, kAutoscrollTimer);
}

void EndDrag(MleState& s) {
    Drag was = s.drag;
    s.drag = Drag::None;
    StopAutoscroll(s);
    if (WinQueryCapture(HWND_DESKTOP) == s.hwnd) WinSetCapture(HWND_DESKTOP, 0);
    if (was == Drag::Text) OfferPrimarySelection(s);
    else InvalidateBars(s);  // the thumb loses its pressed look
}

// Button 1 pressed `clicks` times at (x, y).
void Press(MleState& s, int clicks, LONG x, LONG y, bool shift) {
    if (WinQueryFocus(HWND_DESKTOP) != s.hwnd) WinSetFocus(HWND_DESKTOP, s.hwnd);
    if (PressScrollBar(s, x, y)) return;
    if (!Inside(TextArea(s), x, y)) return;
    s.goalX = -1;
    std::size_t pos = PositionAtPoint(s, x, y);
    if (clicks == 1) {
        SetSelection(s, shift ? s.text.Anchor() : pos, pos, false);
        StartTextDrag(s, Unit::Char, pos, pos, x, y);
        return;
    }
    s.dragUnit = clicks == 2 ? Unit::Word : Unit::Line;
    auto [from, to] = UnitAround(s, pos);
    SetSelection(s, from, to, false);
    StartTextDrag(s, s.dragUnit, from, to, x, y);
}

}  // namespace

void OnAutoscrollTimer(MleState& s) {
    if (s.drag != Drag::Text) {
        StopAutoscroll(s);
        return;
    }
    if (WinQueryCapture(HWND_DESKTOP) != s.hwnd) {  // the button went up where we could not hear it
        EndDrag(s);
        return;
    }
    RECTL text = TextArea(s);
    long lines = s.pointer.y >= text.yTop ? -1 : s.pointer.y < text.yBottom ? 1 : 0;
    int pixels = s.pointer.x < text.xLeft ? -2 * s.averageWidth : s.pointer.x >= text.xRight ? 2 * s.averageWidth : 0;
    ScrollBy(s, lines, pixels);
    ExtendDrag(s);
}

MRESULT OnMouse(MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    USHORT keys = SHORT2FROMMP(mp2);
    switch (msg) {
    case WM_BUTTON1DOWN: Press(s, 1, x, y, keys & KC_SHIFT); return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK: Press(s, 2, x, y, false); return MRFROMLONG(TRUE);
    case WM_BUTTON1TRIPLECLK: Press(s, 3, x, y, false); return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        if (s.drag == Drag::None) break;
        EndDrag(s);
        TrackHover(s, x, y);  // a thumb let go of away from it is no longer under the pointer
        return MRFROMLONG(TRUE);
    case WM_POINTERLEFT:
        if (s.drag == Drag::None && s.hover != Drag::None) {
            s.hover = Drag::None;
            InvalidateBars(s);
        }
        return MRFROMLONG(0);
    case WM_MOUSEMOVE:
        if (s.drag == Drag::Text) {
            s.pointer = POINTL{x, y};
            ExtendDrag(s);
            bool outside = !Inside(TextArea(s), x, y);
            if (outside && !s.autoscrolling)
                s.autoscrolling = WinStartTimer(0, s.hwnd, kAutoscrollTimer, kAutoscrollMs) != 0;
            if (!outside) StopAutoscroll(s);
            return MRFROMLONG(TRUE);
        }
        if (s.drag != Drag::None) {
            DragThumb(s, x, y);
            return MRFROMLONG(TRUE);
        }
        TrackHover(s, x, y);
        break;
    case WM_BUTTON3DOWN:
        // The X way of pasting: the primary selection where the middle button is.
        if (s.readOnly || !Inside(TextArea(s), x, y)) break;
        if (std::string primary = ClipboardText(true); !primary.empty()) {
            std::size_t pos = PositionAtPoint(s, x, y);
            SetSelection(s, pos, pos, false);
            InsertText(s, primary);
            ShowCursor(s);
        }
        return MRFROMLONG(TRUE);
    case WM_MOUSEWHEEL: {
        if (HandleFontZoomWheel(s.hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
        long notches = SHORT(SHORT1FROMMP(mp2));  // + is away from the user: back towards the start
        if (keys & KC_SHIFT) ScrollBy(s, 0, int(-notches * 3 * 2 * s.averageWidth));
        else ScrollBy(s, -notches * kWheelLines, 0);
        return MRFROMLONG(TRUE);
    }
    default: break;
    }
    return WinDefWindowProc(s.hwnd, msg, mp1, mp2);
}

}  // namespace pm::mle
