// How far the reads of a handle have come, for a thread that must know
// whether a reader has taken what a pipe held and come back for more.
#pragma once

namespace dos {

struct ReadProgress {
    unsigned long long started = 0;    // DosRead calls begun on the handle
    unsigned long long completed = 0;  // of those, returned to their caller
    unsigned long long returned = 0;   // bytes they returned
};

// All zero for a handle past the few hundred that are kept track of.
ReadProgress QueryReadProgress(int fd);

}  // namespace dos
