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
#define ERROR_INVALID_PROCID 8
#define ERROR_PATH_NOT_FOUND 9  // no such directory, or it cannot be read
#define ERROR_NO_MORE_FILES 10  // a search has found all there is
#define ERROR_ACCESS_DENIED 11  // no permission, or a file system that may not be written
#define ERROR_DISK_FULL 12      // no room left on the file system (or the user's quota)
#define ERROR_FILE_EXISTS 13    // a file to be made new is there already

typedef ULONG PID;
typedef PID* PPID;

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
    ULONG tib_ordinal;      // thread ordinal, 1 for the main thread
    PVOID tib_pstack;       // unused, null
    PVOID tib_pstacklimit;  // unused, null
};
typedef TIB* PTIB;

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);
// The full path of the program's file (module 0, the only one), zero-
// terminated; ERROR_MORE_DATA when it does not fit cbName bytes.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName);

// An unnamed pipe of (at least) cb bytes.  Its handles are not passed on
// when a program is started; handles 0, 1 and 2 are.  Its handle numbers
// are above 2 even when a standard handle is closed.
APIRET DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb);
// Makes *phfNew refer to what hf refers to.  *phfNew of 0, 1 or 2 names that
// standard handle; 0xFFFFFFFF asks for a fresh handle number.
APIRET DosDupHandle(HFILE hf, PHFILE phfNew);
APIRET DosClose(HFILE hf);
// Closes what a handle refers to while keeping its number taken (by the
// null device), so that a standard handle's number is not given to the
// next file opened.
APIRET DosCloseKeepingNumber(HFILE hf);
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

// Signals to a process group: every process in the group that pid leads.
#define XCPT_SIGNAL_INTR 1  // what Ctrl+C at a terminal sends (SIGINT)
APIRET DosSendSignalException(PID pid, ULONG exception);
// Ends processes at once (SIGKILL).  DKP_PROCESSTREE: the process group pid
// leads; DKP_PROCESS: that process alone.
#define DKP_PROCESSTREE 0
#define DKP_PROCESS 1
APIRET DosKillProcess(ULONG action, PID pid);
// A signal's short name ("SIGKILL"), zero-terminated in at most cbName bytes.
APIRET DosQuerySignalName(ULONG ulSignal, PCHAR pchName, ULONG cbName);

// The started command: the first program the command processor launched
// without waiting (its start) in the last system() call; it leads a process
// group of its own.  *ppid is 0 when there is none, or it has been seen to end.
APIRET DosQueryStartedPid(PPID ppid);
// What the started command left behind: the processes below this one that
// still run (those it adopted as the child subreaper among them), but for
// the platform's own.  *pcProcesses is their number.
APIRET DosQueryDescendants(PULONG pcProcesses);
// Signals them all, each process and each of their process groups (but
// this process's own): DSD_INTERRUPT what Ctrl+C at a terminal sends
// (SIGINT), DSD_KILL SIGKILL.  ERROR_INVALID_PROCID when there were none.
#define DSD_INTERRUPT 0
#define DSD_KILL 1
APIRET DosSignalDescendants(ULONG ulAction);
// From this call on the process collects every child that ends, and adopts
// (as the child subreaper) what its descendants leave behind, collecting
// that too; nothing else may wait for children then.  When the started
// command ends, msgNotify is posted to hwndNotify with mp1 its pid and mp2
// MPFROM2SHORT(TC_ code, exit status or signal number).  The post comes once
// the reader of hfOutput (a pipe the command writes to) has taken what the
// pipe held at the end and come back for more, so that what the command
// wrote and the reader posts to the same window comes first.  While
// system() waits for its command processor on the calling thread, that
// thread's messages are served (a WM_QUIT gives the wait up: the processor
// is hung up and system() returns -1).
#define TC_EXIT 0    // ended with an exit status
#define TC_SIGNAL 1  // killed by a signal
APIRET DosWatchChildren(HWND hwndNotify, ULONG msgNotify, HFILE hfOutput);

// Searching a directory.  pszFileSpec is a directory and a pattern for the
// names in it ("dir/*", "dir/ab?"), matched as a shell matches them; each
// call gives one entry in *pfindbuf.  "." and ".." are never found; names
// that begin with "." only with FILE_HIDDEN, directories only with
// FILE_DIRECTORY (a link to one counts as one).  A search may block as long
// as the file system does (a hung network mount): search from a thread the
// window does not wait for.
typedef ULONG HDIR;
typedef HDIR* PHDIR;
#define HDIR_CREATE (static_cast<HDIR>(-1))
#define FILE_NORMAL 0x0000
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004  // neither a file nor a directory: a device, a pipe or a socket
#define FILE_DIRECTORY 0x0010
#define FIL_STANDARD 1
#define CCHMAXPATHCOMP 256  // a name and its zero
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;        // 0: one entry per buffer
    ULONG attrFile;                // FILE_DIRECTORY, FILE_HIDDEN
    UCHAR cchName;                 // bytes of the name
    CHAR achName[CCHMAXPATHCOMP];  // the name as it is stored, zero-terminated
};
typedef FILEFINDBUF3* PFILEFINDBUF3;
// *phdir HDIR_CREATE: a new search handle.  *pcFileNames is set to 1, or 0
// with ERROR_NO_MORE_FILES when nothing matches.  ulInfoLevel FIL_STANDARD.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                    ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);

// The working directory of the program the user talks to in the process
// group pidGroup leads: of the group's processes whose standard input is
// the pipe hfInput writes to, the one started last (a shell's foreground
// command, or the shell itself, which follows its cd), else the group's
// newest process.  A full path, zero-terminated in cbDir bytes.
// ERROR_INVALID_PROCID when the group has no process left, or the one found
// ended before its directory was read.
APIRET DosQueryForegroundDir(PID pidGroup, HFILE hfInput, PCHAR pchDir, ULONG cbDir);

// Files by name.  DosOpen's open action (fsOpenFlags): what happens when
// the file exists (low nibble) and when it does not (high nibble); the mode
// (fsOpenMode) gives the access.  A file created is given the user's usual
// permissions (0666 less the umask).  The handle closes with DosClose.
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define FILE_EXISTED 1  // what *pulAction tells
#define FILE_CREATED 2
#define FILE_TRUNCATED 3
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
               ULONG fsOpenMode, PVOID peaop2);
// A file's kind and size (ulInfoLevel FIL_STANDARD).
struct FILESTATUS3 {
    ULONG cbFile;    // bytes
    ULONG attrFile;  // FILE_DIRECTORY, FILE_SYSTEM or FILE_NORMAL
};
typedef FILESTATUS3* PFILESTATUS3;
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
// Renames a file in one step; on this platform a file already at the new
// name is replaced (at no moment is neither there), so that a file written
// beside its final name and moved there is never seen half-written.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosDelete(PCSZ pszFile);
// What was written to the handle reaches the disk: a full disk shows here at the latest.
APIRET DosResetBuffer(HFILE hf);
// The process's working directory, a full path with its zero; *pcbPath in
// the buffer's size, out the bytes used.  ulDrive is ignored.
APIRET DosQueryCurrentDir(ULONG ulDrive, PCHAR pchPath, PULONG pcbPath);
