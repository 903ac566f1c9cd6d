// Where the user profile lives, and making room for it there.
#pragma once

#include <string>

namespace prf {

// $USER_INI when set, else $XDG_CONFIG_HOME/pm/user.ini, else
// $HOME/.config/pm/user.ini.  Empty when not even a home directory is known.
std::string ProfilePathFromEnvironment();

// Makes the missing directories above path (0700) and an empty file at path
// (0600) when there is none; an existing file or directory keeps its mode.
// On failure returns false and says why.
bool MakeProfileFile(const std::string& path, std::string& why);

}  // namespace prf
