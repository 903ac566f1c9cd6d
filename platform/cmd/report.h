// The report handle: the program that ran the processor (through system())
// names a pipe in CMDPROC_REPORT_FD, and the processor writes to it the
// process group of every command it starts, one decimal number a line, so
// that the program can hang those commands up when it ends.
#pragma once

#include <sys/types.h>

//
// The program may also name, in CMDPROC_WATCH_FD, the pipe of a process that
// hangs up the program's commands should the program be killed.  A group is
// written there first, as the raw bytes of one pid_t, straight from here:
// it is known there before the command gets far, even when the program dies
// before it has read the report.  The watcher waits for every holder of its
// pipe to let go before it acts, so a processor that waits lets go first.

// Takes the handles out of the environment and makes them close-on-exec, so
// neither commands nor nested processors see them.  Call first.
void TakeReportHandle();

void ReportStartedGroup(pid_t processGroup);
// Closes the watcher's pipe: call before waiting for anything.
void LetGoOfWatcher();
