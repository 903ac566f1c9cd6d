// Host events become the window system's messages: keys go to the focus
// window, the mouse to the window under it (or the capture), and frame
// changes to the frame.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/access/access.h"
#include "platform/host/host.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"
#include "platform/text/utf8.h"

namespace pm {

void ActivateFrame(Window* top);
void DeactivateFrame(Window* top);

namespace {

Window* FrameOf(host::WindowId id) {
    for (HWND h : TopLevelWindows())
        if (Window* w = Find(h); w && w->hostWindow == id) return w;
    return nullptr;
}

void QueueInput(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    q->input.push_back(QMSG{hwnd, msg, mp1, mp2, Now(), {0, 0}, 0});
}

USHORT Modifiers(bool shift, bool ctrl, bool alt) {
    return USHORT((shift ? KC_SHIFT : 0) | (ctrl ? KC_CTRL : 0) | (alt ? KC_ALT : 0));
}

// Text the host makes of a key pressed with Ctrl or with Alt (and not
// AltGr, which hosts report as Ctrl+Alt) belongs to a shortcut, not to the
// text: Alt+B never types "b".  The host sends it right after the press,
// before the key is released.
bool shortcutHeld = false;

void OnKey(Queue* q, Window* top, const host::Key& k) {
    shortcutHeld = !k.up && k.ctrl != k.alt;
    USHORT flags = KC_SCANCODE | Modifiers(k.shift, k.ctrl, k.alt);
    if (k.vk) flags |= KC_VIRTUALKEY;
    if (k.up) flags |= KC_KEYUP;
    if (k.repeat) flags |= KC_PREVDOWN;
    // Keys whose character is a control code carry it as a character.
    if (!k.up && (k.character == 0x0D || k.character == 0x08 || k.character == 0x09 || k.character == 0x1B))
        flags |= KC_CHAR;
    ULONG mp1 = ULONG(flags) | (1u << 16) | ((k.scancode & 0xFF) << 24);
    QueueInput(q, top->hwnd, WM_CHAR, MPFROMLONG(mp1), MPFROM2SHORT(USHORT(k.character), USHORT(k.vk)));
}

void OnText(Queue* q, Window* top, const std::string& text) {
    if (shortcutHeld) return;
    std::string_view rest = text;
    while (!rest.empty()) {
        text::Char c = text::DecodeChar(rest);
        rest.remove_prefix(c.bytes);
        if (c.codepoint < 0x20 || c.codepoint == 0x7F) continue;
        QueueInput(q, top->hwnd, WM_CHAR, MPFROMLONG(KC_CHAR | (1u << 16)), MPFROMLONG(c.codepoint));
    }
}

// The window that gets a mouse event at (x, y) of a top-level window, and
// the point in its coordinates.  The capture hears the mouse over its
// frame and the frame's pop-ups alike.
HWND MouseTarget(Window* top, int x, int y, POINTL* local) {
    HWND cap = WinQueryCapture(HWND_DESKTOP);
    if (Window* c = Find(cap); c && FrameOfWindow(c) == FrameOfWindow(top)) {
        POINTL from = OriginInFrame(top), to = OriginInFrame(c);
        *local = POINTL{x + from.x - to.x, y + from.y - to.y};
        return cap;
    }
    return WindowAt(top, x, y, local);
}

// The pointer is over target now (0: none of the frame's windows): the
// window it was over before hears that it left, so that a hover ends.
void PointerOver(Queue* q, Window* top, HWND target) {
    Window* frame = FrameOfWindow(top);
    if (!frame || frame->pointerOver == target) return;
    if (frame->pointerOver && Find(frame->pointerOver))
        QueueInput(q, frame->pointerOver, WM_POINTERLEFT, MPVOID, MPVOID);
    frame->pointerOver = target;
}

MPARAM Point(const POINTL& p) { return MPFROM2SHORT(USHORT(SHORT(p.x)), USHORT(SHORT(p.y))); }

void OnButton(Queue* q, Window* top, const host::Event& e) {
    POINTL p;
    HWND target = MouseTarget(top, e.x, e.y, &p);
    MPARAM mp2 = MPFROM2SHORT(HT_NORMAL, Modifiers(e.shift, e.ctrl, e.alt));
    static const ULONG down[4] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static const ULONG up[4] = {0, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    static const ULONG dbl[4] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
    if (e.button < 1 || e.button > 3) return;
    if (!e.down) {
        QueueInput(q, target, up[e.button], Point(p), mp2);
        return;
    }
    ULONG msg = down[e.button];
    if (e.clicks == 2) msg = dbl[e.button];
    if (e.clicks >= 3 && e.button == 1) msg = WM_BUTTON1TRIPLECLK;
    QueueInput(q, target, msg, Point(p), mp2);
    if (e.button == 2) QueueInput(q, target, WM_CONTEXTMENU, Point(p), mp2);
}

PreeditText preedit;  // the newest the host told of

void OnPreedit(Queue* q, Window* top, const host::Event& e) {
    preedit.text = e.text;
    preedit.caret = std::min<std::size_t>(std::size_t(std::max(e.x, 0)), e.text.size());
    QueueInput(q, top->hwnd, WM_PREEDIT, MPVOID, MPVOID);
}

void OnGeometry(Window* top) {
    // Its pop-ups stand in its coordinates: they go where it went.
    for (HWND h : TopLevelWindows())
        if (Window* p = Find(h); p && p->popupOf == top->hwnd && p->hostWindow)
            Host().SetGeometry(p->hostWindow, host::Geometry{p->x, p->y, p->cx, p->cy, false, false});
    host::Geometry g = Host().QueryGeometry(top->hostWindow);
    top->minimized = g.minimized;
    top->maximized = g.maximized;
    if (g.minimized) return;  // a minimised window keeps its place and pixels
    MoveAndSize(top, g.x, g.y, g.cx, g.cy, true);
}

void Deliver(Queue* q, const host::Event& e) {
    if (e.kind == host::Event::Terminate) {
        for (HWND h : TopLevelWindows())
            if (Window* w = Find(h); w && w->queue == q) QueueInput(q, h, WM_CLOSE, MPVOID, MPVOID);
        return;
    }
    if (e.kind == host::Event::LookChanged) {
        DesktopLookChanged();
        return;
    }
    Window* top = FrameOf(e.window);
    if (!top || top->queue != q) return;
    switch (e.kind) {
    case host::Event::KeyEvent: OnKey(q, top, e.key); break;
    case host::Event::TextInput: OnText(q, top, e.text); break;
    case host::Event::Preedit: OnPreedit(q, top, e); break;
    case host::Event::MouseButton: OnButton(q, top, e); break;
    case host::Event::MouseMove: {
        POINTL p;
        HWND t = MouseTarget(top, e.x, e.y, &p);
        PointerOver(q, top, t);
        QueueInput(q, t, WM_MOUSEMOVE, Point(p), MPFROM2SHORT(HT_NORMAL, Modifiers(e.shift, e.ctrl, e.alt)));
        break;
    }
    case host::Event::PointerLeft: PointerOver(q, top, 0); break;
    case host::Event::MouseWheel: {
        POINTL p;
        HWND t = WindowAt(top, e.x, e.y, &p);
        QueueInput(q, t, WM_MOUSEWHEEL, Point(p),
                   MPFROM2SHORT(USHORT(SHORT(e.wheel)), Modifiers(e.shift, e.ctrl, e.alt)));
        break;
    }
    case host::Event::Moved:
    case host::Event::Resized:
    case host::Event::StateChanged: OnGeometry(top); break;
    case host::Event::Exposed:
        if (top->backing.Released()) RestoreSurface(top);
        else top->backing.Exposed();
        break;
    case host::Event::FocusGained: ActivateFrame(top); break;
    case host::Event::FocusLost: DeactivateFrame(top); break;
    case host::Event::CloseRequest:
        // A pop-up the host took down (a click on another program) is gone.
        if (top->popupOf) WinDestroyWindow(top->hwnd);
        else QueueInput(q, top->hwnd, WM_CLOSE, MPVOID, MPVOID);
        break;
    default: break;
    }
}

// Keys a screen reader hears first (a11y::HandKey): held, with the text
// they type, until it says whether it took them for itself, or for
// kKeyAnswerMs at most (a screen reader that hangs holds no typing up).
// Each is handed over once what came before it is done, its text changes
// told first: a screen reader looks at the text when it hears the key.
constexpr ULONG kKeyAnswerMs = 250;

struct HeldInput {
    Queue* queue = nullptr;    // the queue it came for
    host::Event event;         // a key or the text a key typed
    bool key = false;          // a key a screen reader is to hear
    unsigned long serial = 0;  // as handed to the bridge; 0 not yet (or not taken)
    ULONG due = 0;             // when it goes on unanswered, once handed
};
std::deque<HeldInput> held;                // in the order they came
std::map<unsigned long, bool> keyAnswers;  // answered, not yet reached: taken or not
bool dropText = false;                     // the last key gone on was taken: so is the text it typed

// What a key types, from its symbol (the text comes as an event of its own,
// after the key): printable Latin-1 and the symbols that name a code point.
std::string KeyText(unsigned keysym) {
    std::uint32_t code = 0;
    if ((keysym >= 0x20 && keysym < 0x7F) || (keysym >= 0xA0 && keysym <= 0xFF)) code = keysym;
    else if ((keysym & 0xFF000000u) == 0x01000000u) code = keysym & 0x00FFFFFFu;
    std::string text;
    if (code >= 0x20 && code <= 0x10FFFF) text::EncodeChar(text, code);
    return text;
}

bool Hold(Queue* q, const host::Event& e) {
    if (e.kind != host::Event::KeyEvent && e.kind != host::Event::TextInput) return false;
    const bool key = e.kind == host::Event::KeyEvent && e.key.keysym && a11y::HearsKeys();
    if (held.empty() && !key) return false;
    HeldInput h;
    h.queue = q;
    h.event = e;
    h.key = key;
    held.push_back(std::move(h));
    return true;
}

// Hands the first held key to the bridge, once the input before it is done.
void HandFirstKey(HeldInput& h) {
    if (!h.queue->input.empty()) return;
    a11y::Flush();
    a11y::KeyPress press;
    press.up = h.event.key.up;
    press.keysym = h.event.key.keysym;
    press.keycode = h.event.key.scancode;
    press.modifiers = h.event.key.state;
    if (!press.up) press.text = KeyText(press.keysym);
    h.serial = a11y::HandKey(press);
    h.key = h.serial != 0;
    h.due = Now() + kKeyAnswerMs;
}

// The held input whose answer came or whose time is up, in order.
void ReleaseHeldInput() {
    if (held.empty()) return;
    std::vector<std::pair<unsigned long, bool>> answers;
    a11y::TakeKeyAnswers(&answers);
    for (const auto& [serial, taken] : answers) keyAnswers[serial] = taken;
    while (!held.empty()) {
        HeldInput& h = held.front();
        bool taken = false;
        if (h.key && !a11y::HearsKeys()) h.key = false;
        if (h.key && !h.serial) HandFirstKey(h);
        if (h.key && !h.serial) break;  // the input before it is not done yet
        if (h.key) {
            auto it = keyAnswers.find(h.serial);
            if (it != keyAnswers.end()) taken = it->second;
            else if (LONG(Now() - h.due) < 0) break;
            keyAnswers.erase(keyAnswers.begin(), keyAnswers.upper_bound(h.serial));
        }
        if (h.event.kind == host::Event::KeyEvent) dropText = taken && !h.event.key.up;
        else taken = dropText;
        HeldInput going = std::move(h);
        held.pop_front();
        if (!taken) Deliver(going.queue, going.event);
    }
}

// How long the wait for host events may be: no longer than the first held
// key waits for its answer (at once when it is yet to be handed over).
int HeldTimeout(int timeoutMs) {
    if (held.empty()) return timeoutMs;
    const int left = held.front().serial ? std::max(0, int(LONG(held.front().due - Now()))) : 0;
    return timeoutMs < 0 ? left : std::min(timeoutMs, left);
}

void Translate(Queue* q, const host::Event& e) {
    if (!Hold(q, e)) Deliver(q, e);
}

}  // namespace

const PreeditText& Preedit() { return preedit; }

// Keys are queued for their frame and go to the focus window of the moment
// they are taken, so a key that moves the focus sends the keys after it,
// already queued, to the new focus.  A release goes where its press went:
// the Enter that chose a menu item is not released into the window the
// menu gave the focus back to.
HWND KeyTarget(HWND hwndFrame, MPARAM mp1, MPARAM mp2) {
    struct Pressed {
        ULONG key;  // mp2 of the press: character and virtual key
        HWND hwnd;  // where the press went
    };
    static std::vector<Pressed> pressed;
    const USHORT flags = SHORT1FROMMP(mp1);
    const ULONG key = LONGFROMMP(mp2);
    Window* top = Find(hwndFrame);
    HWND f = WinQueryFocus(HWND_DESKTOP);
    Window* fw = Find(f);
    HWND target = fw && top && FrameOfWindow(fw) == top ? f : hwndFrame;
    if (!(flags & KC_SCANCODE)) return target;  // typed text: no press, no release
    auto it = std::find_if(pressed.begin(), pressed.end(), [&](const Pressed& p) { return p.key == key; });
    if (!(flags & KC_KEYUP)) {
        if (it != pressed.end()) it->hwnd = target;
        else pressed.push_back(Pressed{key, target});
        return target;
    }
    if (it == pressed.end()) return target;
    HWND hwndPressed = it->hwnd;
    pressed.erase(it);
    return Find(hwndPressed) ? hwndPressed : 0;
}

bool PumpHostEvents(Queue* q, int timeoutMs) {
    host::Event e;
    bool any = false;
    a11y::AnswerQueries();
    const std::size_t inputBefore = q->input.size();
    ReleaseHeldInput();
    if (timeoutMs != 0) {
        if (Host().Wait(e, HeldTimeout(timeoutMs))) {
            Translate(q, e);
            any = true;
        } else if (held.empty() && q->input.size() == inputBefore) {
            return false;
        }
    }
    while (Host().Poll(e)) {
        Translate(q, e);
        any = true;
    }
    TakePortalLook();
    a11y::AnswerQueries();
    ReleaseHeldInput();
    return any || q->input.size() != inputBefore;
}

}  // namespace pm
