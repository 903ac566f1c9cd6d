// Static text (WC_STATIC with SS_TEXT): a label that shows its window text,
// aligned by the DT_ flags of its style.  It takes neither the focus nor
// the mouse.
#include "platform/pm/controls/static/static_state.h"
#include "platform/pm/core/standard_classes.h"

namespace pm::statictext {

namespace {

MRESULT SetParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    MRESULT r = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

}  // namespace

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return MRFROMLONG(0);
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_REDRAW);
    case WM_SIZE:
    case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return MRFROMLONG(0);
    case WM_SETWINDOWPARAMS: return SetParams(hwnd, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::statictext

void pm::RegisterStaticClass() { WinRegisterClass(0, WC_STATIC, statictext::StaticWndProc, 0, 0); }
