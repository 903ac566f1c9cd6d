// How far the reads of each low handle have come.  The reading thread pays
// a few atomic stores a call; a thread waiting for it sleeps on a condition
// the reader signals only while someone waits.
#include "platform/dos/read_progress.h"

#include <sys/ioctl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

enum class Reader { Between, Taking, Waiting };

// The low handle numbers, where a program's pipes are.
constexpr int kTrackedHandles = 256;
struct TrackedReads {
    std::atomic<unsigned long long> moves{0};     // changes of what is below: 0, nothing has read the handle
    std::atomic<Reader> reader{Reader::Between};  // where the reading call is
    std::atomic<unsigned long long> returned{0};  // bytes returned, all calls told
    std::atomic<bool> ended{false};               // the last call returned met the end of the data or an error
};
TrackedReads trackedReads[kTrackedHandles];

// Never destroyed: a thread may still wait on them while the process exits
// (a reader that went with its window never comes back).
std::mutex& waitLock = *new std::mutex;  // taken by waiters, and by readers only to signal them
std::condition_variable& progress = *new std::condition_variable;  // a reading call on some tracked handle moved
std::atomic<int> waiters{0};  // threads waiting: the readers signal only when there are any

TrackedReads* Tracked(int fd) { return fd >= 0 && fd < kTrackedHandles ? &trackedReads[fd] : nullptr; }

void Moved(TrackedReads& reads, Reader now) {
    reads.reader.store(now);
    reads.moves.fetch_add(1);
    if (waiters.load() == 0) return;
    std::lock_guard hold(waitLock);
    progress.notify_all();
}

int BytesHeld(int fd) {
    int cb = 0;
    return ioctl(fd, FIONREAD, &cb) == 0 ? cb : 0;
}

}  // namespace

void dos::ReadBegins(int fd) {
    if (TrackedReads* reads = Tracked(fd)) {
        reads->ended.store(false);
        Moved(*reads, Reader::Taking);
    }
}

void dos::ReadWaits(int fd) {
    if (TrackedReads* reads = Tracked(fd)) Moved(*reads, Reader::Waiting);
}

void dos::ReadWaited(int fd) {
    if (TrackedReads* reads = Tracked(fd)) Moved(*reads, Reader::Taking);
}

void dos::ReadReturns(int fd, unsigned long long cb, bool ended) {
    if (TrackedReads* reads = Tracked(fd)) {
        reads->returned.fetch_add(cb);
        reads->ended.store(ended);
        Moved(*reads, Reader::Between);
    }
}

void dos::ReadsBeginAnew(int fd) {
    TrackedReads* reads = Tracked(fd);
    if (!reads || reads->moves.load() == 0) return;
    reads->returned.store(0);
    reads->ended.store(false);
    reads->reader.store(Reader::Between);
    reads->moves.store(0);
    if (waiters.load() == 0) return;
    std::lock_guard hold(waitLock);
    progress.notify_all();
}

void dos::AwaitReaderTookWhatIsHeld(int fd) {
    TrackedReads* reads = Tracked(fd);
    if (!reads) return;
    std::unique_lock hold(waitLock);
    waiters.fetch_add(1);  // before looking: a reader that moves after the look signals
    // What the pipe holds, in a look no move of the reader came in the
    // middle of, and while the reader takes no bytes the pipe no longer
    // counts and it has not returned yet.
    unsigned long long target = 0;
    for (;;) {
        const unsigned long long moves = reads->moves.load();
        if (moves == 0) break;  // nothing reads it
        const Reader where = reads->reader.load();
        const unsigned long long returned = reads->returned.load();
        const int cbHeld = BytesHeld(fd);
        if (reads->moves.load() != moves) continue;
        if (where == Reader::Taking || (where == Reader::Waiting && cbHeld > 0)) {
            progress.wait(hold, [&] { return reads->moves.load() != moves; });
            continue;
        }
        target = returned + static_cast<unsigned long long>(cbHeld);
        progress.wait(hold, [&] {
            if (reads->moves.load() == 0) return true;                              // another file now
            if (reads->returned.load() < target) return false;                      // not taken yet
            return reads->reader.load() == Reader::Waiting || reads->ended.load();  // back for more, or done
        });
        break;
    }
    waiters.fetch_sub(1);
}
