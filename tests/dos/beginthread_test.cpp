// _beginthread: detached, the stack asked for, process signals left to the main thread.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/api/crt.h"

namespace {

struct SeenByThread {
    std::mutex lock;                 // guards the rest
    std::condition_variable filled;  // signalled when done is set
    bool done = false;               // the thread has filled in what it saw
    std::size_t stack_size = 0;      // of the thread's own stack
    int detach_state = -1;           // PTHREAD_CREATE_DETACHED expected
    sigset_t mask;                   // its blocked signals
};

void report_thread(void* raw_seen) {
    auto& seen = *static_cast<SeenByThread*>(raw_seen);
    std::lock_guard hold(seen.lock);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &seen.stack_size);
    pthread_attr_getdetachstate(&attributes, &seen.detach_state);
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_BLOCK, nullptr, &seen.mask);
    seen.done = true;
    seen.filled.notify_all();  // under the lock: the waiter may free seen once it has it
}

TEST(BeginThread, RunsDetachedWithTheStackAskedForAndProcessSignalsBlocked) {
    for (unsigned asked : {1u, 300001u}) {
        SeenByThread seen;
        ASSERT_GT(_beginthread(report_thread, nullptr, asked, &seen), 0);
        std::unique_lock hold(seen.lock);
        ASSERT_TRUE(seen.filled.wait_for(hold, std::chrono::seconds(20), [&] { return seen.done; }));
        EXPECT_GE(seen.stack_size, std::max<std::size_t>(asked, PTHREAD_STACK_MIN));
        EXPECT_EQ(seen.detach_state, PTHREAD_CREATE_DETACHED);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            EXPECT_EQ(sigismember(&seen.mask, signal_number), 1) << signal_number;
    }
    sigset_t own_mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &own_mask);
    EXPECT_EQ(sigismember(&own_mask, SIGINT), 0) << "the caller's mask must be left as it was";
}

}  // namespace
