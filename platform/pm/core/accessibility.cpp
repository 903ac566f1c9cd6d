// The windows as assistive technology sees them: which windows are
// reported (frames and the standard controls; windows of a program's own
// class are left out and their children go to the nearest reported
// ancestor), with which role, name and states, and the geometry the bridge
// asks for.  The controls report their own text and caret.
//
// A console's input line (an entry field beside a read-only multi-line
// edit under one parent) is a terminal that speaks its pane's output: see
// docs/architecture.md, "Accessibility".
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "platform/access/access.h"
#include "platform/host/host.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {

std::set<HWND> reported;                   // windows the bridge knows
std::map<HWND, HWND> lineOf;               // a console's pane -> its input line
std::map<HWND, std::string> names;         // the names told, by window
std::map<HWND, std::string> descriptions;  // the descriptions told, by window (none: empty)
std::vector<void (*)()> announcers;        // report what is no window, after a late start

constexpr std::uintptr_t kItemMark = std::uintptr_t(1) << 62;  // above every window's handle
constexpr int kItemIndexBits = 20;

bool IsClass(const Window* w, PCSZ name) { return w->cls && w->cls->name == name; }

bool Shows(const Window* w) {
    for (; w; w = Find(w->parent))
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

// Hidden below its top-level window: a closed bar's controls are not on
// the bus.  Top-level windows are there, shown or not.
bool HiddenInFrame(const Window* w) {
    for (; w && w->parent != HWND_DESKTOP; w = Find(w->parent))
        if (!(w->style & WS_VISIBLE)) return true;
    return false;
}

// A frame owned by another of the program's windows, or run as a modal
// dialog (the console's own frame is neither).
bool IsDialog(const Window* w) { return w->modal || (w->owner && w->owner != HWND_DESKTOP && Find(w->owner)); }

// The text of the label just before a field among its siblings: what a
// dialog says the field is for.
std::string LabelBefore(const Window* w) {
    Window* parent = Find(w->parent);
    if (!parent) return {};
    const Window* label = nullptr;
    for (HWND h : parent->children) {
        if (h == w->hwnd) break;
        Window* c = Find(h);
        if (c && IsClass(c, WC_STATIC) && (c->style & WS_VISIBLE) && !c->text.empty()) label = c;
        else if (c && (c->style & WS_VISIBLE)) label = nullptr;
    }
    return label ? label->text : std::string();
}

// A text the program gave the window for assistive technology (PP_ACCESSNAME, ...).
std::string GivenText(const Window* w, ULONG id) {
    auto it = w->presParams.find(id);
    if (it == w->presParams.end()) return {};
    const std::vector<BYTE>& v = it->second;
    return std::string(v.begin(), std::find(v.begin(), v.end(), BYTE(0)));
}

// What the window is called: the name the program gave it, else its own
// text or the label before it.
std::string NameOf(const Window* w, bool consoleLine) {
    if (IsClass(w, WC_MLE) && (w->style & MLS_READONLY)) return "Output";
    if (consoleLine) return "Input";
    if (std::string given = GivenText(w, PP_ACCESSNAME); !given.empty()) return given;
    if (IsClass(w, WC_ENTRYFIELD)) return LabelBefore(w);
    if (IsClass(w, WC_MLE)) return {};
    return w->text;
}

void TellDescription(const Window* w) {
    std::string description = GivenText(w, PP_ACCESSDESCRIPTION);
    std::string& told = descriptions[w->hwnd];
    if (told == description) return;
    told = description;
    a11y::SetDescription(w->hwnd, description);
}

HWND ReportedAncestor(const Window* w) {
    for (Window* p = Find(w->parent); p; p = Find(p->parent))
        if (reported.count(p->hwnd)) return p->hwnd;
    return 0;
}

// The read-only multi-line edit among the window's siblings, 0 for none.
HWND PaneBeside(const Window* w) {
    Window* parent = Find(w->parent);
    if (!parent) return 0;
    for (HWND h : parent->children)
        if (Window* c = Find(h); c && c != w && IsClass(c, WC_MLE) && (c->style & MLS_READONLY)) return h;
    return 0;
}

std::uint32_t StatesOf(const Window* w) {
    std::uint32_t states = a11y::kEnabled;
    if (w->style & WS_VISIBLE) states |= a11y::kVisible;
    if (Shows(w)) states |= a11y::kShowing;
    const bool focus = WinQueryFocus(HWND_DESKTOP) == w->hwnd;
    if (IsClass(w, WC_MLE)) {
        states |= a11y::kFocusable | a11y::kMultiLine;
        states |= (w->style & MLS_READONLY) ? a11y::kReadOnly : a11y::kEditable;
    } else if (IsClass(w, WC_ENTRYFIELD)) {
        states |= a11y::kFocusable | a11y::kSingleLine;
        states |= (w->style & ES_READONLY) ? a11y::kReadOnly : a11y::kEditable;
    } else if (IsClass(w, WC_FRAME)) {
        if (WinQueryActiveWindow(HWND_DESKTOP) == w->hwnd) states |= a11y::kActive;
        if (w->modal) states |= a11y::kModal;
    } else if (IsClass(w, WC_BUTTON)) {
        states |= a11y::kFocusable;
    }
    if (w->style & WS_DISABLED) states &= ~a11y::kEnabled;
    if (focus && (states & a11y::kFocusable)) states |= a11y::kFocused;
    return states;
}

// The bottom-left corner of a frame's own area on the screen, platform
// coordinates: its place is its outer corner, decorations and all.
POINTL ScreenCorner(const Window* frame) {
    int left = 0, bottom = 0;
    if (frame->hostWindow) Host().DecorationsBeside(frame->hostWindow, &left, &bottom);
    return POINTL{frame->x + left, frame->y + bottom};
}

bool Geometry(a11y::Id id, long offset, a11y::Box* box) {
    HWND hwnd = HWND(id);
    ULONG item = 0;
    const bool isItem = AccessItemOf(id, &hwnd, &item);
    Window* w = Find(hwnd);
    // Frame coordinates, so that a pop-up (a menu) is placed on the screen
    // by the frame it stands over.
    Window* frame = w ? FrameOfWindow(w) : nullptr;
    if (!w || !frame) return false;
    const POINTL origin = OriginInFrame(w);
    // Window coordinates of what is asked about, bottom-left origin.
    RECTL r{0, 0, w->cx, w->cy};
    if (isItem && !LONGFROMMR(WinSendMsg(w->hwnd, WM_ACCESSITEMBOX, MPFROMLONG(item), MPFROMP(&r)))) return false;
    if (!isItem && offset >= 0 && !LONGFROMMR(WinSendMsg(w->hwnd, WM_ACCESSCHARBOX, MPFROMLONG(offset), MPFROMP(&r))))
        return false;
    const int screenHeight = Host().ScreenHeight();
    const POINTL corner = ScreenCorner(frame);
    box->x = int(corner.x + origin.x + r.xLeft);
    box->y = int(screenHeight - (corner.y + origin.y + r.yTop));
    box->cx = int(r.xRight - r.xLeft);
    box->cy = int(r.yTop - r.yBottom);
    return true;
}

long OffsetAt(a11y::Id id, int x, int y) {
    Window* w = Find(HWND(id));
    Window* frame = w ? FrameOfWindow(w) : nullptr;
    if (!w || !frame) return -1;
    const POINTL origin = OriginInFrame(w);
    const POINTL corner = ScreenCorner(frame);
    POINTL p{x - corner.x - origin.x, Host().ScreenHeight() - y - corner.y - origin.y};
    if (p.x < 0 || p.y < 0 || p.x >= w->cx || p.y >= w->cy) return -1;  // not over the window
    return LONGFROMMR(WinSendMsg(w->hwnd, WM_ACCESSOFFSETAT, MPFROMP(&p), MPVOID));
}

void Wake() { Host().WakeUp(); }
unsigned long Clock() { return Now(); }

// A press through the bus is a click, posted to the button as the keyboard
// would click it (to a menu for its item), so it goes the way of every
// other message.
void Press(a11y::Id id) {
    HWND hwnd = HWND(id);
    ULONG item = 0;
    if (AccessItemOf(id, &hwnd, &item)) {
        if (Find(hwnd)) WinPostMsg(hwnd, WM_ACCESSPRESS, MPFROMLONG(item), MPVOID);
        return;
    }
    Window* w = Find(hwnd);
    if (w && IsClass(w, WC_BUTTON) && !(w->style & WS_DISABLED)) WinPostMsg(w->hwnd, BM_CLICK, MPVOID, MPVOID);
}

// The window and what is in it, onto the bus where they are not yet (the
// bridge came after them, or they were hidden); the text controls report
// their text and caret anew.
void Announce(Window* w) {
    if (w->parent != HWND_DESKTOP && !(w->style & WS_VISIBLE)) return;
    if (!reported.count(w->hwnd)) {
        AccessCreated(w);
        if (reported.count(w->hwnd)) WinSendMsg(w->hwnd, WM_ACCESSREPORT, MPVOID, MPVOID);
    }
    const std::vector<HWND> children = w->children;
    for (HWND h : children)
        if (Window* c = Find(h)) Announce(c);
}

void TellConsoles() {
    for (const auto& [pane, line] : lineOf)
        if (reported.count(pane) && reported.count(line)) a11y::ConsoleOf(line, pane);
}

// Bottom up, as windows are destroyed.
void Forget(Window* w) {
    const std::vector<HWND> children = w->children;
    for (HWND h : children)
        if (Window* c = Find(h)) Forget(c);
    AccessDestroyed(w->hwnd);
}

// The bridge started after the windows did: all of them, the active frame
// and where the keys go.
void AnnounceAll() {
    for (HWND h : TopLevelWindows())
        if (Window* w = Find(h)) Announce(w);
    TellConsoles();
    if (Window* active = Find(WinQueryActiveWindow(HWND_DESKTOP)); active && reported.count(active->hwnd)) {
        a11y::SetActiveFrame(active->hwnd, true);
        AccessFocusAfterActivation(active);
    }
    // Last: an open menu holds the focus, and tells it on its item.
    for (void (*announce)() : announcers) announce();
}

}  // namespace

