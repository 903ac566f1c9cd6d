// Moving a damaged profile out of the way, so a fresh one can take its place
// while the old bytes stay around for the user.
#pragma once

#include <string>

namespace prf {

// Renames path to "<path>.corrupt-<YYYYmmdd-HHMMSS>" (with "-2", "-3", ...
// when that name is taken), never replacing an existing file.  No journal
// needs to go along: SQLite has dealt with a hot journal before it finds
// the file damaged, and a fresh file is not replayed from a stale one.
// Returns the new name, or an empty string and why it failed.
std::string MoveProfileAside(const std::string& path, std::string& why);

}  // namespace prf
