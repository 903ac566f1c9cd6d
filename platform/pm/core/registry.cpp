// Window handles, classes, creation and destruction, relations and words.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/calls/calls.h"
#include "platform/host/host.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {

// Holds the tables of windows and classes, and on them builds creation, destruction, relations,
// window words and text. A window enters the table in NewWindow, is linked to its parent and then
// gets WM_CREATE; WinDestroyWindow undoes this, children and pop-ups first, and ForgetWindow frees
// the record last. The class must be registered and the calling thread must have a queue before
// WinCreateWindow can succeed. The lock covers the tables, not the use of a Window after its
// lookup. A message may run a procedure that destroys windows, so handles are looked up again
// after a send.
struct Registry {
    std::mutex lock;  // guards windows and classes against other threads' lookups
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<WindowClass>> classes;
    HWND next = 0x10000;  // handles below this are special (HWND_DESKTOP ...)
};

Registry& R() {
    static Registry* r = new Registry;  // never destroyed: other threads may post at exit
    return *r;
}

}  // namespace

// The lock is let go on return, so the pointer lasts only until the window is destroyed; keep the
// handle across a send, not the pointer.
Window* Find(HWND hwnd) {
    std::lock_guard g(R().lock);
    auto it = R().windows.find(hwnd);
    return it == R().windows.end() ? nullptr : it->second.get();
}

// With nullptr for a window being destroyed, WinPostMsg returns FALSE instead of queueing a
// message for it.
Queue* QueueOfWindow(HWND hwnd) {
    std::lock_guard g(R().lock);
    auto it = R().windows.find(hwnd);
    return it == R().windows.end() || it->second->destroying ? nullptr : it->second->queue;
}

// Window, flag and queue are read under one lock, so they belong together; when the handle is
// unknown, *w and *destroying stay as the caller set them.
Queue* QueueOfAnyWindow(HWND hwnd, Window** w, bool* destroying) {
    std::lock_guard g(R().lock);
    auto it = R().windows.find(hwnd);
    if (it == R().windows.end()) return nullptr;
    *w = it->second.get();
    *destroying = it->second->destroying;
    return it->second->queue;
}

// The pointer stays good after the lock is let go: classes are never removed, and each has its own
// allocation, which growth of the vector does not move.
const WindowClass* FindClass(PCSZ name) {
    std::lock_guard g(R().lock);
    for (auto& c : R().classes)
        if (c->name == name) return c.get();
    return nullptr;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    std::lock_guard g(R().lock);
    for (auto& [h, w] : R().windows)
        if (w->parent == HWND_DESKTOP && !w->destroying) out.push_back(h);
    // The map has no useful order; sorted by handle, windows come in the order they were made.
    // Callers get a copy, so they may destroy windows while going through it.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives nullptr when the chain does not end at the desktop, as for a window under HWND_OBJECT.
Window* TopLevel(Window* w) {
    while (w && w->parent != HWND_DESKTOP) w = Find(w->parent);
    return w;
}

static Window* NewWindow() {
    auto w = std::make_unique<Window>();
    std::lock_guard g(R().lock);
    w->hwnd = R().next++;
    Window* raw = w.get();
    R().windows.emplace(raw->hwnd, std::move(w));
    return raw;
}

static void ForgetWindow(HWND hwnd) {
    // Declared outside the locked block, so the Window is destructed after the lock is released;
    // the mutex is not recursive, and a lookup made from a destructor would otherwise hang.
    std::unique_ptr<Window> gone;
    {
        std::lock_guard g(R().lock);
        auto it = R().windows.find(hwnd);
        if (it == R().windows.end()) return;
        gone = std::move(it->second);
        R().windows.erase(it);
    }
}

}  // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG style, ULONG cbWindowData) {
    if (!className || !proc) return FALSE;
    if (calls::Record("WinRegisterClass", {style, cbWindowData}, className)) return FALSE;
    std::lock_guard g(R().lock);
    for (auto& c : R().classes)
        if (c->name == className) {
            // The record is changed in place, so pointers to it hold. Windows already made keep
            // the procedure they copied at creation; new ones get this one.
            c->proc = proc;
            c->style = style;
            c->cbWindowData = cbWindowData;
            return TRUE;
        }
    R().classes.push_back(std::make_unique<WindowClass>(WindowClass{className, proc, style, cbWindowData}));
    return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, HWND owner,
                     HWND insertBehind, ULONG id, PVOID ctlData, PVOID presParams) {
    const WindowClass* cls = className ? FindClass(className) : nullptr;
    Queue* q = CurrentQueue();
    if (!cls || !q) return 0;
    // The two special parents are not in the table, so Find cannot vouch for them.
    if (parent != HWND_DESKTOP && parent != HWND_OBJECT && !Find(parent)) return 0;
    Window* w = NewWindow();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent;
    w->owner = owner;
    w->id = id;
    w->style = style;
    w->x = x, w->y = y, w->cx = std::max<LONG>(cx, 0), w->cy = std::max<LONG>(cy, 0);
    w->text = text ? text : "";
    // Bytes are rounded up to whole slots, plus one: with 8-byte slots, 12 bytes give 2 + 1 = 3,
    // enough for offsets 0, 4 and 8. Word adds slots when a higher offset is used.
    w->words.assign((cls->cbWindowData + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR) + 1, 0);
    w->queue = q;
    w->scale = DesktopScale();
    if (parent == HWND_DESKTOP) AttachHostWindow(w);
    else if (Window* p = Find(parent)) {
        w->scale = p->scale;
        auto& sib = p->children;
        // Children are kept from bottom to top, so the front of the list is the lowest window.
        if (insertBehind == HWND_BOTTOM) sib.insert(sib.begin(), w->hwnd);
        else sib.push_back(w->hwnd);
    }
    CREATESTRUCT cs{presParams, ctlData, id, insertBehind, owner, cy, cx, y, x, style, text, className, parent};
    // Kept apart from w, which dangles if the procedure destroys the window during WM_CREATE.
    HWND hwnd = w->hwnd;
    AccessCreated(w);
    // A nonzero answer refuses the creation, and the window is taken down again by the usual path.
    if (WinSendMsg(hwnd, WM_CREATE, MPFROMP(ctlData), MPFROMP(&cs))) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    if (Find(hwnd) && (style & WS_VISIBLE)) InvalidateWindow(Find(hwnd));
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    // Set before any procedure runs, so a nested call for the same window returns FALSE instead of
    // starting over.
    w->destroying = true;
    AnswerSendsTo(w->queue, hwnd);
    // A copy, because each child removes itself from w->children as it is destroyed.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) WinDestroyWindow(k);
    // A frame's pop-ups go first, as its children do.
    for (HWND h : TopLevelWindows())
        if (Window* p = Find(h); p && p->popupOf == hwnd) WinDestroyWindow(h);
    // The procedures of children and pop-ups have run by now, so w may be stale; the same holds
    // after WM_DESTROY below.
    w = Find(hwnd);
    if (!w) return TRUE;
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);
    w = Find(hwnd);
    if (!w) return TRUE;
    if (Window* p = Find(w->parent)) {
        auto& sib = p->children;
        sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    }
    ForgetFocusAndCapture(hwnd);
    AccessDestroyed(hwnd);
    StopTimersOf(hwnd);
    if (w->hostWindow) Host().DestroyWindow(w->hostWindow);
    ForgetWindow(hwnd);
    return TRUE;
}

