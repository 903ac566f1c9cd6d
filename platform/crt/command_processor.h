// Finding the command processor that system() runs.
#pragma once

#include <optional>
#include <string>

namespace crt {

struct CommandProcessor {
    std::string path;   // what to execute
    std::string argv0;  // the name it is given as argument 0
};

// COMSPEC when it names an existing file that is not a directory, else
// cmd.exe in the current directory, else cmd.exe along PATH.
std::optional<CommandProcessor> FindCommandProcessor();

bool IsExistingNonDirectory(const std::string& path);

}  // namespace crt
