// Pipes and handles: size, whole writes, end of data, broken pipes without a
// signal, non-blocking writes, duplicates passed on to started programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/api/dos.h"

namespace {

using namespace test_support;

// Drives the Dos handle calls over real kernel pipes and checks them by their return codes, by the
// bytes that arrive and by what fcntl and the signal mask report. Most tests make a Pipe, assert
// its created result before touching either end, and leave the remaining closing to its
// destructor. Where a call has to wait, a second thread holds the other end. Tests that replace
// standard handles do it in a child process, so the test runner keeps its own.
constexpr HFILE no_handle = 0xFFFFFFFF;

// A pipe made by DosCreatePipe, closed at the end of the test.
struct Pipe {
    // Both ends are already no_handle when this body runs, and a constructor cannot return the
    // result, so it is kept in created for the test to assert.
    explicit Pipe(ULONG size = 16384) { created = DosCreatePipe(&read_end, &write_end, size); }
    ~Pipe() {
        close_read();
        close_write();
    }
    // Resetting the handle makes a second close do nothing. Without that, the destructor would
    // close the number again, and by then it might belong to another open file.
    void close_read() {
        if (read_end != no_handle) DosClose(read_end);
        read_end = no_handle;
    }
    void close_write() {
        if (write_end != no_handle) DosClose(write_end);
        write_end = no_handle;
    }
    APIRET created;
    HFILE read_end = no_handle;
    HFILE write_end = no_handle;
};

bool is_close_on_exec(HFILE handle) { return (fcntl(static_cast<int>(handle), F_GETFD) & FD_CLOEXEC) != 0; }

bool sigpipe_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    // With a null new set the first argument is ignored and the mask is only read.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

TEST(DosPipe, HasTheSizeAskedForAndIsNotPassedOn) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    EXPECT_EQ(fcntl(static_cast<int>(pipe.write_end), F_GETPIPE_SZ), 16384);
    EXPECT_TRUE(is_close_on_exec(pipe.read_end));
    EXPECT_TRUE(is_close_on_exec(pipe.write_end));
}

TEST(DosPipe, OneWriteOfManyPipefulsArrivesWholeThenTheEndReadsAsNoBytes) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    // 200000 bytes are over twelve times the 16384 the pipe holds, so the write can finish only
    // while this thread keeps reading.
    std::string sent(200000, '\0');
    // The alphabet does not divide a pipeful evenly (16384 % 26 is 4), so a lost or swapped
    // pipeful shows as a break in the letters.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);

    APIRET write_result = ERROR_INVALID_PARAMETER;
    ULONG written = 0;
    std::thread writer([&] {
        write_result = DosWrite(pipe.write_end, sent.data(), static_cast<ULONG>(sent.size()), &written);
        // Closing the last write end is what gives the reader its end of data; without it the loop
        // below would wait for ever.
        pipe.close_write();
    });
    std::string received;
    for (;;) {
        char buffer[5000];
        // Starts at 1 so that a zero can only have come from the call.
        ULONG got = 1;
        ASSERT_EQ(DosRead(pipe.read_end, buffer, sizeof buffer, &got), NO_ERROR);
        if (got == 0) break;
        received.append(buffer, got);
    }
    // The writer sets write_result and written, so they may be looked at only after the join.
    writer.join();
    EXPECT_EQ(write_result, NO_ERROR);
    EXPECT_EQ(written, sent.size());
    EXPECT_EQ(received, sent);
}

// True once the thread is asleep in the kernel, as a reader waiting for data is.
bool thread_is_asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program's name stands in parentheses and may itself hold a ")", so the last one is
    // sought; the state letter follows it, as in ") S". An unreadable file gives an empty line and
    // the answer false.
    const auto after_name = line.rfind(')');
    return after_name != std::string::npos && line.compare(after_name, 3, ") S") == 0;
}

// A full pipe read whole: the next read of it looks for more before it sleeps.
void read_one_full_pipe(const Pipe& pipe) {
    // Exactly the pipe's default size: one thread can write it all and then read it back, where
    // one byte more would make the write wait for a reader.
    const std::string pipeful(16384, 'p');
    ULONG count = 0;
    ASSERT_EQ(DosWrite(pipe.write_end, pipeful.data(), static_cast<ULONG>(pipeful.size()), &count), NO_ERROR);
    std::string buffer(pipeful.size(), '\0');
    ASSERT_EQ(DosRead(pipe.read_end, buffer.data(), static_cast<ULONG>(buffer.size()), &count), NO_ERROR);
    ASSERT_EQ(buffer, pipeful);
}