// Looks at direct children only, from the bottom up: of two with the same id, the lower is found.
HWND WinWindowFromID(HWND parent, ULONG id) {
    Window* p = Find(parent);
    if (!p) return 0;
    for (HWND k : p->children)
        if (Window* c = Find(k); c && c->id == id) return k;
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (relation == QW_OWNER) return w->owner;
    if (relation == QW_PARENT) return w->parent;
    Window* p = Find(w->parent);
    if (!p) return 0;
    auto& sib = p->children;
    if (relation == QW_TOP) return w->children.empty() ? 0 : w->children.back();
    if (relation == QW_BOTTOM) return w->children.empty() ? 0 : w->children.front();
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    // With children 10, 11, 12 from bottom to top, QW_NEXT of 11 is 10 and QW_PREV is 12; past
    // either end the answer is 0.
    if (relation == QW_NEXT) return it == sib.begin() ? 0 : *(it - 1);  // next lower
    if (relation == QW_PREV) return (it + 1) == sib.end() ? 0 : *(it + 1);
    return 0;
}

BOOL WinIsWindow(HAB, HWND hwnd) { return Find(hwnd) != nullptr; }

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
    calls::Record("WinSubclassWindow", {hwnd});  // cannot fail for want of resources: the result is not asked
    Window* w = Find(hwnd);
    if (!w || !proc) return nullptr;
    // Handed back so that the new procedure can pass messages on to it. The class and its other
    // windows are unaffected.
    PFNWP old = w->proc;
    w->proc = proc;
    return old;
}

// Offsets count in ULONG steps, but each has a full ULONG_PTR slot, so a pointer stored at offset
// 4 does not overlap offset 8. Negative and uneven offsets give nullptr. Growing may move the
// slots, so the result is for immediate use.
static ULONG_PTR* Word(Window* w, LONG index) {
    if (!w || index < 0) return nullptr;
    std::size_t i = std::size_t(index) / sizeof(ULONG);  // classic byte offsets: 0, 4, 8 ...
    if (index % sizeof(ULONG) != 0) return nullptr;
    if (i >= w->words.size()) w->words.resize(i + 1, 0);
    return &w->words[i];
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG_PTR value) {
    Window* w = Find(hwnd);
    if (w && index == QWL_STYLE) {
        w->style = ULONG(value);
        return TRUE;
    }
    ULONG_PTR* p = Word(w, index);
    if (!p) return FALSE;
    *p = value;
    return TRUE;
}

ULONG_PTR WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = Find(hwnd);
    if (w && index == QWL_STYLE) return w->style;
    if (w && index == QWS_ID) return w->id;
    // Reading an offset not yet used also grows the words, and gives 0.
    ULONG_PTR* p = Word(w, index);
    return p ? *p : 0;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) { return WinSetWindowULong(hwnd, index, ULONG_PTR(p)); }
PVOID WinQueryWindowPtr(HWND hwnd, LONG index) { return reinterpret_cast<PVOID>(WinQueryWindowULong(hwnd, index)); }

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    if (!Find(hwnd)) return FALSE;
    // The text travels in a message, so the window's procedure decides what to do with it; a null
    // text is sent as an empty one.
    WNDPARAMS wp{WPM_TEXT, ULONG(text ? std::strlen(text) : 0), const_cast<PSZ>(text ? text : "")};
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), MPVOID);
    if (Window* w = Find(hwnd)) AccessNamed(w);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR buffer) {
    if (!Find(hwnd) || !buffer || cchBufferMax <= 0) return 0;
    // If the procedure writes nothing, the buffer is still a valid empty string and the length
    // below is 0.
    buffer[0] = 0;
    WNDPARAMS wp{WPM_TEXT, ULONG(cchBufferMax), buffer};
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID);
    return LONG(std::strlen(buffer));
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    if (!Find(hwnd)) return 0;
    // The procedure writes the length into cchText; if it does not, the 0 set here is returned.
    WNDPARAMS wp{WPM_CCHTEXT, 0, nullptr};
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID);
    return LONG(wp.cchText);
}
