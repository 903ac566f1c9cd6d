// Searching a directory, and the directory of a process group's foreground
// program, against real files and processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/api/dos.h"

namespace {

namespace fs = std::filesystem;

// Checks two kinds of query against the live system: directory searches, run over files made in a
// fresh directory under /tmp, and the lookup of a process group's foreground directory, run over a
// forked shell and its background command. Searches are drained into a sorted set, so the order in
// which names come back does not matter. The process test polls until both answers settle, since
// the shell needs time to change directory. Directories, processes and pipe ends belong to objects
// whose destructors remove, kill or close them.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/dos-find-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Every name a search finds, a directory with a "/" after it.
std::set<std::string> Found(const std::string& path, ULONG attributes, APIRET* first = nullptr) {
    std::set<std::string> names;
    FILEFINDBUF3 buffer;
    HDIR dir = HDIR_CREATE;
    ULONG count = 0;
    APIRET rc = DosFindFirst(path.c_str(), &dir, attributes, &buffer, sizeof buffer, &count, FIL_STANDARD);
    if (first) *first = rc;
    // A failed first call leaves nothing to walk or close; the caller tells the reasons apart
    // through first.
    if (rc != NO_ERROR) return names;
    do {
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(buffer.cchName, std::strlen(buffer.achName));
        names.insert(std::string(buffer.achName) + ((buffer.attrFile & FILE_DIRECTORY) ? "/" : ""));
    } while (DosFindNext(dir, &buffer, sizeof buffer, &count) == NO_ERROR);
    EXPECT_EQ(DosFindClose(dir), NO_ERROR);
    // The second close must be refused, which shows that the first one really gave up the handle.
    EXPECT_EQ(DosFindClose(dir), ERROR_INVALID_HANDLE);
    return names;
}

TEST(DosFind, FindsWhatTheAttributesAndThePatternLetThrough) {
    TempDir d;
    for (const char* name : {"a.txt", "b.txt", ".hidden", "new\nline"}) std::ofstream(d.path / name) << "x";
    fs::create_directory(d.path / "dir");
    fs::create_directory_symlink(d.path / "dir", d.path / "link");
    const std::string all = (d.path / "*").string();
    EXPECT_EQ(Found(all, FILE_NORMAL), (std::set<std::string>{"a.txt", "b.txt", "new\nline"}));
    // FILE_DIRECTORY adds directories to the plain files instead of selecting them alone, and the
    // symlink is reported as the directory it points to, hence "link/".
    EXPECT_EQ(Found(all, FILE_DIRECTORY), (std::set<std::string>{"a.txt", "b.txt", "dir/", "link/", "new\nline"}));
    EXPECT_EQ(Found(all, FILE_DIRECTORY | FILE_HIDDEN),
              (std::set<std::string>{".hidden", "a.txt", "b.txt", "dir/", "link/", "new\nline"}));
    EXPECT_EQ(Found((d.path / "?.txt").string(), FILE_NORMAL), (std::set<std::string>{"a.txt", "b.txt"}));

    APIRET rc = NO_ERROR;
    EXPECT_TRUE(Found((d.path / "z*").string(), FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_TRUE(Found((d.path / "none" / "*").string(), FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
}

// A process group as a shell without job control makes it: its leader reads
// the pipe in `dirA`, a command it started later in the background reads
// /dev/null in `dirB`.
class Group {
public:
    Group(const fs::path& dirA, const fs::path& dirB) {
        EXPECT_EQ(pipe(input), 0);
        leader = fork();
        if (leader == 0) {
            setpgid(0, 0);
            dup2(input[0], 0);
            close(input[0]);
            close(input[1]);
            // The & takes the whole "cd dirB && sleep" list into a background subshell, so the
            // leader's own directory is untouched by it; exec then keeps the leader's pid for the
            // sleep in dirA.
            const std::string script =
                "cd '" + dirB.string() + "' && sleep 1000 </dev/null & cd '" + dirA.string() + "' && exec sleep 1000";
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Parent and child both set the group, so it exists whichever of them runs first.
        setpgid(leader, leader);
        close(input[0]);
    }
    ~Group() {
        // The negative pid signals the whole group; only the leader is our child to wait for.
        kill(-leader, SIGKILL);
        waitpid(leader, nullptr, 0);
        close(input[1]);
    }
    pid_t leader = -1;
    int input[2] = {-1, -1};
};

std::string ForegroundDir(pid_t group, int input, APIRET* rc = nullptr) {
    char dir[4096] = "";
    const APIRET got = DosQueryForegroundDir(PID(group), HFILE(input), dir, sizeof dir);
    if (rc) *rc = got;
    return dir;
}

TEST(DosForegroundDir, IsThatOfTheGroupsNewestReaderOfTheInputElseOfItsNewest) {
    TempDir a, b;
    // The answers are compared as text, so symlinks in the temporary path are resolved first.
    const std::string dirA = fs::canonical(a.path).string(), dirB = fs::canonical(b.path).string();
    std::string seenA, seenB;
    {
        Group group(dirA, dirB);
        int other[2];
        ASSERT_EQ(pipe(other), 0);
        // Both have started once the newest process is in dirB.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            seenA = ForegroundDir(group.leader, group.input[1]);
            // This pipe was made after the fork, so no process in the group has it open and the
            // fallback to the newest process is exercised.
            seenB = ForegroundDir(group.leader, other[1]);
            if (seenA == dirA && seenB == dirB) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(other[0]);
        close(other[1]);
        EXPECT_EQ(seenA, dirA) << "the reader of the window's pipe";
        EXPECT_EQ(seenB, dirB) << "the newest, when none reads it";
    }
    APIRET rc = NO_ERROR;
    ForegroundDir(getpid() + 1000000, 0, &rc);  // no such group
    EXPECT_EQ(rc, ERROR_INVALID_PROCID);
}

}  // namespace
