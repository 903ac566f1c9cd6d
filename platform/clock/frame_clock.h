// When the next frame is due, and the few short waits that keep to frames:
// the one place the platform's pacing is decided, on the platform's clock
// (clock.h).  The window manager's queue paints at most once a frame and
// says here when it has shown one; reads of a pipe whose output trickles in
// ask here when to take what came; the hosts and the queue look at input
// and at streams of posts no longer than the waits below.
#pragma once

namespace timing {

// A frame, about 60 a second: painting waits no longer than this under a
// flood, and output that comes faster than this is shown once a frame.
constexpr unsigned long kFrameMs = 16;
constexpr unsigned long long kFrameUs = kFrameMs * 1000;

// While messages stream, the host's input is looked at this often: a key
// waits no longer for its turn, and a look (a system call) costs about a
// microsecond, more than a message.
constexpr unsigned long long kInputLookUs = 200;

// Posts from another thread this close together are a stream (a flood of
// output): the queue's owner looks for the next one that long without
// sleeping, which spares the poster a wake-up that costs it more than the
// post itself.
constexpr unsigned long long kStreamGapUs = 100;

// A read that emptied a full pipe looks this long for more without
// sleeping: the writer, woken by the room the read made, refills the pipe
// sooner than the reader could go to sleep and be woken in turn.
constexpr unsigned long long kRefillLookUs = 50;

// The window manager has shown a frame (any thread; now).
void FrameShown();

// Until when a read made now of output that trickles in faster than frames
// waits, so that it takes what the next frame shows all at once; a time not
// after now when no frame is under way (none shown yet, or the last one long
// ago): the read takes what comes at once.
unsigned long long ReadsWaitUntilUs();

}  // namespace timing
