/*
 * Tests whether a path can be run, and tries the entries of PATH from left to right with that
 * test.
 */
#include "platform/cmd/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    // A searchable directory passes X_OK too, so directories are ruled out first.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    for (;;) {
        std::string_view::size_type colon = rest.find(':');
        std::string_view directory = rest.substr(0, colon);
        // An empty entry means the current directory: "/bin::/usr/bin" tries ./name second.
        std::string candidate = (directory.empty() ? std::string(".") : std::string(directory)) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}