std::uintptr_t AccessItemId(HWND hwnd, ULONG index) {
    return kItemMark | (std::uintptr_t(hwnd) << kItemIndexBits) |
           (std::uintptr_t(index) & ((std::uintptr_t(1) << kItemIndexBits) - 1));
}

bool AccessItemOf(std::uintptr_t id, HWND* hwnd, ULONG* index) {
    if (!(id & kItemMark)) return false;
    *hwnd = HWND((id & ~kItemMark) >> kItemIndexBits);
    *index = ULONG(id & ((std::uintptr_t(1) << kItemIndexBits) - 1));
    return true;
}

void AddAccessAnnouncer(void (*announce)()) {
    if (std::find(announcers.begin(), announcers.end(), announce) == announcers.end()) announcers.push_back(announce);
}

void StartAccessibility() {
    a11y::Hooks hooks;
    hooks.wake = Wake;
    hooks.clockMs = Clock;
    hooks.geometry = Geometry;
    hooks.offsetAt = OffsetAt;
    hooks.announce = AnnounceAll;
    hooks.press = Press;
    a11y::Begin(hooks, Host().AccessibilityBusAdvertised());
}

void AccessCreated(Window* w) {
    if (!a11y::On() || HiddenInFrame(w)) return;
    a11y::Role role;
    bool line = false;
    if (IsClass(w, WC_FRAME) && w->parent == HWND_DESKTOP) {
        role = IsDialog(w) ? a11y::Role::Dialog : a11y::Role::Frame;
    } else if (IsClass(w, WC_MLE)) {
        role = (w->style & MLS_READONLY) ? a11y::Role::Terminal : a11y::Role::Text;
    } else if (IsClass(w, WC_ENTRYFIELD)) {
        // The first entry field beside a pane is its console's line; others
        // (a search field) are plain fields.
        const HWND pane = PaneBeside(w);
        line = pane && !lineOf.count(pane);
        if (line) lineOf[pane] = w->hwnd;
        role = line ? a11y::Role::Terminal : a11y::Role::Entry;
    } else if (IsClass(w, WC_BUTTON)) {
        role = a11y::Role::PushButton;
    } else if (IsClass(w, WC_STATIC)) {
        role = a11y::Role::Label;
    } else {
        return;
    }
    const std::string name = NameOf(w, line);
    reported.insert(w->hwnd);
    names[w->hwnd] = name;
    a11y::Add(w->hwnd, ReportedAncestor(w), role, name, StatesOf(w));
    TellDescription(w);
    if (IsClass(w, WC_ENTRYFIELD))
        if (HWND pane = PaneBeside(w); pane && reported.count(pane) && lineOf[pane] == w->hwnd)
            a11y::ConsoleOf(w->hwnd, pane);
}

