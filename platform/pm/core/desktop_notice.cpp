// A desktop notification for a frame, and the frame shown again when the
// user takes its "Show" action.  The notification's thread only posts.
#include <string>

#include "platform/notify/desktop_notify.h"
#include "platform/pm/core/window.h"

using namespace pm;

ULONG WinGetCurrentTime(HAB) { return Now(); }

BOOL WinNotifyUser(HWND hwndFrame, PCSZ pszTitle, PCSZ pszText) {
    Window* w = Find(hwndFrame);
    if (!w || !w->hostWindow) return FALSE;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return FALSE;
    notify::Post(program_invocation_short_name, pszTitle ? pszTitle : "", pszText ? pszText : "",
                 [hwndFrame] { WinPostMsg(hwndFrame, WM_SHOWFROMNOTICE, MPVOID, MPVOID); });
    return TRUE;
}
