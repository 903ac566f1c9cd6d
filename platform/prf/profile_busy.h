// Waiting for the lock another program holds on the profile.
#pragma once

#include <sqlite3.h>

namespace prf {

struct ProfileStore;

// Makes the connection wait for others' locks the way the profile should:
// while the file keeps changing hands (writers taking turns), for as long as
// that goes on, up to a generous ceiling; under a lock that moves nothing for
// a few seconds (another program's long transaction), not longer than that.
// Once a wait has been given up, calls do not wait at all until one gets
// through (store.lockedOut).
void WaitForOthersLocks(sqlite3* db, ProfileStore& store);

}  // namespace prf
