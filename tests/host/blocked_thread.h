// Lets a test act only once another thread sleeps in the kernel (in a
// Wait), so a wake-up really has to end a blocked wait.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace host_test {

// Returns once thread tid of this process is asleep ('S' in its stat), or after 10 s.
inline void AwaitAsleep(pid_t tid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat(path);
        std::string line;
        std::getline(stat, line);
        // "tid (name) S ...": the state follows the last ')'.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') return;
        std::this_thread::yield();
    }
}

}  // namespace host_test
