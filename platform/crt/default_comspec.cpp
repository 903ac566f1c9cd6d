#include "platform/crt/default_comspec.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/crt/command_processor.h"

namespace crt {

void PointComspecAtBundledProcessor() {
    if (std::getenv("COMSPEC") != nullptr) return;
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return;
    const std::filesystem::path directory = program.parent_path();
    // Beside the program (a build tree), or where an installation keeps
    // helper programs.  /proc/self/exe has no symbolic links left, so
    // removing ".." by text gives the same file.
    const std::filesystem::path candidates[] = {
        directory / "cmdproc",
        (directory / ".." / "libexec" / program.filename() / "cmdproc").lexically_normal(),
    };
    for (const auto& candidate : candidates) {
        if (IsExistingNonDirectory(candidate.string())) {
            setenv("COMSPEC", candidate.c_str(), 0);
            return;
        }
    }
}

}  // namespace crt
