// The console window's frame: title, icon and place.
#include "settings/settings.h"
#include "window/console.h"

#define SWP_CONSOLE_PLACE (SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE)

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
    }
    WinSetWindowPos(hwnd, HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, SWP_CONSOLE_PLACE);
    return WinDefDlgProc(hwnd, WM_INITDLG, mp1, mp2);
}

MRESULT ConsoleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return InitConsoleDlg(hwnd, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
