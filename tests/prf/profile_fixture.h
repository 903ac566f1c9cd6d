// What every profile test needs: a temporary directory of its own with the
// profile pointed into it, and ways to look at what the calls left behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/api/prf.h"
#include "platform/prf/profile_internal.h"

namespace prf_test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned mode_of(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

inline BOOL put(const std::string& app, const std::string& key, const std::string& value) {
    return PrfWriteProfileData(HINI_USERPROFILE, app.c_str(), key.c_str(), value.data(),
                               static_cast<ULONG>(value.size()));
}

// The whole entry, or nothing when the call fails.
inline std::optional<std::string> get(const std::string& app, const std::string& key) {
    std::string value(1 << 20, '\0');
    ULONG size = static_cast<ULONG>(value.size());
    if (!PrfQueryProfileData(HINI_USERPROFILE, app.c_str(), key.c_str(), value.data(), &size)) return std::nullopt;
    value.resize(size);
    return value;
}

inline int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Sends this process's stderr to a file until text() is asked for.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file) : file_(file), saved_(dup(STDERR_FILENO)) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        return read_file(file_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_;
};

// Runs body in a child process and returns its exit status (-1 when it died
// of a signal).  The child never returns into the test framework.
template <class Body>
int run_in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets its own directory, with USER_INI pointing at user.ini in it
// and a fresh connection, as if it were a new process.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "prf-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (Saved& variable : saved_) {
            const char* value = std::getenv(variable.name);
            variable.value = value ? std::optional<std::string>(value) : std::nullopt;
        }
        profile = dir + "/user.ini";
        setenv("USER_INI", profile.c_str(), 1);
        prf::ResetProfileForTests();
    }

    void TearDown() override {
        prf::ResetProfileForTests();
        for (const Saved& variable : saved_) {
            if (variable.value) setenv(variable.name, variable.value->c_str(), 1);
            else unsetenv(variable.name);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string dir;      // this test's own directory
    std::string profile;  // where USER_INI points unless the test changes it

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[3] = {{"USER_INI", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
};

}  // namespace prf_test
