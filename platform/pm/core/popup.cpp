// Pop-ups over a frame: top-level windows in host pop-ups of their own,
// placed in the frame's coordinates, so a menu may reach beyond the frame.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {
HWND popupBeingMade = 0;  // the frame of the pop-up WinCreateWindow is making, for AttachHostWindow
}

Window* FrameOfWindow(Window* w) {
    Window* top = w ? TopLevel(w) : nullptr;
    if (top && top->popupOf)
        if (Window* frame = Find(top->popupOf)) return frame;
    return top;
}

POINTL OriginInFrame(const Window* w) {
    POINTL p = OriginInTopLevel(w);
    const Window* top = w;
    while (top && top->parent != HWND_DESKTOP) top = Find(top->parent);
    if (top && top->popupOf) p.x += top->x, p.y += top->y;
    return p;
}

// Called by AttachHostWindow for every new top-level window.
bool AttachPopup(Window* w) {
    if (!popupBeingMade) return false;
    Window* frame = Find(popupBeingMade);
    w->popupOf = popupBeingMade;
    if (frame && frame->hostWindow)
        w->hostWindow = Host().CreatePopup(frame->hostWindow, host::Geometry{w->x, w->y, w->cx, w->cy, false, false});
    if (w->hostWindow) w->backing.Resize(w->cx, w->cy);
    return true;
}

HWND CreatePopupWindow(HWND frame, PCSZ cls, LONG x, LONG y, LONG cx, LONG cy, PVOID ctlData) {
    Window* f = Find(frame);
    if (!f || !f->hostWindow) return 0;
    popupBeingMade = frame;
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, cls, "", 0, x, y, cx, cy, frame, HWND_TOP, 0, ctlData, nullptr);
    popupBeingMade = 0;
    Window* w = Find(hwnd);
    if (w && !w->hostWindow) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    if (w) WinShowWindow(hwnd, TRUE);
    return w ? hwnd : 0;
}

RECTL PopupArea(HWND frame) {
    Window* f = Find(frame);
    if (!f || !f->hostWindow) return RECTL{0, 0, f ? f->cx : 0, f ? f->cy : 0};
    return Host().PopupArea(f->hostWindow);
}

}  // namespace pm
