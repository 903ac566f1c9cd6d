// The report handle: the program that ran the processor (through system())
// names a pipe in CMDPROC_REPORT_FD, and the processor writes to it the
// process group of every command it starts, one decimal number a line, so
// that the program can hang those commands up when it ends.
#pragma once

#include <sys/types.h>

// Takes the handle out of the environment and makes it close-on-exec, so
// neither commands nor nested processors see it.  Call first.
void TakeReportHandle();

void ReportStartedGroup(pid_t processGroup);
