// Letting go of the profile while the process is idle.
#pragma once

namespace prf {

// Closes the connection to the profile, if one is open, and with it what
// SQLite keeps for it (its pages, the schema, the prepared statements): an
// idle process holds none of that.  The next profile call connects again.
void CloseIdleProfile();

}  // namespace prf