void AccessDestroyed(HWND hwnd) {
    if (!reported.erase(hwnd)) return;
    names.erase(hwnd);
    descriptions.erase(hwnd);
    a11y::Remove(hwnd);
    for (auto it = lineOf.begin(); it != lineOf.end();)
        it = it->first == hwnd || it->second == hwnd ? lineOf.erase(it) : std::next(it);
}

void AccessNamed(Window* w) {
    if (!reported.count(w->hwnd)) return;
    TellDescription(w);
    bool line = false;
    for (const auto& [pane, l] : lineOf) line = line || l == w->hwnd;
    std::string name = NameOf(w, line);
    std::string& told = names[w->hwnd];
    if (told == name) return;
    told = name;
    a11y::SetName(w->hwnd, name);
}

// States follow the focus, activation and visibility of a window and its
// children.
void AccessStatesChanged(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !a11y::On()) return;
    if (reported.count(hwnd)) a11y::SetStates(hwnd, StatesOf(w));
    for (HWND child : w->children) AccessStatesChanged(child);
}

void AccessActivated(Window* top, bool active) {
    if (!reported.count(top->hwnd)) return;
    a11y::SetStates(top->hwnd, StatesOf(top));
    a11y::SetActiveFrame(top->hwnd, active);
}

void AccessShown(Window* w, bool show) {
    if (!a11y::On()) return;
    if (w->parent == HWND_DESKTOP) {
        AccessStatesChanged(w->hwnd);
    } else if (show && !HiddenInFrame(w)) {
        Announce(w);
        TellConsoles();
        // Where the keys go may have moved into what just came.
        if (HWND focus = WinQueryFocus(HWND_DESKTOP); reported.count(focus)) AccessStatesChanged(focus);
    } else if (!show) {
        Forget(w);
    }
}

void AccessModal(Window* w) {
    if (!reported.count(w->hwnd) || !IsClass(w, WC_FRAME)) return;
    a11y::SetRole(w->hwnd, IsDialog(w) ? a11y::Role::Dialog : a11y::Role::Frame);
    a11y::SetStates(w->hwnd, StatesOf(w));
}

void AccessFocusAfterActivation(Window* top) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    Window* w = Find(focus);
    if (w && TopLevel(w) == top && reported.count(focus)) a11y::Focused(focus);
}

}  // namespace pm
