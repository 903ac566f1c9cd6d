/*
 * Stands in for a desktop in memory: windows are records in a map, and presenting a frame copies
 * its pixels into the record's own screen surface, where tests read them back. Calls from the
 * program change the records without queuing an event; events come in through Inject, wake-ups and
 * termination signals, and leave through Wait and Poll. One mutex guards the records, screen
 * settings, look and clipboard, while the inbox does its own synchronising and is used outside
 * that mutex. Open connects the termination signals to the inbox, and Close disconnects them
 * before emptying it.
 */
#include "platform/host/headless/headless_driver.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/host/clock.h"
#include "platform/host/termination_signals.h"

namespace host::headless {

namespace {
// Null while the driver is closed, which makes a late signal do nothing. It is atomic because the
// handler can interrupt a thread at any point.
std::atomic<EventInbox*> openInbox{nullptr};  // the inbox of the open driver, for the signal handler
// Must stay free of the driver's mutex: the interrupted thread may be holding it, and the handler
// would then wait for ever.
void OnTermination() noexcept {
    if (EventInbox* inbox = openInbox.load()) inbox->RequestTerminate();
}
}  // namespace

HeadlessDriver& Instance() {
    // Never destroyed: a signal handler may still reach it while the process exits.
    static HeadlessDriver* driver = new HeadlessDriver;
    return *driver;
}

// Takes no lock itself: the caller must already hold it, and locking here again would deadlock.
// The pointer is good only until the window is erased, so it is not kept after the lock is
// released.
HeadlessWindow* HeadlessDriver::Find(WindowId w) {
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : &found->second;
}

bool HeadlessDriver::Open() {
    {
        std::lock_guard<std::mutex> hold(lock);
        gpi::SetDpi(screenDpi);
    }
    // The inbox is published before the handler is installed, so that the first signal already
    // finds it.
    openInbox.store(&inbox);
    CatchTerminationSignals(OnTermination);
    return true;
}

void HeadlessDriver::Close() {
    // The order undoes Open: handlers go first, then the pointer, and only then is the inbox
    // emptied, so that no termination request arrives after Clear and greets the next Open. Screen
    // settings, look, clipboard and the id counter are left as they are.
    RestoreTerminationSignals();
    openInbox.store(nullptr);
    inbox.Clear();
    std::lock_guard<std::mutex> hold(lock);
    windows.clear();
}

int HeadlessDriver::ScreenWidth() const {
    std::lock_guard<std::mutex> hold(lock);
    return screenWidth;
}

int HeadlessDriver::ScreenHeight() const {
    std::lock_guard<std::mutex> hold(lock);
    return screenHeight;
}

int HeadlessDriver::Dpi() const {
    std::lock_guard<std::mutex> hold(lock);
    return screenDpi;
}

WindowId HeadlessDriver::CreateWindow(const Geometry& where, const std::string& title) {
    std::lock_guard<std::mutex> hold(lock);
    const WindowId id = nextId++;
    HeadlessWindow& window = windows[id];
    window.state.exists = true;
    window.state.title = title;
    // Only place and size are taken from the caller; a new window starts neither minimized nor
    // maximized, whatever the flags in where say.
    window.state.geometry = Geometry{where.x, where.y, where.cx, where.cy, false, false};
    window.normal = window.state.geometry;
    return id;
}

WindowId HeadlessDriver::CreatePopup(WindowId parent, const Geometry& where) {
    std::lock_guard<std::mutex> hold(lock);
    // No record is made for an unknown parent, and 0 tells the caller so.
    if (!Find(parent)) return 0;
    const WindowId id = nextId++;
    HeadlessWindow& window = windows[id];
    window.state.exists = true;
    window.state.popupOf = parent;
    window.state.geometry = Geometry{where.x, where.y, where.cx, where.cy, false, false};
    window.normal = window.state.geometry;
    return id;
}

// The whole screen, as seen from the parent's bottom-left corner.
RECTL HeadlessDriver::PopupArea(WindowId parent) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(parent);
    if (!window) return Driver::PopupArea(parent);
    const Geometry& g = window->state.geometry;
    // With the parent at (100, 50) on a 1920x1080 screen this gives -100, -50, 1820, 1030: the
    // screen's edges measured from the parent's corner.
    return RECTL{-g.x, -g.y, screenWidth - g.x, screenHeight - g.y};
}

Look HeadlessDriver::DesktopLook() {
    std::lock_guard<std::mutex> hold(lock);
    return look;
}

bool HeadlessDriver::FollowsDesktopPortal() {
    std::lock_guard<std::mutex> hold(lock);
    return followPortal;
}

void HeadlessDriver::FollowDesktopPortal(bool follow) {
    std::lock_guard<std::mutex> hold(lock);
    followPortal = follow;
}

void HeadlessDriver::SetLook(const Look& newLook) {
    std::lock_guard<std::mutex> hold(lock);
    look = newLook;
}

void HeadlessDriver::DestroyWindow(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    windows.erase(w);
    // Its pop-ups go with it, as a desktop's do.
    std::erase_if(windows, [w](const auto& entry) { return entry.second.state.popupOf == w; });
}

