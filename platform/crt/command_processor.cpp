#include "platform/crt/command_processor.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace {
constexpr const char* processor_file_name = "cmd.exe";
}

bool is_existing_non_directory(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<CommandProcessor> find_command_processor() {
    if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && is_existing_non_directory(comspec))
        return CommandProcessor{comspec, comspec};

    if (is_existing_non_directory(processor_file_name))
        return CommandProcessor{std::string("./") + processor_file_name, processor_file_name};

    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    for (;;) {
        std::string_view::size_type colon = rest.find(':');
        std::string_view directory = rest.substr(0, colon);
        std::string candidate = directory.empty() ? std::string(".") : std::string(directory);
        candidate += '/';
        candidate += processor_file_name;
        if (is_existing_non_directory(candidate)) return CommandProcessor{candidate, processor_file_name};
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}
