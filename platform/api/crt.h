// The run-time library's services beyond the standard C library.
#pragma once

#include <cstdlib>
#include <cstring>

// Runs "/c " and the command through the command processor and waits for
// it.  The command processor is COMSPEC when that names an existing file
// that is not a directory, else cmd.exe in the current directory, else
// cmd.exe along PATH.  Returns its exit status, or -1 when none was found
// or it could not start.  (This definition replaces the C library's.)
// NOLINTNEXTLINE(readability-redundant-declaration): this one replaces the C library's
extern "C" int system(const char* command);

// Starts a detached thread running start(arg) with (at least) the given
// stack size.  stack_bottom is ignored.  Returns the thread's id, -1 on
// failure.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the run-time library's own name
int _beginthread(void (*start)(void*), void* stack_bottom, unsigned stack_size, void* arg);
