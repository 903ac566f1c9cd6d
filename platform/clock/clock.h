// The platform's clock: time since it was first read, monotonic, in
// milliseconds or microseconds.  Timers, the caret's blink, frame pacing and
// every short wait of the platform run on it.  Tests can stop it and move it
// on by hand, so they see seconds pass at once and exactly.
#pragma once

namespace timing {

unsigned long ClockMs();       // any thread
unsigned long long ClockUs();  // any thread; the same clock, finer

// From StopClock on the clock moves only when advanced: by AdvanceClock, or
// by a wait that nothing else ends (SleepUntilUs, a host's wait with a
// timeout), which takes no time.  RunClock lets it run again from where it
// stands.
void StopClock();
void RunClock();
bool ClockStopped();
void AdvanceClock(unsigned long ms);

// Sleeps until the clock reads atUs.  On a stopped clock it returns at once,
// the clock moved on to atUs (never back).
void SleepUntilUs(unsigned long long atUs);

}  // namespace timing
