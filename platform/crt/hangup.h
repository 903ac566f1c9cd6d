// Hang-up of the commands that the command processor's `start` put into
// sessions of their own.  Such a command no longer hears from the terminal
// the program was launched from, so the program that started it hangs it up
// when it ends, as a closing terminal window would.
#pragma once

#include <sys/types.h>

// Remembers a process group reported by the command processor.
void crt_remember_started_group(pid_t process_group);

// Sends SIGHUP, then SIGCONT (so a stopped group sees it), to every
// remembered group, and forgets them.  Registered with atexit(), so they are
// hung up when the program ends.
void crt_hang_up_started_commands();
