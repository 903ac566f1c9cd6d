// The frame: a top-level window whose client fills it.  The host's window
// manager draws the title bar, borders and buttons around it.
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/pointers.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {

// Answers the messages of WC_FRAME windows and passes requests about a frame on to its host
// window. FrameWndProc picks a handler by message and leaves the rest to WinDefWindowProc. The
// window with the id FID_CLIENT has the first say on background and closing, and the frame acts
// itself when there is none. Calls to the host are made just for frames that have a hostWindow.
MRESULT OnPaint(HWND hwnd) {
    RECTL rect;
    HPS hps = WinBeginPaint(hwnd, 0, &rect);
    HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    // A client that answers FALSE keeps the frame from filling the background; with TRUE, or with
    // no client, the frame fills the rectangle.
    bool erase = !client || LONGFROMMR(WinSendMsg(client, WM_ERASEBACKGROUND, MPFROMLONG(hps), MPFROMP(&rect)));
    if (erase)
        if (gpi::PS* ps = gpi::FromHandle(hps)) gpi::FillRect(*ps, rect, FrameBackground());
    WinEndPaint(hps);
    return MRFROMLONG(0);
}

MRESULT OnSize(HWND hwnd, MPARAM mp2) {
    // mp2 packs the new width in its low half and the height in its high half. The client starts
    // at 0, 0 because the host draws the borders outside this area.
    if (HWND client = WinWindowFromID(hwnd, FID_CLIENT))
        WinSetWindowPos(client, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
    return MRFROMLONG(0);
}

MRESULT OnSetIcon(HWND hwnd, HPOINTER icon) {
    Window* w = Find(hwnd);
    const PointerImage* image = FindPointer(icon);
    if (!w || !image) return MRFROMLONG(FALSE);
    // Kept even while there is no host window, so that WM_QUERYICON can return it. An unknown icon
    // handle leaves the old one in place.
    w->icon = icon;
    if (w->hostWindow) Host().SetIcon(w->hostWindow, image->cx, image->cy, image->argb);
    return MRFROMLONG(TRUE);
}

MRESULT OnSetParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The default handling comes first because the title sent to the host is read from w->text
    // afterwards.
    MRESULT r = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    if (Window* w = Find(hwnd); w && w->hostWindow) {
        Host().SetTitle(w->hostWindow, w->text);
        AccessNamed(w);
    }
    return r;
}

// Back from minimised, in front and active.
MRESULT OnShowFromNotice(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(0);
    // The zeros for place and size are ignored, as neither SWP_MOVE nor SWP_SIZE is given.
    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                    SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER | (w->minimized ? SWP_RESTORE : 0));
    return MRFROMLONG(0);
}

MRESULT OnClose(HWND hwnd) {
    // The client decides; without one the frame ends the loop itself.
    if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, WM_CLOSE, MPVOID, MPVOID);
    WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
    return MRFROMLONG(0);
}

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: return OnPaint(hwnd);
    case WM_SIZE: return OnSize(hwnd, mp2);
    case WM_SETICON: return OnSetIcon(hwnd, HPOINTER(LONGFROMMP(mp1)));
    case WM_QUERYICON: return MRFROMLONG(Find(hwnd) ? Find(hwnd)->icon : 0);
    case WM_SETWINDOWPARAMS: return OnSetParams(hwnd, mp1, mp2);
    case WM_CLOSE: return OnClose(hwnd);
    case WM_SHOWFROMNOTICE: return OnShowFromNotice(hwnd);
    case WM_CHAR: return MRFROMLONG(FALSE);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_REDRAW);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterFrameClass() { WinRegisterClass(0, WC_FRAME, FrameWndProc, 0, 0); }

}  // namespace pm

BOOL WinFlashWindow(HWND hwndFrame, BOOL fFlash) {
    pm::Window* w = pm::Find(hwndFrame);
    if (!w || !w->hostWindow) return FALSE;
    pm::Host().SetUrgent(w->hostWindow, fFlash != FALSE);
    return TRUE;
}

ULONG WinQueryDesktopWindowId(HWND hwndFrame) {
    pm::Window* w = pm::Find(hwndFrame);
    return w && w->hostWindow ? pm::Host().DesktopId(w->hostWindow) : 0;
}

BOOL WinSetDesktopOwner(HWND hwndFrame, ULONG idDesktopWindow) {
    pm::Window* w = pm::Find(hwndFrame);
    // An id of 0 is refused, so this call cannot be used to clear an owner.
    if (!w || !w->hostWindow || !idDesktopWindow) return FALSE;
    pm::Host().SetTransientFor(w->hostWindow, idDesktopWindow);
    return TRUE;
}

BOOL WinQueryDesktopWindowHandle(HWND hwndFrame, PSZ pszHandle, ULONG cbHandle) {
    pm::Window* w = pm::Find(hwndFrame);
    if (!w || !w->hostWindow || !pszHandle || cbHandle == 0) return FALSE;
    const std::string handle = pm::Host().DesktopHandle(w->hostWindow);
    // The terminating null must fit too: a handle of 10 characters needs cbHandle of at least 11.
    // On failure the caller's buffer is left untouched.
    if (handle.empty() || handle.size() >= cbHandle) return FALSE;
    std::memcpy(pszHandle, handle.c_str(), handle.size() + 1);
    return TRUE;
}

BOOL WinSetDesktopOwnerHandle(HWND hwndFrame, PCSZ pszHandle) {
    pm::Window* w = pm::Find(hwndFrame);
    if (!w || !w->hostWindow || !pszHandle || !*pszHandle) return FALSE;
    pm::Host().SetTransientForHandle(w->hostWindow, pszHandle);
    return TRUE;
}
