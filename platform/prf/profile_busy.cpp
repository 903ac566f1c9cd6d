#include "platform/prf/profile_busy.h"

#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/prf/profile_store.h"

namespace prf {
namespace {

using Clock = std::chrono::steady_clock;

// How long a lock may hold the file still before we stop waiting for it.
constexpr auto kStillLimit = std::chrono::seconds(3);
// However busy the others keep the file, one call waits no longer than this.
constexpr auto kCeiling = std::chrono::seconds(20);

// What tells that someone committed: each commit rewrites the database file.
struct FileMark {
    timespec modified{};
    off_t size = 0;
    bool operator==(const FileMark& other) const {
        return modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               size == other.size;
    }
};

FileMark MarkOf(const std::string& path) {
    struct stat status {};
    FileMark mark;
    if (stat(path.c_str(), &status) == 0) {
        mark.modified = status.st_mtim;
        mark.size = status.st_size;
    }
    return mark;
}

// What one connection remembers of its current wait.
struct Wait {
    Clock::time_point began;      // when the call began to wait
    Clock::time_point lastMoved;  // when the file was last seen to change (or began)
    FileMark seen;                // the file as last looked at
};

int OnBusy(void* context, int attempt) {
    auto& store = *static_cast<ProfileStore*>(context);
    if (store.lockedOut) return 0;
    static thread_local Wait wait;
    const Clock::time_point now = Clock::now();
    const FileMark mark = MarkOf(store.path);
    if (attempt == 0) {
        wait = Wait{now, now, mark};
    } else if (!(mark == wait.seen)) {
        wait.seen = mark;
        wait.lastMoved = now;
    }
    if (now - wait.lastMoved > kStillLimit || now - wait.began > kCeiling) return 0;
    // Short naps first: a writer holds the lock for milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 20 ? 1 : 10));
    return 1;
}

}  // namespace

void WaitForOthersLocks(sqlite3* db, ProfileStore& store) { sqlite3_busy_handler(db, OnBusy, &store); }

}  // namespace prf
