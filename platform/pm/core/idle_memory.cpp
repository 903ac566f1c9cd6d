// What an idle process gives back: the profile's connection, the
// allocator's free pages, and its hold on the pages of code and read-only
// data that start-up touched.  Those pages stay in the page cache, shared
// with whoever else maps the same files, and what runs again finds them
// there on its first touch; a page only this process used can now go when
// memory is short.
#include <cstdio>
#include <mutex>

#include <malloc.h>
#include <sys/mman.h>

#include "platform/pm/core/queue.h"
#include "platform/prf/idle_profile.h"

namespace pm {

namespace {

struct Mapping {
    unsigned long start = 0, end = 0;
    bool asInFile = false;  // a file's bytes as they are there: neither writable nor copied on a write
};

// Without a write permission and without a page copied on write (a
// library's relocations, made before its mapping became read-only), the
// next touch reads the same bytes from the file's pages.
void Drop(const Mapping& m) {
    if (m.asInFile && m.end > m.start) madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
}

}  // namespace

int GiveBackIdleMemory(ULONG now, bool released) {
    // Reading the mappings costs about a millisecond, and what runs next maps
    // its code again: output that pauses every second or so pays that once
    // every kCodeDropEveryMs, not at every pause.
    static std::mutex lock;       // every queue's thread comes here when it waits
    static bool dropped = false;  // once at all
    static bool waiting = false;  // framebuffers went since the last drop
    static ULONG lastDrop = 0;
    std::lock_guard hold(lock);
    if (released) {
        waiting = true;
        malloc_trim(0);  // to the system, not only to the allocator's free lists
    }
    if (!waiting) return -1;
    if (const LONG since = LONG(now - lastDrop); dropped && since < LONG(kCodeDropEveryMs))
        return int(LONG(kCodeDropEveryMs) - since);
    waiting = false;
    dropped = true;
    lastDrop = now;
    // The profile's code runs as it closes: before the mappings go.
    prf::CloseIdleProfile();
    DropUnchangedFileMappings();
    malloc_trim(0);
    return -1;
}

void DropUnchangedFileMappings() {
    if (FILE* maps = std::fopen("/proc/self/smaps", "re")) {
        char line[512];
        Mapping m;
        while (std::fgets(line, sizeof line, maps)) {
            unsigned long start = 0, end = 0, offset = 0, inode = 0, kb = 0;
            char perms[8] = {}, device[16] = {};
            if (std::sscanf(line, "%lx-%lx %7s %lx %15s %lu", &start, &end, perms, &offset, device, &inode) == 6) {
                Drop(m);
                m = Mapping{start, end, inode != 0 && perms[0] == 'r' && perms[1] == '-'};
            } else if (std::sscanf(line, "Anonymous: %lu", &kb) == 1 && kb > 0) {
                m.asInFile = false;
            }
        }
        Drop(m);
        std::fclose(maps);
    }
}

}  // namespace pm
