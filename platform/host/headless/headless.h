// The headless host's extras for tests: feeding events in and reading
// windows back.  Usable only while host::Current() is the headless driver
// (PM_HOST=headless, set before first use).
#pragma once

#include <functional>

#include "platform/host/host.h"

namespace host::headless {

// Screen size and dpi the headless host reports (before Open); default 1920x1080, 96.
void SetScreen(int cx, int cy, int dpi);
// Queues an event as if the host had delivered it.  Safe from any thread.
void Inject(const Event& event);
// What the host knows of a window.
struct WindowState {
    bool exists = false;
    bool visible = false;
    std::string title;
    Geometry geometry;
    int iconWidth = 0, iconHeight = 0;
    std::vector<std::uint32_t> icon;  // as given to SetIcon
    gpi::Surface screen;              // the pixels presented so far
    int presents = 0;                 // how many frames with pixels were presented
    int idles = 0;                    // how many frames without: the program went idle
    long long presentedPixels = 0;    // pixels those calls put on the screen, all told
    int copies = 0;                   // how many CopyArea calls moved pixels on the screen
    bool urgent = false;              // asks for attention (SetUrgent, cleared by a FocusGained)
    WindowId popupOf = 0;             // a pop-up's parent (geometry then in its coordinates), 0 for a window
    std::uint32_t transientFor = 0;   // the desktop id SetTransientFor gave, 0 none
    std::string transientHandle;      // the handle SetTransientForHandle gave, "" none
    WindowId owner = 0;               // the window SetOwner keeps it above, 0 none
    bool textInput = false;           // SetTextInput: keys pressed in it are to type text
};
WindowState State(WindowId w);
std::vector<WindowId> Windows();  // existing windows, in creation order
// Clipboard contents as last set (by the program or by Inject... see SetClipboardText).
std::string Clipboard(bool primary);
// The next paste comes back cut short, as from an owner that stopped
// sending.  (A text set larger than kLargestPaste is refused as too large.)
void CutNextPasteShort();
int Beeps();
// The desktop's look the host reports from now on; a LookChanged event follows.
void SetLook(const Look& look);
// Whether the next WinInitialize follows the desktop portal's colour scheme
// on the session bus, as the desktop hosts do; off by default.
void FollowDesktopPortal(bool follow);
// Stops the platform's clock (see clock.h): from then on time passes only
// through AdvanceClock or a wait with a timeout, which ends at once, until
// RunClock.
void StopClock();
void RunClock();
void AdvanceClock(unsigned long ms);
// Runs `then` once, on the thread that next waits for events with a timeout
// or none, as that wait begins: what it does (a post from another thread,
// an event) happens while the window sleeps, exactly, on a stopped clock too.
void OnNextWait(std::function<void()> then);

}  // namespace host::headless
