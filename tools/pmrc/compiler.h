// The resource compiler: a resource script and the files it names, compiled
// into resources and into the C++ source that links them into a program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/types.h"
#include "platform/rc/resources.h"
#include "tools/pmrc/compile_error.h"

namespace rc {

struct CompiledResource {
    ULONG type;                        // RT_ resource type
    ULONG id;                          // id within the type
    std::vector<unsigned char> bytes;  // the compiled resource
    SourceLocation where;              // the statement that made it
};

struct CompiledScript {
    std::vector<CompiledResource> resources;  // in script order
    std::vector<std::string> files;           // every file read: the script, its headers, its icons
};

// Compiles the script at path.  #include "x" looks beside the including file,
// then in includeDirs; #include <x> only in includeDirs and is skipped when
// not found there (a system header holds no names for a script).  Throws
// CompileError naming the file and line of the first error.
CompiledScript CompileScript(const std::string& path, const std::vector<std::string>& includeDirs);

// The C++ source that defines the resources' bytes and registers them with
// RegisterResources from a static initializer.  scriptName goes in a comment.
std::string GenerateSource(const CompiledScript& script, const std::string& scriptName);

// The compiled form of a template (dialog_format.h); nothing when it would
// pass the 64 KB the format can address.  Fields must already fit their sizes.
std::optional<std::vector<unsigned char>> WriteDialogTemplate(const DialogTemplate& dialog);

// An icon as its source file describes it.
struct IconImage {
    static constexpr int kTransparent = -1;
    int cx = 0, cy = 0;                  // size in pixels
    std::array<uint32_t, 16> palette{};  // 0xRRGGBB; unused entries black
    std::vector<int> pixels;             // cx * cy palette indexes or kTransparent, top row first
};

// Reads an icon source file:
//   # a comment, on a line of its own or after anything; blank lines anywhere
//   colour K RRGGBB     up to 16 lines: a one-character key and its colour
//   pixels              then 32 rows of 32 keys, top row first; '.' is transparent
// Throws CompileError naming the line at fault.
IconImage ReadIconSource(const std::string& path);

// The compiled pointer (pointer_format.h), hot spot at the bottom left.
std::vector<unsigned char> EncodePointer(const IconImage& image);

}  // namespace rc