TEST(DosPipe, AfterAFullReadTheNextReadStillWaitsForDataThatComesLate) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    std::atomic<pid_t> reader_tid{0};
    std::atomic<bool> reader_done{false};
    std::string received;
    APIRET result = ERROR_INVALID_PARAMETER;
    std::thread reader([&] {
        read_one_full_pipe(pipe);
        // Published only after the full read, so the main thread cannot take an earlier sleep for
        // the one under test.
        reader_tid = static_cast<pid_t>(syscall(SYS_gettid));
        char buffer[16384];
        ULONG count = 0;
        result = DosRead(pipe.read_end, buffer, sizeof buffer, &count);
        received.assign(buffer, count);
        reader_done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Holds the write back until the reader sleeps in its second read. It also stops if that read
    // has already returned or ten seconds have passed, so a failure cannot hang the test here.
    while ((reader_tid == 0 || !thread_is_asleep(reader_tid)) && !reader_done &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ULONG count = 0;
    EXPECT_EQ(DosWrite(pipe.write_end, "late", 4, &count), NO_ERROR);
    reader.join();
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_EQ(received, "late");
}

TEST(DosPipe, AfterAFullReadTheEndAndAnEmptyNonBlockingPipeAreReportedAsBefore) {
    {
        Pipe pipe;
        ASSERT_EQ(pipe.created, NO_ERROR);
        read_one_full_pipe(pipe);
        ASSERT_EQ(DosSetNPHState(pipe.read_end, NP_NOWAIT), NO_ERROR);
        char buffer[16384];
        ULONG count = 99;
        // The write end is still open, so an empty pipe means "nothing yet" and is an error;
        // below, with the write end closed, the same empty read succeeds with a count of 0.
        EXPECT_EQ(DosRead(pipe.read_end, buffer, sizeof buffer, &count), ERROR_NO_DATA);
        EXPECT_EQ(count, 0u);
    }
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    read_one_full_pipe(pipe);
    pipe.close_write();
    char buffer[16384];
    ULONG count = 99;
    EXPECT_EQ(DosRead(pipe.read_end, buffer, sizeof buffer, &count), NO_ERROR);
    EXPECT_EQ(count, 0u);
}

class BrokenPipe : public testing::TestWithParam<bool> {};  // SIGPIPE blocked beforehand?

TEST_P(BrokenPipe, WriteGivesBrokenPipeAndLeavesNoSignalBehind) {
    const bool blocked_before = GetParam();
    sigset_t sigpipe_only, saved;
    sigemptyset(&sigpipe_only);
    sigaddset(&sigpipe_only, SIGPIPE);
    // Sets the mask the case asks for and saves the old one, which the last line puts back for the
    // tests that follow on this thread.
    pthread_sigmask(blocked_before ? SIG_BLOCK : SIG_UNBLOCK, &sigpipe_only, &saved);

    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    pipe.close_read();
    ULONG written = 99;
    EXPECT_EQ(DosWrite(pipe.write_end, "lost", 4, &written), ERROR_BROKEN_PIPE);
    EXPECT_EQ(written, 0u);
    // A signal left over would show here in the blocked case; in the unblocked case its default
    // action would already have ended the process.
    EXPECT_FALSE(sigpipe_pending());
    EXPECT_EQ(sigpipe_blocked(), blocked_before);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

INSTANTIATE_TEST_SUITE_P(SigpipeMask, BrokenPipe, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Blocked" : "Unblocked");
                         });

TEST(DosPipe, NonBlockingWriteTakesWhatFitsThenReportsNoData) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    ASSERT_EQ(DosSetNPHState(pipe.write_end, NP_NOWAIT), NO_ERROR);
    const std::string more_than_fits(20000, 'x');
    ULONG written = 0;
    EXPECT_EQ(DosWrite(pipe.write_end, more_than_fits.data(), static_cast<ULONG>(more_than_fits.size()), &written),
              NO_ERROR);
    // Of the 20000 bytes 16384 fit; the short count comes with NO_ERROR, and only the next write,
    // which can place nothing, reports ERROR_NO_DATA.
    EXPECT_EQ(written, 16384u);
    written = 99;
    EXPECT_EQ(DosWrite(pipe.write_end, "y", 1, &written), ERROR_NO_DATA);
    EXPECT_EQ(written, 0u);

    ASSERT_EQ(DosSetNPHState(pipe.write_end, NP_WAIT), NO_ERROR);
    EXPECT_EQ(fcntl(static_cast<int>(pipe.write_end), F_GETFL) & O_NONBLOCK, 0);
}

TEST(DosHandles, FreshDuplicateGetsANewNumberAboveTheStandardOnes) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    // no_handle asks for a fresh number; any other value, as in the next test, names the handle to
    // duplicate onto.
    HFILE duplicate = no_handle;
    ASSERT_EQ(DosDupHandle(pipe.write_end, &duplicate), NO_ERROR);
    EXPECT_GT(duplicate, 2u);
    EXPECT_NE(duplicate, pipe.write_end);
    EXPECT_TRUE(is_close_on_exec(duplicate));

    ULONG count = 0;
    ASSERT_EQ(DosWrite(duplicate, "via", 3, &count), NO_ERROR);
    char buffer[8] = {};
    ASSERT_EQ(DosRead(pipe.read_end, buffer, sizeof buffer, &count), NO_ERROR);
    EXPECT_EQ(std::string(buffer, count), "via");
    EXPECT_EQ(DosClose(duplicate), NO_ERROR);
}

