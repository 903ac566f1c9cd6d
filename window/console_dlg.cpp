// The console window's frame: title, icon and place.
#include <algorithm>

#include "settings/settings.h"
#include "window/console.h"

#define SWP_CONSOLE_PLACE (SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE)

#define CCH_PANE_MIN 16  // characters of the output pane's font a window is at least wide

// The smallest window that is of use: one line of output above the input
// line, some characters wide.  Measured in the controls' fonts as they are.
static void QueryUsableMinimum(HWND hwndFrame, PLONG pcxMin, PLONG pcyMin, PLONG pcyTitle) {
    FONTMETRICS fmOutput, fmInput;
    HWND hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT);
    fmOutput.lMaxBaselineExt = fmOutput.lAveCharWidth = fmInput.lEmHeight = 0;
    HPS hps = WinGetPS(WinWindowFromID(hwndClient, ID_OUTPUT));
    GpiQueryFontMetrics(hps, sizeof fmOutput, &fmOutput);
    WinReleasePS(hps);
    hps = WinGetPS(WinWindowFromID(hwndClient, ID_INPUT));
    GpiQueryFontMetrics(hps, sizeof fmInput, &fmInput);
    WinReleasePS(hps);
    LONG cyLine = std::max<LONG>(fmOutput.lMaxBaselineExt, 1);
    *pcxMin = std::max<LONG>(CCH_PANE_MIN * fmOutput.lAveCharWidth, 2 * cyLine);
    // A line of text, room for the pane's scroll bar, the input line and the rule above it.
    *pcyMin = 2 * cyLine + fmInput.lEmHeight + 1;
    // About what a window manager's title bar takes.
    *pcyTitle = std::max<LONG>(cyLine, 1);
}

// A stored place the user cannot use is mended: a size below the usable
// minimum is raised to it, one larger than the screen is reduced to it, and
// a window whose top strip (where the title bar is held) shows less than a
// title bar's worth is brought wholly onto the screen.
static void MakePlaceUsable(HWND hwndFrame, PSWP pswp) {
    RECTL rclScreen;
    LONG cxMin, cyMin, cyTitle;

    WinQueryWindowRect(HWND_DESKTOP, &rclScreen);
    QueryUsableMinimum(hwndFrame, &cxMin, &cyMin, &cyTitle);
    LONG cxScreen = rclScreen.xRight - rclScreen.xLeft, cyScreen = rclScreen.yTop - rclScreen.yBottom;
    pswp->cx = std::min<LONG>(std::max<LONG>(pswp->cx, cxMin), cxScreen);
    pswp->cy = std::min<LONG>(std::max<LONG>(pswp->cy, cyMin), cyScreen);
    // In 64 bits: a stored x or y near the ends of LONG overflows with the size added.
    long long xLeft = pswp->x, xRight = xLeft + pswp->cx, yTop = (long long)pswp->y + pswp->cy;
    long long cxShown = std::min<long long>(xRight, rclScreen.xRight) - std::max<long long>(xLeft, rclScreen.xLeft);
    long long cyShown = std::min<long long>(yTop, rclScreen.yTop) -
                        std::max<long long>(yTop - std::min<LONG>(cyTitle, pswp->cy), rclScreen.yBottom);
    if (cxShown >= cyTitle && cyShown >= std::min<LONG>(cyTitle, pswp->cy)) return;
    pswp->x = std::clamp<LONG>(pswp->x, rclScreen.xLeft, rclScreen.xRight - pswp->cx);
    pswp->y = std::clamp<LONG>(pswp->y, rclScreen.yBottom, rclScreen.yTop - pswp->cy);
}

static MRESULT InitConsoleDlg(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    SWP swp;
    RECTL rclScreen;

    WinSetWindowText(hwnd, static_cast<PCSZ>(PVOIDFROMMP(mp2)));
    WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, 0, ID_CONSOLE)), MPVOID);
    if (!LoadSettings(&swp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        WinQueryWindowRect(HWND_DESKTOP, &rclScreen);
        swp.x = 0;
        swp.y = 0;
        swp.cx = rclScreen.xRight / 3;
        swp.cy = rclScreen.yTop / 3;
    } else {
        MakePlaceUsable(hwnd, &swp);
    }
    WinSetWindowPos(hwnd, HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, SWP_CONSOLE_PLACE);
    return WinDefDlgProc(hwnd, WM_INITDLG, mp1, mp2);
}

MRESULT ConsoleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return InitConsoleDlg(hwnd, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
