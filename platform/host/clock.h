// The platform's clock: milliseconds since it was first read, monotonic.
// Timers, frame pacing and the caret's blink all run on it.  The headless
// host can stop it and move it on by hand, so tests see seconds pass at once.
#pragma once

namespace host {

unsigned long ClockMs();  // any thread

// For the headless host: from StopClock on the clock moves only when
// advanced; RunClock lets it run again from where it stands.
void StopClock();
void RunClock();
bool ClockStopped();
void AdvanceClock(unsigned long ms);

}  // namespace host
