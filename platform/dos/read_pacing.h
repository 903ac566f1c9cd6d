// Output that comes faster than the screen shows it need not be read line by
// line: each read wakes the reading thread, and the lines only show at the
// next frame anyway.  The window system tells the reads when that is.
#pragma once

#include <chrono>

namespace dos {

// When what is read now would next be shown; a time already past when no
// frame is under way (what comes is shown at once).
using ReadPacer = std::chrono::steady_clock::time_point (*)();

// Reads of a pipe that keep returning a few bytes more often than once a
// frame then wait for that time first, and take what came meanwhile in one.
void SetReadPacer(ReadPacer pacer);

}  // namespace dos
