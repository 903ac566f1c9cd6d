// The descendants of this process: the walk down the children files and the
// reading of every process find the same processes, in the same order, for
// each shape of tree a command leaves (children of other threads, orphans
// handed to this process, one ended but not collected).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt/descendants.h"

namespace {

constexpr int kReadyWaitMs = 10000;

// A process tree made for one case; every process in it is ended and
// collected when the tree goes.
class Tree {
public:
    Tree() {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        EXPECT_EQ(pipe(ready_), 0);
    }
    ~Tree() {
        for (const crt::Descendant& process : crt::DescendantsFromAllProcesses()) kill(process.pid, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {}
        for (auto& step : atEnd_) step();
        close(ready_[0]);
        close(ready_[1]);
    }

    // Forks a process that runs body, then ends.
    pid_t Fork(const std::function<void()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        return pid;
    }

    // In a process of the tree: says it is there, then waits to be killed.
    [[noreturn]] void Stay() {
        char byte = 1;
        (void)!write(ready_[1], &byte, 1);
        for (;;) pause();
    }

    // Waits until count processes have said they are there.
    bool AwaitReady(int count) {
        for (int got = 0; got < count;) {
            pollfd look{ready_[0], POLLIN, 0};
            if (poll(&look, 1, kReadyWaitMs) != 1) return false;
            char bytes[16];
            const ssize_t n = read(ready_[0], bytes, std::min<std::size_t>(sizeof bytes, std::size_t(count - got)));
            if (n <= 0) return false;
            got += int(n);
        }
        return true;
    }

    // Runs step when the tree goes, once its processes are ended.
    void AtEnd(std::function<void()> step) { atEnd_.push_back(std::move(step)); }

private:
    int ready_[2] = {-1, -1};
    std::vector<std::function<void()>> atEnd_;
};

struct Expected {
    pid_t pid;
    pid_t parent;
    bool ended;
};

std::string Describe(const std::vector<crt::Descendant>& found) {
    std::string text;
    for (const auto& p : found)
        text += std::to_string(p.pid) + "<-" + std::to_string(p.parent) + (p.ended ? " ended" : "") + "; ";
    return text;
}

void ExpectFound(const std::vector<crt::Descendant>& found, const std::vector<Expected>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << Describe(found);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].pid, expected[i].pid) << i << ": " << Describe(found);
        EXPECT_EQ(found[i].parent, expected[i].parent) << i << ": " << Describe(found);
        EXPECT_EQ(found[i].ended, expected[i].ended) << i << ": " << Describe(found);
        EXPECT_EQ(found[i].group, getpgid(expected[i].pid)) << i;
    }
}

struct Shape {
    const char* name;
    // Builds the tree; returns what must be found, parents first.
    std::function<std::vector<Expected>(Tree&)> build;
};

// A pid written by a grandchild into a pipe of the test.
pid_t ReadPid(int fd) {
    pid_t pid = -1;
    pollfd look{fd, POLLIN, 0};
    if (poll(&look, 1, kReadyWaitMs) == 1 && read(fd, &pid, sizeof pid) == sizeof pid) return pid;
    return -1;
}

