// The output pane's work: text appended at the 16484-byte limit while the
// owner trims whole lines from the front, and painting the pane.  Runs on
// the headless host (set here), so painting includes handing the pixels over.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ansi/output_interpreter.h"
#include "platform/api/platform.h"

namespace {

constexpr ULONG kMleId = 7;
constexpr LONG kLimit = 16484;
constexpr ULONG kStyle = WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY | MLS_LIMITVSCROLL;

LONG Send(HWND hwnd, ULONG msg, MPARAM mp1 = MPVOID, MPARAM mp2 = MPVOID) {
    return LONG(LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
}

// Trims whole lines from the front until the new text fits.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == MLN_OVERFLOW) {
        HWND mle = WinWindowFromID(hwnd, kMleId);
        const auto* info = static_cast<const MLEOVERFLOW*>(PVOIDFROMMP(mp2));
        LONG line = Send(mle, MLM_LINEFROMCHAR, MPFROMLONG(ULONG(info->nBytesOver - 1)));
        LONG cut = Send(mle, MLM_CHARFROMLINE, MPFROMLONG(ULONG(line + 1)));
        Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(ULONG(cut)));
        return MRFROMLONG(TRUE);
    }
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A frame with a pane of cx by cy filling it; destroyed with the object.
struct Pane {
    HWND frame = 0, mle = 0;
    Pane(LONG cx, LONG cy, bool terminal = false) {
        ULONG fcf = FCF_TITLEBAR;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "bench", 0, 0, 0, cx, cy, 0, HWND_TOP, 1, &fcf, nullptr);
        HWND owner = WinCreateWindow(frame, "BenchOwner", "", WS_VISIBLE, 0, 0, cx, cy, frame, HWND_TOP, FID_CLIENT,
                                     nullptr, nullptr);
        mle = WinCreateWindow(owner, WC_MLE, "", kStyle, 0, 0, cx, cy, owner, HWND_TOP, kMleId, nullptr, nullptr);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, mle);
        Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(kLimit));
        Send(mle, MLM_SETTERMINALMODE, MPFROMLONG(terminal));
        WinUpdateWindow(frame);
    }
    ~Pane() { WinDestroyWindow(frame); }
    void Repaint() {
        WinInvalidateRect(mle, nullptr, FALSE);
        WinUpdateWindow(frame);
    }
};

std::string Line(std::size_t length, char fill) { return std::string(length - 1, fill) + "\n"; }

// One 100-byte line at a time, the limit long reached: every insert trims.
void BM_AppendTrimLines(benchmark::State& state) {
    Pane pane(800, 600);
    std::string line = Line(100, 'a');
    for (int i = 0; i < 300; ++i) Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
    for (auto _ : state) benchmark::DoNotOptimize(Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(line.size()));
}
BENCHMARK(BM_AppendTrimLines);

// 16 KB chunks of 100-byte lines: each insert replaces nearly the whole text.
void BM_AppendTrimChunks(benchmark::State& state) {
    Pane pane(800, 600);
    std::string chunk;
    while (chunk.size() + 100 <= 16384) chunk += Line(100, 'b');
    for (int i = 0; i < 3; ++i) Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str()));
    for (auto _ : state) benchmark::DoNotOptimize(Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk.size()));
}
BENCHMARK(BM_AppendTrimChunks);

// 16 KB chunks as a console gets them, without (0) and with (1) terminal
// mode: what reading control characters and escape sequences costs.  Lines
// of 80 columns, then `seq` output; all of it plain text.  Inserting only:
// painting is timed below.
std::string FloodChunk(bool seq) {
    std::string chunk;
    for (int n = 1000000; chunk.size() + 81 <= 16384; ++n)
        chunk += seq ? std::to_string(n) + "\n" : Line(80, char('a' + n % 26));
    return chunk;
}

void AppendChunks(benchmark::State& state, const std::string& chunk, bool paint = false) {
    Pane pane(800, 600, state.range(0) != 0);
    for (int i = 0; i < 3; ++i) Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str())));
        if (paint) WinUpdateWindow(pane.frame);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk.size()));
}

void BM_AppendLines80(benchmark::State& state) { AppendChunks(state, FloodChunk(false)); }
BENCHMARK(BM_AppendLines80)->Arg(0)->Arg(1);
void BM_AppendSeq(benchmark::State& state) { AppendChunks(state, FloodChunk(true)); }
BENCHMARK(BM_AppendSeq)->Arg(0)->Arg(1);

