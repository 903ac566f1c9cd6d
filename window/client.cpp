// The console window's client: holds the output pane and the input line.
#include "settings/settings.h"
#include "window/console.h"

#define CB_READER_STACK 8096

static MRESULT CreateClient(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    _beginthread(OutputReaderThread, nullptr, CB_READER_STACK, reinterpret_cast<void*>(ULONG_PTR(hwnd)));
    WinPostMsg(hwnd, UM_LOADSETTINGS, MPVOID, MPVOID);
    return WinDefWindowProc(hwnd, WM_CREATE, mp1, mp2);
}

static MRESULT CloseClient(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    SaveSettings(hwnd);
    return WinDefWindowProc(hwnd, WM_CLOSE, mp1, mp2);
}

static MRESULT ControlNotice(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) == ID_OUTPUT && SHORT2FROMMP(mp1) == MLN_OVERFLOW)
        return TrimOutput(hwnd, static_cast<PMLEOVERFLOW>(PVOIDFROMMP(mp2)));
    return WinDefWindowProc(hwnd, WM_CONTROL, mp1, mp2);
}

static MRESULT LoadClientSettings(HWND hwnd) {
    ApplySettings(hwnd);
    WinSendMsg(WinWindowFromID(hwnd, ID_OUTPUT), MLM_SETTEXTLIMIT, MPFROMLONG(OUTPUT_TEXT_LIMIT), MPVOID);
    InstallInputSubclass(hwnd);
    return MRFROMLONG(0);
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        return CreateClient(hwnd, mp1, mp2);
    case WM_SIZE:
        LayoutConsole(hwnd);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_CALCVALIDRECTS:
        return MRFROMLONG(CVR_ALIGNBOTTOM | CVR_REDRAW);
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        return CloseClient(hwnd, mp1, mp2);
    case WM_CONTROL:
        return ControlNotice(hwnd, mp1, mp2);
    case UM_OUTPUT:
        AppendOutput(hwnd, static_cast<PCHAR>(PVOIDFROMMP(mp1)));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case UM_LOADSETTINGS:
        return LoadClientSettings(hwnd);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
