// Hooks into the profile for its own tests; nothing else includes this.
#pragma once

namespace prf {

// Closes the process's profile connection and forgets its path and any
// complaint made, so the next call opens the profile anew from the
// environment, as a new process would.
void ResetProfileForTests();

}  // namespace prf
