// The headless host's extras for tests, on the process's headless driver.
#include "platform/host/headless/headless.h"

#include "platform/host/clock.h"
#include "platform/host/headless/headless_driver.h"

namespace host::headless {

void SetScreen(int cx, int cy, int dpi) { Instance().SetScreen(cx, cy, dpi); }
// An event for a known window also updates what State reports, before the program takes it.
void Inject(const Event& event) { Instance().Inject(event); }
WindowState State(WindowId w) { return Instance().State(w); }
std::vector<WindowId> Windows() { return Instance().Windows(); }
std::string Clipboard(bool primary) { return Instance().StoredClipboard(primary); }
void CutNextPasteShort() { Instance().CutNextPasteShort(); }
int Beeps() { return Instance().Beeps(); }
// The look is stored before the event is queued, so a program that answers LookChanged by asking
// for the look gets the new one.
void SetLook(const Look& look) {
    Instance().SetLook(look);
    Event changed;
    changed.kind = Event::LookChanged;
    Instance().Inject(changed);
}
void FollowDesktopPortal(bool follow) { Instance().FollowDesktopPortal(follow); }
// These three act on the clock of the whole process, not on the driver, so a stopped clock stays
// stopped until RunClock.
void StopClock() { host::StopClock(); }
void RunClock() { host::RunClock(); }
void AdvanceClock(unsigned long ms) { host::AdvanceClock(ms); }
void OnNextWait(std::function<void()> then) { Instance().OnNextWait(std::move(then)); }

}  // namespace host::headless
