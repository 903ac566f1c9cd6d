// What tests that run whole programs need: files read back, conditions
// waited for, and whether a process has ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace test {

std::string ReadFile(const std::string& path);
// Polls done() until it holds or timeoutMs passes; true when it held.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);
// Ended: no such process, or a zombie nobody has reaped yet.
bool Gone(pid_t pid);

}  // namespace test
