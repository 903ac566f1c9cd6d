// The resource compiler on any script text: it either compiles the script
// or stops with a CompileError naming a place; nothing else may escape it.
// What it compiles must read back with the window system's own readers,
// and the C++ source for it must be generated.
//
// Input: the script.  Beside it lie a header (ids.h) and an icon source
// (small.icon) that scripts may name.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/api/win.h"
#include "tools/pmrc/compiler.h"

namespace {

namespace fs = std::filesystem;

std::string scratchDir;  // the script and the files it may name; removed at exit

void RemoveScratch() {
    std::error_code ignored;
    if (!scratchDir.empty()) fs::remove_all(scratchDir, ignored);
}

void SetUpOnce() {
    if (!scratchDir.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "mervolat-rcfuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    scratchDir = pattern;
    std::atexit(RemoveScratch);
    fs::create_directories(scratchDir + "/include");
    std::ofstream(scratchDir + "/include/ids.h") << "#pragma once\n"
                                                    "#define ID_MAIN 100\n"
                                                    "#define ID_NEXT (ID_MAIN + 1)\n"
                                                    "#define CLASS_NAME \"Fuzz Class\"\n"
                                                    "#define FLAGS (0x1 | 0x2 | 0x8)\n";
    std::string icon = "# an icon of two colours\ncolour k 000000\ncolour w FFFFFF\npixels\n";
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x <= 32; ++x) icon += x == 32 ? '\n' : ".kw"[(row + x) % 3];
    std::ofstream(scratchDir + "/small.icon") << icon;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    const std::string script = scratchDir + "/script.rc";
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    rc::CompiledScript compiled;
    try {
        compiled = rc::CompileScript(script, {scratchDir + "/include"});
    } catch (const rc::CompileError& error) {
        FUZZ_CHECK(!error.Where().file.empty());
        return 0;
    }
    for (const rc::CompiledResource& resource : compiled.resources) {
        FUZZ_CHECK(resource.type == RT_DIALOG || resource.type == RT_POINTER);
        if (resource.type == RT_DIALOG) {
            DialogTemplate dialog;
            FUZZ_CHECK(ParseDialogTemplate(resource.bytes.data(), resource.bytes.size(), dialog));
        } else {
            Icon icon;
            FUZZ_CHECK(DecodePointer(resource.bytes.data(), resource.bytes.size(), icon));
        }
    }
    FUZZ_CHECK(!rc::GenerateSource(compiled, "fuzz.rc").empty());
    return 0;
}
