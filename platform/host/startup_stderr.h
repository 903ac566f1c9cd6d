// The standard error the process was started with.  A program may put pipes
// of its own onto 0-2 early in main; what must still reach the user once its
// windows are gone (a lost display) is written here instead.
#pragma once

namespace host {

// Writes line and a line feed whole, or nothing when the process was started
// with standard error closed; in one write, so that lines of other processes
// on the same terminal do not cut in.  Async-signal-safe.
void WriteStartupStderr(const char* line);

}  // namespace host
