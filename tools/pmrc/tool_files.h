// What the resource tools write: their output files, whole or not at all,
// and the make-style dependency file a build uses to run them again.
#pragma once

#include <string>
#include <vector>

namespace rc {

// Writes beside the target and renames, so a reader never sees half a file.
bool WriteFileWhole(const std::string& path, const std::string& content);

// "output: input input ..." with absolute, make-escaped paths.
std::string DependencyRule(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace rc
