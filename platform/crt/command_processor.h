// Finding the command processor that system() runs.
#pragma once

#include <optional>
#include <string>

struct CommandProcessor {
    std::string path;   // what to execute
    std::string argv0;  // the name it is given as argument 0
};

// COMSPEC when it names an existing file that is not a directory, else
// cmd.exe in the current directory, else cmd.exe along PATH.
std::optional<CommandProcessor> find_command_processor();

bool is_existing_non_directory(const std::string& path);
