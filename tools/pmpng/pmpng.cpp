// pmpng: writes a pointer (icon) of a resource script as a PNG or SVG file,
// so the desktop's icon themes show the very icon the program's window carries.
//
//   pmpng [-I DIR]... [--pointer ID] [--size N] -o OUT.png|OUT.svg [--depfile OUT.d] SCRIPT.rc
//
// The script is compiled as pmrc compiles it, and the pointer is read back
// with the window system's own reader, DecodePointer.  Without --pointer the
// script must hold exactly one pointer.  --size N makes the PNG N x N pixels,
// the icon scaled by a whole factor (see icon_scale.h); an output name ending
// in .svg gets the icon's pixels as squares instead.  Nothing is written on
// error.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/win.h"
#include "tools/pmpng/icon_scale.h"
#include "tools/pmpng/png_image.h"
#include "tools/pmpng/svg_image.h"
#include "tools/pmrc/compiler.h"
#include "tools/pmrc/tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pmpng [-I DIR]... [--pointer ID] [--size N] -o OUT.png|OUT.svg [--depfile OUT.d] SCRIPT.rc\n");
    return 2;
}

int Failed(const std::string& why) {
    std::fprintf(stderr, "pmpng: %s\n", why.c_str());
    return 1;
}

bool ParseId(const std::string& text, ULONG& id) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5) return false;
    id = static_cast<ULONG>(std::stoul(text));
    return id <= 0xFFFF;
}

bool ParseSize(const std::string& text, int& size) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 4) return false;
    size = std::stoi(text);
    return size > 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The pointer asked for, or the only one; null (with why) otherwise.
const rc::CompiledResource* ChoosePointer(const rc::CompiledScript& script, bool anyId, ULONG id, std::string& why) {
    const rc::CompiledResource* chosen = nullptr;
    int pointers = 0;
    for (const rc::CompiledResource& resource : script.resources) {
        if (resource.type != RT_POINTER) continue;
        ++pointers;
        if (anyId || resource.id == id) chosen = &resource;
    }
    if (anyId && pointers > 1) {
        why = "the script holds " + std::to_string(pointers) + " pointers: choose one with --pointer ID";
        return nullptr;
    }
    if (chosen == nullptr)
        why = anyId ? "the script holds no pointer" : "the script holds no pointer " + std::to_string(id);
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    bool anyId = true;
    ULONG id = 0;
    int size = 0;  // 0: the pointer's own size
    rc::ToolCommandLine line;
    const auto ownOption = [&](const std::string& option, const std::function<bool(std::string&)>& value) {
        std::string text;
        if (option == "--pointer") {
            if (!value(text) || !ParseId(text, id)) return false;
            anyId = false;
            return true;
        }
        if (option == "--size") return value(text) && ParseSize(text, size);
        return false;
    };
    if (!rc::ParseToolCommandLine(argc, argv, line, ownOption)) return Usage();
    const std::string &output = line.output, &depfile = line.depfile, &script = line.script;
    const bool svg = EndsWith(output, ".svg");
    if (svg && size != 0) return Failed("--size is for PNG output; an SVG scales by itself");

    rc::CompiledScript compiled;
    try {
        compiled = rc::CompileScript(script, line.includeDirs);
    } catch (const rc::CompileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::string why;
    const rc::CompiledResource* pointer = ChoosePointer(compiled, anyId, id, why);
    if (pointer == nullptr) return Failed(script + ": " + why);
    Icon icon;
    if (!DecodePointer(pointer->bytes.data(), pointer->bytes.size(), icon))
        return Failed(script + ": pointer " + std::to_string(pointer->id) + " does not decode");
    if (size != 0) icon = rc::FitIcon(icon, size);
    std::string image;
    if (svg) {
        image = rc::EncodeSvg(icon);
    } else {
        const std::vector<unsigned char> png = rc::EncodePng(icon);
        image.assign(png.begin(), png.end());
    }
    if (image.empty()) return Failed(script + ": pointer " + std::to_string(pointer->id) + " has no pixels");

    if (!rc::WriteFileWhole(output, image)) return Failed("cannot write " + output);
    if (!depfile.empty()) {
        if (!rc::WriteFileWhole(depfile, rc::DependencyRule(output, compiled.files)))
            return Failed("cannot write " + depfile);
    }
    return 0;
}
