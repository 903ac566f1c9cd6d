#include "platform/prf/profile_aside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace prf {
namespace {

std::string TimestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// rename() that fails with EEXIST instead of replacing the target.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system cannot rename without replacing: a hard link claims the
    // name just as exclusively.
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    return unlink(from.c_str());
}

}  // namespace

std::string MoveProfileAside(const std::string& path, std::string& why) {
    const std::string stem = path + ".corrupt-" + TimestampNow();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        if (RenameWithoutReplacing(path, aside) == 0) return aside;
        if (errno != EEXIST) {
            why = "cannot move " + path + " aside: " + std::strerror(errno);
            return {};
        }
    }
    why = "cannot move " + path + " aside: no free name";
    return {};
}

}  // namespace prf
