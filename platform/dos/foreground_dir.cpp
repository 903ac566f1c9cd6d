// The working directory of the program a window's user talks to: read from
// /proc, among the processes of the command's process group.  A shell
// without job control keeps every command it runs in its own group, and
// gives background commands /dev/null for their input: the one that reads
// the window's input pipe and started last is what the user types to.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"

namespace {

struct Member {
    long pid = 0;
    unsigned long long started = 0;  // clock ticks after boot
    bool readsInput = false;         // its standard input is the window's pipe
};

std::optional<std::string> LinkOf(const std::string& path) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0 || std::size_t(length) >= sizeof target) return std::nullopt;
    return std::string(target, std::size_t(length));
}

// The process's group and start time, from its stat line (the name in
// parentheses may hold anything, so fields are counted from its end).
std::optional<Member> MemberOf(long pid, long group) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string state, skip;
    long parent = 0, pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (!fields || pgrp != group || state == "Z" || state == "X") return std::nullopt;
    for (int i = 0; i < 16; ++i) fields >> skip;  // session .. nice, num_threads, itrealvalue
    Member member;
    member.pid = pid;
    fields >> member.started;
    if (!fields) return std::nullopt;
    return member;
}

bool Later(const Member& a, const Member& b) {
    if (a.readsInput != b.readsInput) return a.readsInput;
    return a.started != b.started ? a.started > b.started : a.pid > b.pid;
}

}  // namespace

APIRET DosQueryForegroundDir(PID pidGroup, HFILE hfInput, PCHAR pchDir, ULONG cbDir) {
    if (calls::Record("DosQueryForegroundDir", {static_cast<long long>(pidGroup), static_cast<long long>(hfInput),
                                                static_cast<long long>(cbDir)}))
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!pidGroup || !pchDir || cbDir == 0) return ERROR_INVALID_PARAMETER;
    struct stat pipe {};
    std::string pipeName;
    if (fstat(int(hfInput), &pipe) == 0 && S_ISFIFO(pipe.st_mode))
        pipeName = "pipe:[" + std::to_string(pipe.st_ino) + "]";
    DIR* proc = opendir("/proc");
    if (!proc) return ERROR_INVALID_PROCID;
    std::optional<Member> chosen;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::optional<Member> member = MemberOf(pid, long(pidGroup));
        if (!member) continue;
        member->readsInput = !pipeName.empty() && LinkOf("/proc/" + std::to_string(pid) + "/fd/0") == pipeName;
        if (!chosen || Later(*member, *chosen)) chosen = member;
    }
    closedir(proc);
    if (!chosen) return ERROR_INVALID_PROCID;
    // It may have ended since it was seen: then there is no directory to follow.
    const std::optional<std::string> directory = LinkOf("/proc/" + std::to_string(chosen->pid) + "/cwd");
    if (!directory) return ERROR_INVALID_PROCID;
    if (directory->size() + 1 > cbDir) return ERROR_MORE_DATA;
    std::memcpy(pchDir, directory->c_str(), directory->size() + 1);
    return NO_ERROR;
}