TEST(DosHandles, DuplicateOntoStandardOutputReachesAStartedProgram) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    pid_t child = fork();
    if (child == 0) {
        HFILE standard_output = 1;
        // The child leaves by _exit, so it does not run the test runner's exit handlers; 3 means
        // the duplication failed, 127 that echo did not start.
        if (DosDupHandle(pipe.write_end, &standard_output) != NO_ERROR) _exit(3);
        execl("/bin/echo", "echo", "through the pipe", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The parent's own write end must go first, or the read to the end would never see one.
    pipe.close_write();
    const std::string got = read_to_end(static_cast<int>(pipe.read_end));
    const auto status = wait_for_exit(child);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(got, "through the pipe\n");
}

TEST(DosPipe, StartedWithTheStandardHandlesClosedThePipesKeepClearOfThem) {
    // As the program sets itself up: two pipes, then their ends onto 0, 1 and 2.
    const ForkedResult result = call_in_child([] {
        // The kernel hands out the lowest free number, so with these closed a plain pipe would
        // land on 0, 1 and 2.
        close(0);
        close(1);
        close(2);
        HFILE out_read, out_write, in_read, in_write;
        if (DosCreatePipe(&out_read, &out_write, 16384) != NO_ERROR ||
            DosCreatePipe(&in_read, &in_write, 16384) != NO_ERROR)
            return 1;
        for (HFILE handle : {out_read, out_write, in_read, in_write})
            if (handle <= 2) return 2;
        HFILE standard[] = {0, 1, 2};
        // As all four ends lie above 2, no duplication here overwrites an end that a later one
        // still needs.
        if (DosDupHandle(in_read, &standard[0]) != NO_ERROR || DosDupHandle(out_write, &standard[1]) != NO_ERROR ||
            DosDupHandle(out_write, &standard[2]) != NO_ERROR)
            return 3;
        // Output written to handle 1 reaches the output pipe's reader; input to handle 0.
        ULONG count = 0;
        char got[4] = {};
        if (DosWrite(1, "out", 3, &count) != NO_ERROR || DosRead(out_read, got, 3, &count) != NO_ERROR ||
            std::string(got, count) != "out")
            return 4;
        if (DosWrite(in_write, "in!", 3, &count) != NO_ERROR || DosRead(0, got, 3, &count) != NO_ERROR ||
            std::string(got, count) != "in!")
            return 5;
        return 0;
    });
    // The value names the step that failed: 1 creating, 2 a low number, 3 duplicating, 4 output, 5
    // input.
    EXPECT_EQ(result.value, 0);
}

TEST(DosHandles, ClosedHandleIsReportedByEveryService) {
    Pipe pipe;
    ASSERT_EQ(pipe.created, NO_ERROR);
    // The number is kept because close_read resets the field. Nothing may open a file before the
    // checks below, or the number could be in use again.
    const HFILE closed = pipe.read_end;
    pipe.close_read();
    char buffer[4];
    ULONG count = 0;
    HFILE target = no_handle;
    EXPECT_EQ(DosRead(closed, buffer, sizeof buffer, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWrite(closed, "x", 1, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosDupHandle(closed, &target), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSetNPHState(closed, NP_NOWAIT), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(closed), ERROR_INVALID_HANDLE);
}

}  // namespace
