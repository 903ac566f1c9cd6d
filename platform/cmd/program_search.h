// Finding programs to run.
#pragma once

#include <optional>
#include <string>

bool IsExecutableFile(const std::string& path);

// The first executable file called name in a directory of PATH.
std::optional<std::string> FindOnPath(const std::string& name);