// 80-column lines with a colour change every ten characters, in terminal
// mode: inserted only (second argument 0), and with a frame drawn after each
// chunk (1); beside it plain 80-column lines drawn the same way.
void BM_AppendColouredLines(benchmark::State& state) {
    std::string chunk;
    for (int n = 0; chunk.size() + 200 <= 16384; ++n) {
        for (int k = 0; k < 8; ++k)
            chunk += "\x1b[3" + std::to_string((n + k) % 8) + "m" + std::string(10, char('a' + k));
        chunk += "\x1b[0m\n";
    }
    AppendChunks(state, chunk, state.range(1) != 0);
}
BENCHMARK(BM_AppendColouredLines)->Args({1, 0})->Args({1, 1});
// The output interpreter alone, on 16 KB chunks of the comparison's
// coloured flood (80-column numbered lines, a colour change every ten
// characters cycling through all 16 colours, a reset at each line's end)
// and of `seq` output: what reading escape sequences costs, without the
// text model.
std::string ColouredFloodChunk() {
    const std::string filler = std::string("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
                               "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string chunk;
    for (int i = 0;; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%08d ", i);
        std::string text = number + filler.substr(std::size_t(i % 26), 71);
        std::string line;
        for (std::size_t k = 0, at = 0; at < text.size(); ++k, at += 10) {
            int colour = int((std::size_t(i) + k) % 16);
            line += "\x1b[" + std::to_string(colour < 8 ? 30 + colour : 90 + colour - 8) + "m" + text.substr(at, 10);
        }
        line += "\x1b[0m\n";
        if (chunk.size() + line.size() > 16384) return chunk;
        chunk += line;
    }
}

void BM_Interpret(benchmark::State& state) {
    const std::string chunk = state.range(0) == 0 ? ColouredFloodChunk() : FloodChunk(true);
    pm::mle::OutputInterpreter interpreter;
    pm::mle::OutputInterpreter::Change change;
    for (auto _ : state) {
        interpreter.Interpret(chunk, std::string_view(), &change);
        benchmark::DoNotOptimize(change.runs.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk.size()));
}
BENCHMARK(BM_Interpret)->Arg(0)->Arg(1);
void BM_AppendLines80AndPaint(benchmark::State& state) { AppendChunks(state, FloodChunk(false), true); }
BENCHMARK(BM_AppendLines80AndPaint)->Arg(1);

// Appending as a console does between frames: a chunk, then a frame.
void BM_AppendTrimAndPaint(benchmark::State& state) {
    Pane pane(800, 600);
    std::string chunk;
    while (chunk.size() + 80 <= 4096) chunk += Line(80, 'c');
    for (auto _ : state) {
        Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str()));
        WinUpdateWindow(pane.frame);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk.size()));
}
BENCHMARK(BM_AppendTrimAndPaint);

// A trickle as a console gets it: one short line a chunk, the limit long
// reached, and a frame after every 16 (a line a millisecond at 60 frames a
// second): each line scrolls the pane by one row.
void BM_TrickleFrame(benchmark::State& state) {
    Pane pane(800, 600);
    WinSetFocus(HWND_DESKTOP, WinQueryWindow(pane.mle, QW_PARENT));  // no caret to blink
    const std::string line = "00000000 a line that trickles out of a build or a log\n";
    for (int i = 0; i < 400; ++i) Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
    WinUpdateWindow(pane.frame);
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            Send(pane.mle, MLM_SETSEL, MPFROMLONG(ULONG(kLimit)), MPFROMLONG(ULONG(kLimit)));
            Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
        }
        WinUpdateWindow(pane.frame);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_TrickleFrame);

// Repainting a full 800x600 pane of 80-column lines.
void BM_PaintFullPane(benchmark::State& state) {
    Pane pane(800, 600);
    std::string text;
    for (int i = 0; text.size() + 81 < std::size_t(kLimit); ++i)
        text += "line " + std::to_string(i) + ": " + std::string(70, char('a' + i % 26)) + "\n";
    Send(pane.mle, MLM_INSERT, MPFROMP(text.c_str()));
    for (auto _ : state) pane.Repaint();
}
BENCHMARK(BM_PaintFullPane);

// Repainting a pane scrolled to the end of one 100 KB line.
void BM_PaintLongLineAtItsEnd(benchmark::State& state) {
    Pane pane(800, 600);
    Send(pane.mle, MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(-1)));
    std::string line(100 * 1024, 'x');
    Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
    Send(pane.mle, MLM_SETSEL, MPFROMLONG(ULONG(line.size())), MPFROMLONG(ULONG(line.size())));
    for (auto _ : state) pane.Repaint();
}
BENCHMARK(BM_PaintLongLineAtItsEnd);

