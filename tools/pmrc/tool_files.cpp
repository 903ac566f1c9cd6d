#include "tools/pmrc/tool_files.h"

#include <filesystem>
#include <fstream>

namespace rc {

namespace fs = std::filesystem;

namespace {

// Make syntax: spaces and '#' in paths need a backslash, '$' doubles.
std::string MakeEscaped(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

std::string Absolute(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

}  // namespace

bool WriteFileWhole(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

std::string DependencyRule(const std::string& output, const std::vector<std::string>& inputs) {
    std::string rule = MakeEscaped(Absolute(output)) + ":";
    for (const std::string& file : inputs) rule += " \\\n  " + MakeEscaped(Absolute(file));
    return rule + "\n";
}

}  // namespace rc
