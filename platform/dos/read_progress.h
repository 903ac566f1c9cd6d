// Whether the reader of a pipe has taken what the pipe held, for a thread
// that must know before it tells what came after (the started command's
// end, after its last output).
#pragma once

namespace dos {

// Blocks until the reader of pipe fd has returned what the pipe holds now
// and come back to wait for more, by which time it has passed on what it
// got; or until it has met the end of the data or an error.  At once when
// nothing reads the handle, or it is one of the few hundred handles not
// kept track of.  No time limit and no polling: a reader held up for
// however long (a window that takes its time to take the output) is waited
// for.
void AwaitReaderTookWhatIsHeld(int fd);

// DosRead tells these of each call on fd: its start (it may take bytes from
// then on), its wait for bytes to come (it takes none meanwhile), the end
// of that wait, and its return with the bytes it returned (ended: it met
// the end of the data or an error).
void ReadBegins(int fd);
void ReadWaits(int fd);
void ReadWaited(int fd);
void ReadReturns(int fd, unsigned long long cb, bool ended);

// Fd now names another file (a pipe made, a file opened, a handle copied
// onto it): what was read through the number before counts no more, and a
// thread waiting on the old file's reader waits no longer.
void ReadsBeginAnew(int fd);

}  // namespace dos
