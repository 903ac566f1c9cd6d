// What the resource tools share: the command line they both take, their
// output files, whole or not at all, and the make-style dependency file a
// build uses to run them again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rc {

// -I DIR (or -IDIR) any number of times, -o OUT, --depfile OUT.d and one script.
struct ToolCommandLine {
    std::vector<std::string> includeDirs;
    std::string output;
    std::string depfile;
    std::string script;
};

// An option of one tool alone: given the option and a way to take the value
// after it, true when the option is the tool's and its value is good.
using ToolOption = std::function<bool(const std::string& option, const std::function<bool(std::string&)>& value)>;

// False when the command line is not the tool's: an unknown option, a value
// missing, a second script, or no script or output at all.
bool ParseToolCommandLine(int argc, char** argv, ToolCommandLine& line, const ToolOption& ownOption = nullptr);

// Writes beside the target and renames, so a reader never sees half a file.
bool WriteFileWhole(const std::string& path, const std::string& content);

// "output: input input ..." with absolute, make-escaped paths.
std::string DependencyRule(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace rc
