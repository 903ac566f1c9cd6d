// A chunk through the queue: posted by another thread, taken by WinGetMsg,
// dispatched to its window, as the output reader's chunks travel.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
