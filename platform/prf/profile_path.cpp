#include "platform/prf/profile_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace prf {
namespace {

// An environment variable, treating "set but empty" as unset.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string HomeDirectory() {
    if (const char* home = Environment("HOME")) return home;
    // No $HOME (a service or a stripped environment): ask the password database.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string Failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// mkdir -p for the directories above path.  Only directories made here get
// 0700 (chmod after mkdir, since the umask could have taken bits away).
bool MakeParentDirectories(const std::string& path, std::string& why) {
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos || lastSlash == 0) return true;
    const std::string parent = path.substr(0, lastSlash);
    for (std::size_t end = parent.find('/', 1);; end = parent.find('/', end + 1)) {
        const std::string prefix = parent.substr(0, end);
        if (mkdir(prefix.c_str(), 0700) == 0) {
            if (chmod(prefix.c_str(), 0700) != 0) {
                why = Failure("cannot set the mode of", prefix, errno);
                return false;
            }
        } else if (errno == EEXIST) {
            struct stat status {};
            if (stat(prefix.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
                why = Failure("cannot make the directory", prefix, ENOTDIR);
                return false;
            }
        } else {
            why = Failure("cannot make the directory", prefix, errno);
            return false;
        }
        if (end == std::string::npos) return true;
    }
}

}  // namespace

std::string ProfilePathFromEnvironment() {
    if (const char* userIni = Environment("USER_INI")) return userIni;
    std::string config;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (const char* xdg = Environment("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = HomeDirectory();
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config + "/pm/user.ini";
}

bool MakeProfileFile(const std::string& path, std::string& why) {
    if (!MakeParentDirectories(path, why)) return false;
    // Creating the file here, not through SQLite, gives it 0600 from the
    // start; SQLite's journal files then take the same mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool moded = fchmod(fd, 0600) == 0;
        const int error = errno;
        close(fd);
        if (!moded) {
            why = Failure("cannot set the mode of", path, error);
            return false;
        }
        return true;
    }
    if (errno != EEXIST) {
        why = Failure("cannot create", path, errno);
        return false;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        why = Failure("cannot open", path, errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "cannot open " + path + ": not a regular file";
        return false;
    }
    return true;
}

}  // namespace prf
