// The console window's real procedures on the headless host, for the fuzz
// targets that open it: a scratch profile, the two pipes, the window system
// and the client class, set up once per process.
#pragma once

#include "window/console.h"

namespace fuzz {

// Sets everything up on the first call; later calls do nothing.
void SetUpConsoleOnce();
// Dispatches what is waiting now.
void Pump();
// The threads the process has now.
int ThreadCount();
// Waits until the window's output reader is gone, not only done reading:
// the next input's window starts a reader of its own on the same buffer.
void EndOutputReader(int threadsBefore);

}  // namespace fuzz
