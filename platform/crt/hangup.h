// Hang-up of the commands that the command processor's `start` put into
// sessions of their own.  Such a command no longer hears from the terminal
// the program was launched from, so the program that started it hangs it up
// when it ends, as a closing terminal window would.
#pragma once

#include <sys/types.h>

namespace crt {

// Remembers a process group reported by the command processor.
void RememberStartedGroup(pid_t processGroup);

// Sends SIGHUP, then SIGCONT (so a stopped group sees it), to every
// remembered group, and forgets them.  Registered with atexit(), so they are
// hung up when the program ends.
void HangUpStartedCommands();

}  // namespace crt
