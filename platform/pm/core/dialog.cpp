// Dialogs from compiled templates, and pointers from pointer resources.
#include <cmath>
#include <map>
#include <memory>

#include "platform/calls/calls.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/pointers.h"
#include "platform/pm/core/window.h"
#include "platform/rc/resources.h"

namespace pm {

namespace {

// Built on the first call and shared by the load, find and destroy calls below. A map keeps its
// entries in place, so adding one pointer does not move the others.
std::map<HPOINTER, PointerImage>& Pointers() {
    static std::map<HPOINTER, PointerImage> pointers;
    return pointers;
}

// Creates an item and, inside it, its children; each window's owner is its
// parent.  The template's places and sizes are pixels at scale 1: a dialog
// grows with the scale its window is drawn at, so that text drawn larger
// still fits.
HWND CreateItem(const DialogItem& item, HWND parent, HWND owner, PFNWP dlgProc, bool root, double scale) {
    PVOID ctl = item.ctlData.empty() ? nullptr : const_cast<unsigned char*>(item.ctlData.data());
    // Each value is rounded by itself, halves away from zero: at scale 1.5 an x of 5 and a cx of 5
    // both become 8, so the right edge lands on 16, not 15.
    auto scaled = [scale](LONG v) { return LONG(std::lround(double(v) * scale)); };
    HWND hwnd =
        WinCreateWindow(parent, item.className.c_str(), item.text.c_str(), item.style, scaled(item.x), scaled(item.y),
                        scaled(item.cx), scaled(item.cy), owner, HWND_TOP, item.id, ctl, nullptr);
    if (!hwnd) return 0;
    // A placeholder (no size) is placed by its program's layout, not by us.
    if (item.cx > 0 && item.cy > 0)
        if (Window* w = Find(hwnd)) w->templatePlace = {item.x, item.y, item.cx, item.cy};
    // The dialog's procedure goes in before the children are made, but after the root's own
    // creation, whose messages it does not see.
    if (root && dlgProc) WinSubclassWindow(hwnd, dlgProc);
    for (const DialogItem& child : item.children)
        if (!CreateItem(child, hwnd, hwnd, nullptr, false, scale)) {
            // Each level destroys its own window and returns 0, so one failed item undoes the tree
            // up to the root.
            WinDestroyWindow(hwnd);
            return 0;
        }
    return hwnd;
}

HWND FirstTabStop(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    for (HWND k : w->children) {
        Window* c = Find(k);
        if (c && (c->style & WS_TABSTOP)) return k;
        if (HWND f = FirstTabStop(k)) return f;
    }
    return 0;
}

// The item at a template-order index (pre-order), 0 when there is none.
HWND ItemAt(HWND hwnd, int& index) {
    // The count is shared by the whole recursion. With index 2 and a first child that has a child,
    // the root leaves 1, the child 0, and the grandchild is returned.
    if (index-- == 0) return hwnd;
    Window* w = Find(hwnd);
    if (!w) return 0;
    for (HWND k : w->children)
        if (HWND f = ItemAt(k, index)) return f;
    return 0;
}

}  // namespace

// The result points into the table and holds until WinDestroyPointer erases that handle.
const PointerImage* FindPointer(HPOINTER hptr) {
    auto it = Pointers().find(hptr);
    return it == Pointers().end() ? nullptr : &it->second;
}

}  // namespace pm

using namespace pm;

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE, ULONG idDlg, PVOID createParams) {
    if (calls::Record("WinLoadDlg", {idDlg})) return 0;
    const ResourceEntry* res = FindResource(RT_DIALOG, idDlg);
    DialogTemplate tmpl;
    if (!res || !ParseDialogTemplate(res->data, res->size, tmpl) || tmpl.roots.empty()) return 0;
    const double scale = parent == HWND_DESKTOP || !parent ? DesktopScale() : Scale(parent);
    HWND frame = CreateItem(tmpl.roots.front(), parent, owner, dlgProc, true, scale);
    if (!frame) return 0;
    HWND focus = 0;
    // 0xFFFF means the template names no item. ItemAt counts its argument down, hence the copy.
    if (tmpl.focusItem != 0xFFFF) {
        int index = tmpl.focusItem;
        focus = ItemAt(frame, index);
    }
    if (!focus) focus = FirstTabStop(frame);
    // A nonzero answer means the procedure chose the focus itself. It may also have destroyed the
    // dialog, so the frame is checked before the focus is set and again before it is returned.
    if (!LONGFROMMR(WinSendMsg(frame, WM_INITDLG, MPFROMHWND(focus), MPFROMP(createParams))) && focus &&
        WinIsWindow(0, frame))
        WinSetFocus(HWND_DESKTOP, focus);
    return WinIsWindow(0, frame) ? frame : 0;
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
    // Starts at 1 because 0 reports failure.
    static HPOINTER next = 1;
    const ResourceEntry* res = FindResource(RT_POINTER, id);
    Icon icon;
    if (!res || !DecodePointer(res->data, res->size, icon)) return 0;
    HPOINTER h = next++;
    Pointers()[h] = PointerImage{icon.cx, icon.cy, std::move(icon.argb)};
    return h;
}

ULONG WinProcessDlg(HWND hwndDlg) {
    Window* w = Find(hwndDlg);
    if (!w) return DID_ERROR;
    w->modal = true;
    w->dismissed = false;
    // Stands as the result when the loop ends without a WinDismissDlg.
    w->dialogResult = DID_ERROR;
    AccessModal(w);
    WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    QMSG qmsg;
    for (;;) {
        // Looked up anew each round, since a dispatched message may have destroyed the window.
        w = Find(hwndDlg);
        if (!w || w->dismissed) break;
        if (!WinGetMsg(0, &qmsg, 0, 0, 0)) {
            // The quit is the caller's loop's too.
            WinPostMsg(qmsg.hwnd, WM_QUIT, qmsg.mp1, qmsg.mp2);
            break;
        }
        WinDispatchMsg(0, &qmsg);
    }
    if (!w) return DID_ERROR;
    w->modal = false;
    AccessModal(w);
    WinShowWindow(hwndDlg, FALSE);
    return w->dialogResult;
}

// Only marks and hides the dialog: WinProcessDlg sees the mark once the current dispatch returns,
// and the window still exists for its caller to read and destroy.
BOOL WinDismissDlg(HWND hwndDlg, ULONG result) {
    Window* w = Find(hwndDlg);
    if (!w) return FALSE;
    w->dismissed = true;
    w->dialogResult = result;
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

BOOL WinDestroyPointer(HPOINTER hptr) { return Pointers().erase(hptr) ? TRUE : FALSE; }