void HeadlessDriver::SetTitle(WindowId w, const std::string& title) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.title = title;
}

void HeadlessDriver::SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) {
        window->state.iconWidth = cx;
        window->state.iconHeight = cy;
        window->state.icon = argb;
    }
}

void HeadlessDriver::SetGeometry(WindowId w, const Geometry& where) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) {
        // Placing a window also ends its minimized or maximized state, since both flags are reset
        // with the new place.
        window->state.geometry = Geometry{where.x, where.y, where.cx, where.cy, false, false};
        window->normal = window->state.geometry;
    }
}

Geometry HeadlessDriver::QueryGeometry(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(w);
    return window ? window->state.geometry : Geometry{};
}

void HeadlessDriver::Show(WindowId w, bool show, bool) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.visible = show;
}

void HeadlessDriver::SetMinimized(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    // Like a window manager: the place and the maximized state stay for the restore.
    if (HeadlessWindow* window = Find(w)) window->state.geometry.minimized = true;
}

void HeadlessDriver::SetMaximized(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(w);
    if (!window) return;
    Geometry& geometry = window->state.geometry;
    // The condition keeps a second call from saving the full-screen geometry as the normal one.
    if (!geometry.maximized && !geometry.minimized) window->normal = geometry;
    // A window manager gives a maximized window the whole screen.
    geometry = Geometry{0, 0, screenWidth, screenHeight, false, true};
}

// A window's whole framebuffer at a new size loses what was shown, as an X
// window does by default; a patch lands on what the window shows at its
// place, and one for a window shown at another height (or not yet) is lost.
void HeadlessDriver::Present(WindowId w, const Frame& frame) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(w);
    if (!window) return;
    // An idle frame carries no pixels to copy: it is counted apart from the presents and leaves
    // the screen untouched.
    if (frame.Idle()) {
        ++window->state.idles;
        return;
    }
    ++window->state.presents;
    const gpi::Surface& pixels = *frame.pixels;
    gpi::Surface& screen = window->state.screen;
    // Only a whole frame may change the screen's size. Resize can keep old pixel values, which
    // would show up shifted at the new width, so the surface is cleared before the damage is
    // copied in.
    if (frame.Whole() && (screen.Width() != pixels.Width() || screen.Height() != pixels.Height())) {
        screen.Resize(pixels.Width(), pixels.Height());
        screen.Fill(0);
    }
    // Rows count from the bottom, so a patch drawn for another window height would land at the
    // wrong distance from the top. It is dropped, though already counted as a present.
    if (screen.Height() != frame.cy) return;
    for (const RECTL& r : frame.damage) {
        // Damage is in window coordinates, and the patch's pixels start at (frame.x, frame.y).
        // Each rectangle is cut to the patch and to the screen, with right and top exclusive.
        // Damage from 90 to 130, a patch at x 100 that is 50 wide and a screen 120 wide leave 100
        // to 120, read from the patch's columns 0 to 20.
        const int left = std::max({int(r.xLeft), frame.x, 0});
        const int right = std::min({int(r.xRight), frame.x + pixels.Width(), screen.Width()});
        const int bottom = std::max({int(r.yBottom), frame.y, 0});
        const int top = std::min({int(r.yTop), frame.y + pixels.Height(), frame.cy});
        if (left >= right || bottom >= top) continue;
        for (int row = bottom; row < top; ++row)
            std::copy(pixels.Row(row - frame.y) + (left - frame.x), pixels.Row(row - frame.y) + (right - frame.x),
                      screen.Row(row) + left);
        // Overlapping damage rectangles count their shared pixels once for each, as each copy is
        // made.
        window->state.presentedPixels += (long long)(right - left) * (top - bottom);
    }
}

// Moves the pixels shown, as a desktop host's server does: what the program
// draws afterwards must make up the rest.
bool HeadlessDriver::CopyArea(WindowId w, const gpi::Surface& surface, const RECTL& rect, int dx, int dy) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(w);
    if (!window) return false;
    gpi::Surface& screen = window->state.screen;
    // The program's surface serves only for this size check; the pixels moved are those already on
    // the screen. On false nothing has moved and no copy is counted.
    if (screen.Width() != surface.Width() || screen.Height() != surface.Height()) return false;
    gpi::PS ps;
    ps.surface = &screen;
    ps.clip = rect;
    gpi::ScrollRect(ps, rect, dx, dy);
    ++window->state.copies;
    return true;
}

void HeadlessDriver::OnNextWait(std::function<void()> then) {
    // There is one slot: a second call before the next wait replaces the first function.
    std::lock_guard<std::mutex> hold(lock);
    onNextWait = std::move(then);
}

