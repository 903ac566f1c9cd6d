// Waiting for the reader of a pipe to take what the pipe holds: the wait
// lasts as long as the reader is held up, and no longer than it must.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/api/dos.h"
#include "platform/dos/read_progress.h"
#include "tests/host/blocked_thread.h"

namespace {

pid_t ThreadId() { return pid_t(syscall(SYS_gettid)); }

// A pipe and a thread that reads it, passing on what it got; after the
// first read it is held up until let go (as a window that takes its time).
class HeldReader : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(DosCreatePipe(&readEnd, &writeEnd, 16384), NO_ERROR);
        reader = std::thread([this] {
            readerTid = ThreadId();
            char buffer[4096];
            ULONG cbRead = 0;
            for (int reads = 0; DosRead(readEnd, buffer, sizeof buffer, &cbRead) == NO_ERROR && cbRead > 0; ++reads) {
                std::unique_lock hold(lock);
                passedOn.append(buffer, cbRead);
                changed.notify_all();
                if (reads == 0) changed.wait(hold, [this] { return letGo; });
            }
            readerEnded = true;
        });
    }
    void TearDown() override {
        LetGo();
        if (writeEnd) DosClose(writeEnd);
        reader.join();
        DosClose(readEnd);
    }
    void Write(const std::string& text) {
        ULONG cbWritten = 0;
        ASSERT_EQ(DosWrite(writeEnd, text.data(), ULONG(text.size()), &cbWritten), NO_ERROR);
    }
    void AwaitPassedOn(const std::string& text) {
        std::unique_lock hold(lock);
        changed.wait(hold, [&] { return passedOn == text; });
    }
    void LetGo() {
        std::lock_guard hold(lock);
        letGo = true;
        changed.notify_all();
    }
    std::string PassedOn() {
        std::lock_guard hold(lock);
        return passedOn;
    }

    HFILE readEnd = 0, writeEnd = 0;
    std::thread reader;
    std::atomic<pid_t> readerTid{0};
    std::atomic<bool> readerEnded{false};
    std::mutex lock;  // guards the three below
    std::condition_variable changed;
    std::string passedOn;  // what the reader has passed on
    bool letGo = false;    // the reader may go on after its first read
};

// The pipe holds what the reader has not taken yet, and the reader is held
// up: the wait ends only once it took that, passed it on and came back.
TEST_F(HeldReader, TheWaitLastsWhileTheReaderIsHeldUpAndEndsAfterWhatThePipeHeld) {
    Write("first ");
    AwaitPassedOn("first ");
    Write("second");
    std::atomic<pid_t> waiterTid{0};
    std::atomic<bool> waited{false};
    std::string seenWhenDone;
    std::thread waiter([&] {
        waiterTid = ThreadId();
        dos::AwaitReaderTookWhatIsHeld(int(readEnd));
        seenWhenDone = PassedOn();
        waited = true;
    });
    while (!waiterTid && !waited) std::this_thread::yield();
    host_test::AwaitAsleep(waiterTid);
    EXPECT_FALSE(waited) << "the wait ended while the reader was held up";
    LetGo();
    waiter.join();
    EXPECT_EQ(seenWhenDone, "first second");
}

// Nothing left in the pipe and the reader waiting for more: the wait ends
// at once, though the pipe is still open (a background child holds it).
TEST_F(HeldReader, WithTheReaderWaitingOnAnEmptyPipeTheWaitEndsAtOnce) {
    LetGo();
    Write("all");
    AwaitPassedOn("all");
    while (!readerTid) std::this_thread::yield();
    host_test::AwaitAsleep(readerTid);
    dos::AwaitReaderTookWhatIsHeld(int(readEnd));
    EXPECT_EQ(PassedOn(), "all");
}

// The reader met the end of the data and is gone: nothing to wait for.
TEST_F(HeldReader, AReaderThatMetTheEndIsNotWaitedFor) {
    LetGo();
    Write("last");
    DosClose(writeEnd);
    writeEnd = 0;
    while (!readerEnded) std::this_thread::yield();
    dos::AwaitReaderTookWhatIsHeld(int(readEnd));
    EXPECT_EQ(PassedOn(), "last");
}

// A wait for the reader of fd on a thread of its own.  Ends waits at most
// half a minute for it, so that a wait that never ends fails the test
// instead of hanging it (the thread is left behind then).
struct WaitOnItsOwn {
    std::atomic<pid_t> tid{0};
    std::promise<void> ended;
};

std::future<void> StartWait(HFILE fd, std::shared_ptr<WaitOnItsOwn>* started = nullptr) {
    auto wait = std::make_shared<WaitOnItsOwn>();
    std::future<void> done = wait->ended.get_future();
    std::thread([wait, fd] {
        wait->tid = ThreadId();
        dos::AwaitReaderTookWhatIsHeld(int(fd));
        wait->ended.set_value();
    }).detach();
    if (started) *started = wait;
    return done;
}

bool Ends(const std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// A number that named a pipe read to its end, then given another pipe that
// nothing reads: what was read through the number before does not count,
// and there is nothing to wait for.
TEST(ReadProgress, ANumberGivenAnotherPipeForgetsTheReadsOfTheFirst) {
    HFILE firstRead = 0, firstWrite = 0;
    ASSERT_EQ(DosCreatePipe(&firstRead, &firstWrite, 16384), NO_ERROR);
    ULONG cbWritten = 0, cbRead = 0;
    char buffer[16];
    ASSERT_EQ(DosWrite(firstWrite, "read", 4, &cbWritten), NO_ERROR);
    ASSERT_EQ(DosRead(firstRead, buffer, sizeof buffer, &cbRead), NO_ERROR);
    ASSERT_EQ(cbRead, 4u);
    DosClose(firstWrite);

    HFILE secondRead = 0, secondWrite = 0;
    ASSERT_EQ(DosCreatePipe(&secondRead, &secondWrite, 16384), NO_ERROR);
    ASSERT_EQ(DosWrite(secondWrite, "unread", 6, &cbWritten), NO_ERROR);
    HFILE reused = firstRead;
    ASSERT_EQ(DosDupHandle(secondRead, &reused), NO_ERROR);
    EXPECT_TRUE(Ends(StartWait(reused))) << "waited for a reader of the pipe the number named before";

    DosClose(reused);
    DosClose(secondRead);
    DosClose(secondWrite);
}

// A thread waiting for a held-up reader while the number is given another
// file: the reader it waited for reads another file now, and the wait ends.
TEST_F(HeldReader, AWaitEndsWhenTheNumberNamesAnotherFile) {
    Write("first ");
    AwaitPassedOn("first ");
    Write("second");
    std::shared_ptr<WaitOnItsOwn> wait;
    std::future<void> done = StartWait(readEnd, &wait);
    while (!wait->tid) std::this_thread::yield();
    host_test::AwaitAsleep(wait->tid);
    ASSERT_NE(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    dos::ReadsBeginAnew(int(readEnd));
    EXPECT_TRUE(Ends(done)) << "went on waiting for the reader of the file the number named before";
}

TEST(ReadProgress, APipeNothingReadsIsNotWaitedFor) {
    HFILE readEnd = 0, writeEnd = 0;
    ASSERT_EQ(DosCreatePipe(&readEnd, &writeEnd, 16384), NO_ERROR);
    ULONG cbWritten = 0;
    ASSERT_EQ(DosWrite(writeEnd, "unread", 6, &cbWritten), NO_ERROR);
    dos::AwaitReaderTookWhatIsHeld(int(readEnd));
    DosClose(readEnd);
    DosClose(writeEnd);
}

}  // namespace
