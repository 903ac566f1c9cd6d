/*
 * Tests candidate paths in a fixed order and returns the first that passes, paired with its
 * argument 0.
 */
#include "platform/crt/command_processor.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace crt {

namespace {
constexpr const char* kProcessorFileName = "cmd.exe";
}

// stat follows symbolic links, so a link to a directory is refused and a dangling one counts as
// missing.
bool IsExistingNonDirectory(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<CommandProcessor> FindCommandProcessor() {
    if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && IsExistingNonDirectory(comspec))
        return CommandProcessor{comspec, comspec};

    if (IsExistingNonDirectory(kProcessorFileName))
        return CommandProcessor{std::string("./") + kProcessorFileName, kProcessorFileName};

    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    for (;;) {
        std::string_view::size_type colon = rest.find(':');
        std::string_view directory = rest.substr(0, colon);
        // An empty entry means the current directory: "/bin::/usr" tries /bin/cmd.exe, ./cmd.exe,
        // then /usr/cmd.exe.
        std::string candidate = directory.empty() ? std::string(".") : std::string(directory);
        candidate += '/';
        candidate += kProcessorFileName;
        if (IsExistingNonDirectory(candidate)) return CommandProcessor{candidate, kProcessorFileName};
        // Tested before stepping past the colon: npos + 1 wraps to 0, which would remove nothing
        // and repeat the last entry for ever.
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace crt
