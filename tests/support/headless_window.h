// What the suites that drive windows on the headless host share: the
// window system started once, pumping until a condition holds, and a shown
// frame with a client of the test's own class.
#pragma once

#include <functional>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"

namespace test {

// Starts the window system on the headless host with a queue for the
// calling thread; once per process.
void StartHeadless();

// Dispatches what is waiting now, painting included.
void Pump();
// Dispatches until done() holds; false when it still does not after a
// generous timeout (milliseconds).  Never waits longer than it must.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// The platform's clock stopped while it lives: time passes only through
// host::headless::AdvanceClock (and waits, which end at once).
struct StoppedClock {
    StoppedClock() { host::headless::StopClock(); }
    ~StoppedClock() { host::headless::RunClock(); }
    StoppedClock(const StoppedClock&) = delete;
    StoppedClock& operator=(const StoppedClock&) = delete;
};

// A top-level frame (title bar only) at (x, y) with a client window of a
// registered class filling it, hidden until the caller has put its own
// windows in and shows it.
struct HeadlessFrame {
    HWND frame = 0;
    HWND client = 0;
    host::WindowId HostWindow() const;          // its window on the headless host
    host::headless::WindowState State() const;  // what the host shows of it
};
HeadlessFrame MakeFrame(PCSZ clientClass, PCSZ title, LONG x, LONG y, LONG cx, LONG cy);

}  // namespace test
