// Notifications from controls to their owners.
#include "platform/pm/core/window.h"

namespace pm {

MRESULT NotifyOwner(HWND hwnd, USHORT code, MPARAM data) {
    Window* w = Find(hwnd);
    if (!w || !w->owner || w->owner == HWND_DESKTOP) return MRFROMLONG(0);
    return WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(USHORT(w->id), code), data);
}

}  // namespace pm
