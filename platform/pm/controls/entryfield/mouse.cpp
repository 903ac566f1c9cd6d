// The mouse: a click takes the focus and places the cursor, a drag selects
// (with the mouse captured), Shift+click extends, a double click selects a
// word and a triple click the line.  A mouse selection becomes the X primary
// selection, and the middle button pastes that one where it clicks.
#include "platform/pm/controls/entryfield/state.h"

namespace pm::entryfield {

namespace {

LONG XOfPoint(MPARAM mp1) { return SHORT(SHORT1FROMMP(mp1)); }

void TakeFocus(HWND hwnd) {
    if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
}

}  // namespace

MRESULT OnButton1Down(HWND hwnd, EntryFieldState& s, MPARAM mp1, MPARAM mp2) {
    TakeFocus(hwnd);
    const bool extend = SHORT2FROMMP(mp2) & KC_SHIFT;
    s.model.PlaceCursor(HitTest(LayoutOf(hwnd, s), s, XOfPoint(mp1)), extend);
    s.dragging = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    Moved(hwnd, s);
    CaretInput(hwnd, s);
    return MRFROMLONG(TRUE);
}

bool OnMouseMove(HWND hwnd, EntryFieldState& s, MPARAM mp1) {
    if (!s.dragging) return false;
    if (WinQueryCapture(HWND_DESKTOP) != hwnd) {  // someone took the mouse away
        s.dragging = false;
        return false;
    }
    const std::size_t before = s.model.Cursor();
    s.model.PlaceCursor(HitTest(LayoutOf(hwnd, s), s, XOfPoint(mp1)), true);
    if (s.model.Cursor() != before) {
        Moved(hwnd, s);  // past either edge this scrolls the line along
        CaretInput(hwnd, s);
    }
    return true;
}

MRESULT OnButton1Up(HWND hwnd, EntryFieldState& s) {
    if (!s.dragging) return MRFROMLONG(TRUE);
    s.dragging = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    OfferPrimary(hwnd, s);
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1DoubleClick(HWND hwnd, EntryFieldState& s, MPARAM mp1, bool triple) {
    TakeFocus(hwnd);
    if (triple) s.model.SelectAll();
    else s.model.SelectWordAt(CharUnder(LayoutOf(hwnd, s), s, XOfPoint(mp1)));
    Moved(hwnd, s);
    CaretInput(hwnd, s);
    OfferPrimary(hwnd, s);
    return MRFROMLONG(TRUE);
}

MRESULT OnButton3Down(HWND hwnd, EntryFieldState& s, MPARAM mp1) {
    TakeFocus(hwnd);
    s.model.PlaceCursor(HitTest(LayoutOf(hwnd, s), s, XOfPoint(mp1)), false);
    Moved(hwnd, s);
    CaretInput(hwnd, s);
    Paste(hwnd, s, true);
    return MRFROMLONG(TRUE);
}

}  // namespace pm::entryfield
