// _beginthread: a detached POSIX thread.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/api/crt.h"
#include "platform/calls/calls.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CRT_SANITIZED 1
#endif
#endif

#ifdef CRT_SANITIZED
constexpr std::size_t kLeastStackSize = 256 * 1024;  // sanitizers' frames are much larger
#else
constexpr std::size_t kLeastStackSize = 0;
#endif

struct ThreadStart {
    void (*start)(void*);  // what the thread runs
    void* arg;             // and its argument
};

void* RunThread(void* rawStart) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(rawStart));
    start->start(start->arg);
    return nullptr;
}

std::size_t StackSizeFor(unsigned asked) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = (static_cast<std::size_t>(asked) + page - 1) / page * page;
    return std::max({size, static_cast<std::size_t>(PTHREAD_STACK_MIN), kLeastStackSize});
}

std::atomic<unsigned> lastThreadId{0};

}  // namespace

int _beginthread(void (*start)(void*), void* /*stack_bottom*/, unsigned stack_size, void* arg) {
    if (start == nullptr) return -1;
    if (calls::Record("_beginthread", {stack_size, static_cast<long long>(reinterpret_cast<std::uintptr_t>(arg))}))
        return -1;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return -1;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_attr_setstacksize(&attributes, StackSizeFor(stack_size)) != 0) {
        pthread_attr_destroy(&attributes);
        return -1;
    }

    // The new thread inherits the mask in force when it is created: these
    // signals are for the main thread, which turns them into a close.
    sigset_t forMainThread, saved;
    sigemptyset(&forMainThread);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&forMainThread, signalNumber);
    pthread_sigmask(SIG_BLOCK, &forMainThread, &saved);

    auto* threadStart = new ThreadStart{start, arg};
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, RunThread, threadStart);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete threadStart;
        return -1;
    }
    return static_cast<int>((lastThreadId++) % 0x7FFFFFFFu) + 1;  // positive, also after wrapping
}
