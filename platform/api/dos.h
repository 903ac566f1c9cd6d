// Control Program services: the process's command line, pipes and handles.
#pragma once

#include "platform/api/types.h"

#define NO_ERROR 0
#define ERROR_INVALID_HANDLE 1
#define ERROR_NOT_ENOUGH_MEMORY 2
#define ERROR_INVALID_PARAMETER 3
#define ERROR_INTERRUPT 4
#define ERROR_BROKEN_PIPE 5
#define ERROR_MORE_DATA 6
#define ERROR_NO_DATA 7  // a non-blocking operation would have to wait

// Process information block.  pib_pchcmd points to the command-line block:
// the program name, a zero byte, the arguments joined by single blanks, a
// zero byte.
struct PIB {
    ULONG pib_ulpid;     // process id
    ULONG pib_ulppid;    // parent's process id
    ULONG pib_hmte;      // module handle of the program (0)
    PCHAR pib_pchcmd;    // command-line block
    PCHAR pib_pchenv;    // environment block (unused here, may be null)
    ULONG pib_flstatus;  // status flags (0)
    ULONG pib_ultype;    // process type (3: window system program)
};
typedef PIB* PPIB;

// Thread information block.
struct TIB {
    ULONG tib_ordinal;   // thread ordinal, 1 for the main thread
    PVOID tib_pstack;    // unused, null
    PVOID tib_pstacklimit;  // unused, null
};
typedef TIB* PTIB;

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// An unnamed pipe of (at least) cb bytes.  Its handles are not passed on
// when a program is started; handles 0, 1 and 2 are.
APIRET DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb);
// Makes *phfNew refer to what hf refers to.  *phfNew of 0, 1 or 2 names that
// standard handle; 0xFFFFFFFF asks for a fresh handle number.
APIRET DosDupHandle(HFILE hf, PHFILE phfNew);
APIRET DosClose(HFILE hf);
// Blocks until at least one byte is there; an interrupted read is retried.
APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
// Writes all bytes, retrying partial and interrupted writes.  A pipe whose
// reader is gone gives ERROR_BROKEN_PIPE (never a signal).
APIRET DosWrite(HFILE hf, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosSleep(ULONG msec);

// Non-blocking mode of a pipe end, for a writer that must never wait.
#define NP_WAIT 0x0000
#define NP_NOWAIT 0x8000
APIRET DosSetNPHState(HFILE hf, ULONG state);
