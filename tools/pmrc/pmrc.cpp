// pmrc: compiles a resource script into a C++ source file for the program.
//
//   pmrc [-I DIR]... -o OUT.cpp [--depfile OUT.d] SCRIPT.rc
//
// The depfile lists every file the script read (headers, icons), so the
// build reruns pmrc when any of them changes.  Nothing is written on error.
#include <cstdio>
#include <string>

#include "tools/pmrc/compiler.h"
#include "tools/pmrc/tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pmrc [-I DIR]... -o OUT.cpp [--depfile OUT.d] SCRIPT.rc\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    rc::ToolCommandLine line;
    if (!rc::ParseToolCommandLine(argc, argv, line)) return Usage();
    const std::string &output = line.output, &depfile = line.depfile, &script = line.script;

    try {
        const rc::CompiledScript compiled = rc::CompileScript(script, line.includeDirs);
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
