// pmrc: compiles a resource script into a C++ source file for the program.
//
//   pmrc [-I DIR]... -o OUT.cpp [--depfile OUT.d] SCRIPT.rc
//
// The depfile lists every file the script read (headers, icons), so the
// build reruns pmrc when any of them changes.  Nothing is written on error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pmrc/compiler.h"
#include "tools/pmrc/tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pmrc [-I DIR]... -o OUT.cpp [--depfile OUT.d] SCRIPT.rc\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includeDirs;
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "-I") {
            std::string dir;
            if (!value(dir)) return Usage();
            includeDirs.push_back(dir);
        } else if (arg.rfind("-I", 0) == 0) {
            includeDirs.push_back(arg.substr(2));
        } else if (arg == "-o") {
            if (!value(output)) return Usage();
        } else if (arg == "--depfile") {
            if (!value(depfile)) return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = arg;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty()) return Usage();

    try {
        const rc::CompiledScript compiled = rc::CompileScript(script, includeDirs);
        if (!rc::WriteFileWhole(output, rc::GenerateSource(compiled, script))) {
            std::fprintf(stderr, "pmrc: cannot write %s\n", output.c_str());
            return 1;
        }
        if (!depfile.empty()) {
            if (!rc::WriteFileWhole(depfile, rc::DependencyRule(output, compiled.files))) {
                std::fprintf(stderr, "pmrc: cannot write %s\n", depfile.c_str());
                return 1;
            }
        }
    } catch (const rc::CompileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