// A click near the end of a 100 KB line: finding the character under the pointer.
void BM_ClickOnLongLine(benchmark::State& state) {
    Pane pane(800, 600);
    Send(pane.mle, MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(-1)));
    std::string line(100 * 1024, 'x');
    Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
    Send(pane.mle, MLM_SETSEL, MPFROMLONG(ULONG(line.size())), MPFROMLONG(ULONG(line.size())));
    MPARAM point = MPFROM2SHORT(400, 590);
    for (auto _ : state) {
        WinSendMsg(pane.mle, WM_BUTTON1DOWN, point, MPVOID);
        WinSendMsg(pane.mle, WM_BUTTON1UP, point, MPVOID);
    }
}
BENCHMARK(BM_ClickOnLongLine);

// A pane that keeps 4 MiB ("Keep more output") full of a build's 80-column
// lines, one in 50 with "error" in it.
std::string BuildLogChunk(int first) {
    std::string chunk;
    for (int n = first; chunk.size() + 81 <= 16384; ++n) {
        std::string line = n % 50 ? "compiling module_" + std::to_string(n) + ".c" : "error: undefined reference";
        chunk += line + std::string(79 - line.size(), ' ') + "\n";
    }
    return chunk;
}

void FillKeepingMore(Pane& pane) {
    Send(pane.mle, MLM_SETTEXTLIMIT, MPFROMLONG(4 * 1024 * 1024));
    for (int n = 0; Send(pane.mle, MLM_QUERYTEXTLENGTH) < 4 * 1024 * 1024 - 16384; n += 200)
        Send(pane.mle, MLM_INSERT, MPFROMP(BuildLogChunk(n).c_str()));
}

// Finding in all of 4 MiB as the user types: case-insensitive ("error"),
// exact ("Error", found nowhere), and a word found on every line ("e").
void BM_FindIn4MiB(benchmark::State& state) {
    Pane pane(800, 600);
    FillKeepingMore(pane);
    const char* needles[] = {"error", "Error", "e"};
    const char* needle = needles[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Send(pane.mle, MLM_SETFINDTEXT, MPFROMP(needle)));
        Send(pane.mle, MLM_SETFINDTEXT, MPVOID);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Send(pane.mle, MLM_QUERYTEXTLENGTH));
}
BENCHMARK(BM_FindIn4MiB)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Appending 16 KB chunks to a full 4 MiB pane, trimming as it goes, without
// (0) and with (1) a find following the output.
void BM_AppendKeepingMore(benchmark::State& state) {
    Pane pane(800, 600, true);
    FillKeepingMore(pane);
    if (state.range(0)) Send(pane.mle, MLM_SETFINDTEXT, MPFROMP("error"));
    std::string chunk = BuildLogChunk(7);
    for (auto _ : state) benchmark::DoNotOptimize(Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk.size()));
}
BENCHMARK(BM_AppendKeepingMore)->Arg(0)->Arg(1);

// The trickle with 4 MiB kept: a line a millisecond into a full pane of
// a build's lines (0) or of seq's short ones (1), a frame after every 16.
// What a frame costs must not grow with the lines kept.
void BM_TrickleFrameKeepingMore(benchmark::State& state) {
    Pane pane(800, 600);
    WinSetFocus(HWND_DESKTOP, WinQueryWindow(pane.mle, QW_PARENT));
    Send(pane.mle, MLM_SETTEXTLIMIT, MPFROMLONG(4 * 1024 * 1024));
    std::string chunk;
    for (int n = 0; Send(pane.mle, MLM_QUERYTEXTLENGTH) < 4 * 1024 * 1024 - 16384; n += 2000) {
        chunk = state.range(0) ? std::string() : BuildLogChunk(n);
        for (int k = n; state.range(0) && chunk.size() < 16384; ++k) chunk += std::to_string(k) + "\n";
        Send(pane.mle, MLM_INSERT, MPFROMP(chunk.c_str()));
    }
    WinUpdateWindow(pane.frame);
    const std::string line = "00000000 a line that trickles out of a build or a log\n";
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            Send(pane.mle, MLM_SETSEL, MPFROMLONG(4 * 1024 * 1024), MPFROMLONG(4 * 1024 * 1024));
            Send(pane.mle, MLM_INSERT, MPFROMP(line.c_str()));
        }
        WinUpdateWindow(pane.frame);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_TrickleFrameKeepingMore)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("PM_HOST", "headless", 1);
    if (!WinInitialize(0) || !WinCreateMsgQueue(0, 0)) return 1;
    WinRegisterClass(0, "BenchOwner", OwnerProc, 0, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
