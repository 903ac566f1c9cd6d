// A chunk through the queue: posted by another thread, taken by WinGetMsg,
// dispatched to its window, as the output reader's chunks travel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/api/platform.h"

namespace {

#define UM_CHUNK (WM_USER + 1)

long received = 0;

MRESULT SinkProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_CHUNK) {
        free(PVOIDFROMMP(mp1));
        ++received;
        return MRFROMLONG(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND Sink() {
    static HWND sink = [] {
        setenv("PM_HOST", "headless", 1);
        WinInitialize(0);
        WinCreateMsgQueue(0, 0);
        WinRegisterClass(0, "Sink", SinkProc, 0, 0);
        HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 100, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        return WinCreateWindow(frame, "Sink", "", WS_VISIBLE, 0, 0, 100, 100, frame, HWND_TOP, FID_CLIENT, nullptr,
                               nullptr);
    }();
    return sink;
}

void ChunkThroughTheQueue(benchmark::State& state) {
    HWND sink = Sink();
    const std::size_t bytes = std::size_t(state.range(0));
    long chunks = 0;
    for (auto _ : state) {
        const long batch = 1000;
        received = 0;
        std::thread poster([&] {
            for (long i = 0; i < batch; ++i) {
                void* chunk = malloc(bytes);
                while (!WinPostMsg(sink, UM_CHUNK, MPFROMP(chunk), MPVOID)) std::this_thread::yield();
            }
        });
        QMSG qmsg;
        while (received < batch && WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
        poster.join();
        chunks += batch;
    }
    state.SetItemsProcessed(chunks);
    state.SetBytesProcessed(chunks * long(bytes));
}
BENCHMARK(ChunkThroughTheQueue)->Arg(64)->Arg(16384)->UseRealTime();

// What a post costs the poster when it posts one chunk every range(0)
// microseconds, as the output reader does under a flood (a 16 KiB pipeful
// every few tens of microseconds) or a trickle: the time spent inside
// WinPostMsg, the counter "post_ns" per post.  Waking a sleeping owner is
// most of it.
void PostCostToAPacedPoster(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    HWND sink = Sink();
    const auto period = std::chrono::microseconds(state.range(0));
    const long batch = 1000;
    Clock::duration inPost{};
    long posts = 0;
    for (auto _ : state) {
        received = 0;
        std::thread poster([&] {
            auto next = Clock::now();
            for (long i = 0; i < batch; ++i) {
                while (Clock::now() < next) {}
                next += period;
                void* chunk = malloc(64);
                const auto before = Clock::now();
                while (!WinPostMsg(sink, UM_CHUNK, MPFROMP(chunk), MPVOID)) std::this_thread::yield();
                inPost += Clock::now() - before;
            }
        });
        QMSG qmsg;
        while (received < batch && WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
        poster.join();
        posts += batch;
    }
    state.counters["post_ns"] =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(inPost).count()) / double(posts);
}
BENCHMARK(PostCostToAPacedPoster)->Arg(30)->Arg(1000)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
