/*
 * Builds one console environment per process, so a target can open and close windows in it again
 * and again. Setup leaves the pipe ends in the four global handles, which the window code and the
 * targets share. A target notes the thread count before it opens a window, pumps messages while
 * the window lives, and passes that count to the final wait once the window is destroyed.
 */
#include "fuzz/console_harness.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "fuzz/fuzz_check.h"
#include "platform/prf/profile_internal.h"

HFILE hfOutRead = 0;
HFILE hfOutWrite = 0;
HFILE hfInRead = 0;
HFILE hfInWrite = 0;

namespace fuzz {
namespace {

std::string scratchDir;  // holds the scratch profile; removed at exit

void RemoveScratch() {
    std::error_code ignored;
    if (!scratchDir.empty()) std::filesystem::remove_all(scratchDir, ignored);
}

}  // namespace

void SetUpConsoleOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/mervolat-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real directory name afterwards.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    scratchDir = pattern;
    // Registered after scratchDir is constructed, so the handler runs before that string is
    // destroyed.
    std::atexit(RemoveScratch);
    setenv("USER_INI", (scratchDir + "/user.ini").c_str(), 1);
    setenv("PM_HOST", "headless", 1);
    prf::ResetProfileForTests();
    FUZZ_CHECK(DosCreatePipe(&hfOutRead, &hfOutWrite, 16384) == NO_ERROR);
    FUZZ_CHECK(DosCreatePipe(&hfInRead, &hfInWrite, 16384) == NO_ERROR);
    FUZZ_CHECK(WinInitialize(0) != 0);
    FUZZ_CHECK(WinCreateMsgQueue(0, 0) != 0);
    FUZZ_CHECK(WinRegisterClass(0, CLIENT_CLASS, ClientWndProc, 0, 0));
}

void Pump() {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

int ThreadCount() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    int count = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &count) == 1) break;
    std::fclose(status);
    return count;
}

// The reader ends once it reads something it cannot post.
void EndOutputReader(int threadsBefore) {
    ULONG cb;
    // Wakes a reader blocked on the empty pipe.
    FUZZ_CHECK(DosWrite(hfOutWrite, "x", 1, &cb) == NO_ERROR);
    // One ten-second limit covers both loops below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int pending = 1;
    while (ioctl(int(hfOutRead), FIONREAD, &pending) == 0 && pending > 0) {
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
        Pump();
        std::this_thread::yield();
    }
    // An empty pipe shows only that the byte was taken. With 3 threads before and 4 while the
    // reader lives, this waits for 3.
    while (ThreadCount() > threadsBefore) {
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
        Pump();
        std::this_thread::yield();
    }
}

}  // namespace fuzz
