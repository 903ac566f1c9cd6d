// The console window's frame: title, icon and place.
#include <algorithm>

#include "settings/settings.h"
#include "window/console.h"

#define SWP_CONSOLE_PLACE (SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE)

// A place stored on a larger screen, or on a monitor since removed, would
// open the window where nobody sees it: one with no part on the screen is
// moved onto it, as large as stored where that fits.
static void MoveOntoScreen(PSWP pswp) {
    RECTL rclScreen;

    WinQueryWindowRect(HWND_DESKTOP, &rclScreen);
    if (pswp->x < rclScreen.xRight && pswp->x + pswp->cx > rclScreen.xLeft && pswp->y < rclScreen.yTop &&
        pswp->y + pswp->cy > rclScreen.yBottom)
        return;
    pswp->cx = std::min<LONG>(pswp->cx, rclScreen.xRight - rclScreen.xLeft);
    pswp->cy = std::min<LONG>(pswp->cy, rclScreen.yTop - rclScreen.yBottom);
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
        MoveOntoScreen(&swp);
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