bool HeadlessDriver::Wait(Event& event, int timeoutMs) {
    std::function<void()> then;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Swapping empties the slot, so the function runs once. It is called after the lock is
        // released, which lets it use Inject, OnNextWait or other locking methods of the driver.
        then.swap(onNextWait);
    }
    if (then) then();
    // On a stopped clock a wait that nothing ends takes no time: the clock
    // jumps to its end.  A wait without end still waits for an event.
    if (ClockStopped() && timeoutMs > 0) {
        // Events already queued, including one the function above injected, win over the passing
        // of time. With the clock stopped at 1000 and a timeout of 250, a queued event is returned
        // at 1000; with none, the clock goes to 1250 and the result is false.
        if (inbox.Take(event, 0)) return true;
        AdvanceClock(static_cast<unsigned long>(timeoutMs));
        return false;
    }
    return inbox.Take(event, timeoutMs);
}

// Unlike Wait, this neither runs the OnNextWait function nor moves a stopped clock.
bool HeadlessDriver::Poll(Event& event) { return inbox.Take(event, 0); }

void HeadlessDriver::WakeUp() { inbox.RequestWake(); }

void HeadlessDriver::SetClipboardText(const std::string& text, bool primary) {
    std::lock_guard<std::mutex> hold(lock);
    (primary ? primarySelection : clipboard) = text;
}

Paste HeadlessDriver::ReadClipboard(bool primary) {
    std::lock_guard<std::mutex> hold(lock);
    Paste paste;
    const std::string& stored = primary ? primarySelection : clipboard;
    // The exchange clears the flag, so one read is cut short, whichever selection it asks for, and
    // this fault wins over TooLarge. The stored text stays intact for later reads.
    if (std::exchange(cutNextPaste, false)) paste.fault = Paste::CutShort;
    else if (stored.size() > kLargestPaste) paste.fault = Paste::TooLarge;
    else paste.text = stored;
    return paste;
}

// Gives the text as stored, past the size limit and without using up a pending short paste.
std::string HeadlessDriver::StoredClipboard(bool primary) {
    std::lock_guard<std::mutex> hold(lock);
    return primary ? primarySelection : clipboard;
}

void HeadlessDriver::CutNextPasteShort() {
    std::lock_guard<std::mutex> hold(lock);
    cutNextPaste = true;
}

void HeadlessDriver::Beep() {
    std::lock_guard<std::mutex> hold(lock);
    ++beeps;
}

void HeadlessDriver::SetTextInput(WindowId w, bool on) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.textInput = on;
}

void HeadlessDriver::SetUrgent(WindowId w, bool urgent) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.urgent = urgent;
}

std::uint32_t HeadlessDriver::DesktopId(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    return Find(w) ? std::uint32_t(w) : 0;
}

void HeadlessDriver::SetTransientFor(WindowId w, std::uint32_t owner) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.transientFor = owner;
}

std::string HeadlessDriver::DesktopHandle(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    // Window 7 gets "headless:7"; an unknown window gets an empty string.
    return Find(w) ? "headless:" + std::to_string(w) : std::string();
}

void HeadlessDriver::SetTransientForHandle(WindowId w, const std::string& handle) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.transientHandle = handle;
}

void HeadlessDriver::SetOwner(WindowId w, WindowId owner) {
    std::lock_guard<std::mutex> hold(lock);
    if (HeadlessWindow* window = Find(w)) window->state.owner = owner;
}

// The dpi reaches the drawing layer only when Open runs, so a later change shows in Dpi() alone.
// Windows already maximized keep the size they were given.
void HeadlessDriver::SetScreen(int cx, int cy, int dpi) {
    std::lock_guard<std::mutex> hold(lock);
    screenWidth = cx;
    screenHeight = cy;
    screenDpi = dpi;
}

void HeadlessDriver::Inject(const Event& event) {
    {
        // The host knows of a move, resize or state change before the program hears of it.
        std::lock_guard<std::mutex> hold(lock);
        // An event for no known window changes no record but is still queued below.
        if (HeadlessWindow* window = Find(event.window)) {
            Geometry& geometry = window->state.geometry;
            if (event.kind == Event::Moved) geometry.x = event.x, geometry.y = event.y;
            if (event.kind == Event::Resized) geometry.cx = event.cx, geometry.cy = event.cy;
            if (event.kind == Event::FocusGained) window->state.urgent = false;  // as a desktop's host does
            if (event.kind == Event::StateChanged) {
                geometry.minimized = event.minimized;
                geometry.maximized = event.maximized;
            }
        }
    }
    // Pushed after the record is updated and the lock released, so a program that takes the event
    // and calls QueryGeometry sees the new values.
    inbox.Push(event);
}

// Hands out a copy, pixels included, so a test can examine it while the program goes on drawing;
// later changes need another call.
WindowState HeadlessDriver::State(WindowId w) {
    std::lock_guard<std::mutex> hold(lock);
    HeadlessWindow* window = Find(w);
    return window ? window->state : WindowState{};
}

// Pop-ups are listed along with ordinary windows; popupOf in their state tells them apart.
std::vector<WindowId> HeadlessDriver::Windows() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<WindowId> ids;
    for (const auto& entry : windows) ids.push_back(entry.first);
    return ids;
}

int HeadlessDriver::Beeps() {
    std::lock_guard<std::mutex> hold(lock);
    return beeps;
}

}  // namespace host::headless
