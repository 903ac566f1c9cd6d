// Finding programs to run.
#pragma once

#include <optional>
#include <string>

bool is_executable_file(const std::string& path);

// The first executable file called name in a directory of PATH.
std::optional<std::string> find_on_path(const std::string& name);
