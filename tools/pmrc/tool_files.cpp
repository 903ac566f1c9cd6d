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

bool ParseToolCommandLine(int argc, char** argv, ToolCommandLine& line, const ToolOption& ownOption) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::function<bool(std::string&)> value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "-I") {
            std::string dir;
            if (!value(dir)) return false;
            line.includeDirs.push_back(dir);
        } else if (arg.rfind("-I", 0) == 0) {
            line.includeDirs.push_back(arg.substr(2));
        } else if (arg == "-o") {
            if (!value(line.output)) return false;
        } else if (arg == "--depfile") {
            if (!value(line.depfile)) return false;
        } else if (!arg.empty() && arg[0] == '-') {
            if (!ownOption || !ownOption(arg, value)) return false;
        } else if (line.script.empty()) {
            line.script = arg;
        } else {
            return false;
        }
    }
    return !line.script.empty() && !line.output.empty();
}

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
