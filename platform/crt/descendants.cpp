#include "platform/crt/descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace crt {

namespace {

// A look that keeps finding new processes (a fork bomb) is given up after
// this many rounds.  One look more than the first is always taken: a
// process read before its parent ended and after that parent was collected
// is missed, and is this process's own child at the next look.
constexpr int kMostLooks = 16;
constexpr int kFewestLooks = 2;

// pid, parent and group from /proc/PID/stat, whose second field (the name
// in parentheses) may hold anything, parentheses and blanks included.
bool ReadStat(pid_t pid, Descendant* process) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    ssize_t got;
    while ((got = read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {}
    close(fd);
    if (got <= 0) return false;
    text[got] = 0;
    const char* afterName = strrchr(text, ')');
    if (!afterName) return false;
    char state = 0;
    int parent = 0, group = 0;
    if (sscanf(afterName + 1, " %c %d %d", &state, &parent, &group) != 3) return false;
    *process = Descendant{pid, pid_t(group), pid_t(parent), state == 'Z' || state == 'X'};
    return true;
}

std::map<pid_t, Descendant> AllProcesses() {
    std::map<pid_t, Descendant> all;
    DIR* proc = opendir("/proc");
    if (!proc) return all;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0) continue;
        Descendant process;
        if (ReadStat(pid_t(pid), &process)) all[process.pid] = process;
    }
    closedir(proc);
    return all;
}

// The pids in a /proc children file ("12 345 "), appended to out; false
// when the file cannot be opened.
bool ReadChildren(const std::string& path, std::vector<pid_t>* out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char chunk[512];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(chunk, std::size_t(got));
    close(fd);
    for (const char* at = text.c_str(); *at;) {
        char* end = nullptr;
        const long pid = strtol(at, &end, 10);
        if (end == at) break;
        if (pid > 0) out->push_back(pid_t(pid));
        at = end;
    }
    return true;
}

// The children of every thread of pid: a child's parent is the thread that
// forked it, and an orphan handed to this process goes to any of its threads.
// False when the kernel keeps no children files (or pid is gone).
bool ChildrenOf(pid_t pid, std::vector<pid_t>* out) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        any = ReadChildren(tasks + "/" + entry->d_name + "/children", out) || any;
    }
    closedir(dir);
    return any;
}

// Walking down from this process through the children files costs what
// the tree holds; without them every process on the machine is read.
bool HaveChildrenFiles() {
    static const bool have = [] {
        std::vector<pid_t> ignored;
        return ChildrenOf(getpid(), &ignored);
    }();
    return have;
}

}  // namespace

std::vector<Descendant> DescendantsFromAllProcesses() {
    const std::map<pid_t, Descendant> all = AllProcesses();
    std::multimap<pid_t, pid_t> children;
    for (const auto& [pid, process] : all) children.emplace(process.parent, pid);
    std::vector<Descendant> found;
    std::vector<pid_t> parents{getpid()};
    // Breadth first: each process after its parent.
    for (std::size_t next = 0; next < parents.size(); ++next) {
        auto [from, to] = children.equal_range(parents[next]);
        for (auto it = from; it != to; ++it) {
            found.push_back(all.at(it->second));
            parents.push_back(it->second);
        }
    }
    return found;
}

std::vector<Descendant> DescendantsFromChildrenFiles() {
    std::vector<Descendant> found;
    std::set<pid_t> seen;
    std::vector<pid_t> parents{getpid()};
    // Breadth first: each process after its parent.
    for (std::size_t next = 0; next < parents.size(); ++next) {
        std::vector<pid_t> children;
        ChildrenOf(parents[next], &children);
        std::sort(children.begin(), children.end());
        for (pid_t child : children) {
            Descendant process;
            // One that was collected meanwhile is gone; one seen twice
            // (handed on while the files were read) is kept once.
            if (!ReadStat(child, &process) || !seen.insert(child).second) continue;
            found.push_back(process);
            parents.push_back(child);
        }
    }
    return found;
}

std::vector<Descendant> Descendants() {
    return HaveChildrenFiles() ? DescendantsFromChildrenFiles() : DescendantsFromAllProcesses();
}

int SignalDescendants(int signalNumber, bool (*spare)(pid_t)) {
    const pid_t ownGroup = getpgrp();
    std::set<pid_t> signalled, groupsSignalled, spared;
    for (int look = 0; look < kMostLooks; ++look) {
        bool foundNew = false;
        for (const Descendant& process : Descendants()) {
            if (spared.contains(process.parent) || (spare && spare(process.pid))) {
                spared.insert(process.pid);
                continue;
            }
            if (process.ended || !signalled.insert(process.pid).second) continue;
            foundNew = true;
            kill(process.pid, signalNumber);
            kill(process.pid, SIGCONT);
            if (process.group != ownGroup && process.group > 1 && groupsSignalled.insert(process.group).second) {
                kill(-process.group, signalNumber);
                kill(-process.group, SIGCONT);
            }
        }
        if (!foundNew && look + 1 >= kFewestLooks) break;
    }
    return int(signalled.size());
}

}  // namespace crt