const Shape kShapes[] = {
    {"no descendants", [](Tree&) { return std::vector<Expected>{}; }},
    {"two children, in pid order",
     [](Tree& tree) {
         pid_t a = tree.Fork([&] { tree.Stay(); });
         pid_t b = tree.Fork([&] { tree.Stay(); });
         EXPECT_TRUE(tree.AwaitReady(2));
         if (a > b) std::swap(a, b);
         return std::vector<Expected>{{a, getpid(), false}, {b, getpid(), false}};
     }},
    {"a child's child after the child",
     [](Tree& tree) {
         int pids[2];
         EXPECT_EQ(pipe(pids), 0);
         const pid_t child = tree.Fork([&] {
             const pid_t grandchild = tree.Fork([&] { tree.Stay(); });
             (void)!write(pids[1], &grandchild, sizeof grandchild);
             tree.Stay();
         });
         const pid_t grandchild = ReadPid(pids[0]);
         close(pids[0]);
         close(pids[1]);
         EXPECT_TRUE(tree.AwaitReady(2));
         return std::vector<Expected>{{child, getpid(), false}, {grandchild, child, false}};
     }},
    {"a child forked by another thread of this process, which still runs",
     [](Tree& tree) {
         auto hold = std::make_shared<int[]>(2);
         EXPECT_EQ(pipe(hold.get()), 0);
         pid_t child = -1;
         int pids[2];
         EXPECT_EQ(pipe(pids), 0);
         auto thread = std::make_shared<std::thread>([&tree, hold, pids] {
             const pid_t forked = tree.Fork([&] { tree.Stay(); });
             (void)!write(pids[1], &forked, sizeof forked);
             char byte;
             (void)!read(hold[0], &byte, 1);  // the thread stays until the tree goes
         });
         tree.AtEnd([hold, thread] {
             close(hold[1]);
             thread->join();
             close(hold[0]);
         });
         child = ReadPid(pids[0]);
         close(pids[0]);
         close(pids[1]);
         EXPECT_TRUE(tree.AwaitReady(1));
         return std::vector<Expected>{{child, getpid(), false}};
     }},
    {"a grandchild forked by another thread of the child",
     [](Tree& tree) {
         int pids[2];
         EXPECT_EQ(pipe(pids), 0);
         const pid_t child = tree.Fork([&] {
             std::thread([&] {
                 const pid_t grandchild = tree.Fork([&] { tree.Stay(); });
                 (void)!write(pids[1], &grandchild, sizeof grandchild);
                 tree.Stay();
             }).join();
         });
         const pid_t grandchild = ReadPid(pids[0]);
         close(pids[0]);
         close(pids[1]);
         EXPECT_TRUE(tree.AwaitReady(2));
         return std::vector<Expected>{{child, getpid(), false}, {grandchild, child, false}};
     }},
    {"an orphan handed to this process",
     [](Tree& tree) {
         int pids[2];
         EXPECT_EQ(pipe(pids), 0);
         const pid_t middle = tree.Fork([&] {
             const pid_t orphan = tree.Fork([&] { tree.Stay(); });
             (void)!write(pids[1], &orphan, sizeof orphan);
         });
         const pid_t orphan = ReadPid(pids[0]);
         close(pids[0]);
         close(pids[1]);
         EXPECT_TRUE(tree.AwaitReady(1));
         EXPECT_EQ(waitpid(middle, nullptr, 0), middle);  // its orphan is ours from its end on
         return std::vector<Expected>{{orphan, getpid(), false}};
     }},
    {"a child ended but not collected, and what it left",
     [](Tree& tree) {
         int pids[2];
         EXPECT_EQ(pipe(pids), 0);
         const pid_t ended = tree.Fork([&] {
             const pid_t left = tree.Fork([&] { tree.Stay(); });
             (void)!write(pids[1], &left, sizeof left);
         });
         const pid_t left = ReadPid(pids[0]);
         close(pids[0]);
         close(pids[1]);
         EXPECT_TRUE(tree.AwaitReady(1));
         siginfo_t info{};
         EXPECT_EQ(waitid(P_PID, id_t(ended), &info, WEXITED | WNOWAIT), 0);  // ended, left uncollected
         std::vector<Expected> expected{{ended, getpid(), true}, {left, getpid(), false}};
         if (left < ended) std::swap(expected[0], expected[1]);
         return expected;
     }},
};

TEST(Descendants, BothWaysFindEachShapeOfTreeParentsFirst) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        Tree tree;
        const std::vector<Expected> expected = shape.build(tree);
        {
            SCOPED_TRACE("children files");
            ExpectFound(crt::DescendantsFromChildrenFiles(), expected);
        }
        {
            SCOPED_TRACE("every process");
            ExpectFound(crt::DescendantsFromAllProcesses(), expected);
        }
    }
}

}  // namespace
