// Drawing text: a full output pane, and one 100 KB line seen through a
// 1000-pixel clip at its start and near its end (which should cost about
// what a short line costs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpi/gpi.h"

namespace {

constexpr int paneColumns = 120, paneRows = 50;

struct Pane {
    gpi::Surface surface;
    gpi::PS ps;
    explicit Pane(const gpi::Font* font, int width, int height) {
        surface.Resize(width, height);
        ps.surface = &surface;
        ps.clip = RECTL{0, 0, width, height};
        ps.font = font;
    }
};

std::string OutputLine(int row) {
    std::string line = "-rw-r--r-- 1 user user " + std::to_string(40960 + row * 37) +
                       " Mar  3 12:" + std::to_string(10 + row % 50) + " build/platform/gpi/CMakeFiles/object_" +
                       std::to_string(row) + ".o";
    while (line.size() < std::size_t(paneColumns)) line += " trailing-words";
    line.resize(paneColumns);
    return line;
}

void BM_DrawPane(benchmark::State& state) {
    const gpi::Font* font = gpi::DefaultFont();
    const gpi::FontInfo& info = gpi::Info(font);
    Pane pane(font, paneColumns * info.averageWidth, paneRows * info.lineHeight);
    std::vector<std::string> lines;
    lines.reserve(std::size_t(paneRows));
    for (int row = 0; row < paneRows; ++row) lines.push_back(OutputLine(row));
    for (auto _ : state) {
        gpi::FillRect(pane.ps, pane.ps.clip, 0xFFFFFF);
        for (int row = 0; row < paneRows; ++row)
            gpi::DrawText(pane.ps, 0, pane.surface.Height() - (row + 1) * info.lineHeight + info.descender, lines[row],
                          0x000000);
        benchmark::DoNotOptimize(pane.surface.Row(0));
    }
    state.SetItemsProcessed(state.iterations() * paneColumns * paneRows);
}
BENCHMARK(BM_DrawPane)->Unit(benchmark::kMicrosecond);

std::string LongLine(bool mixed) {
    std::string piece =
        mixed ? "caf\xc3\xa9 \xe2\x82\xac 12 \xe4\xb8\xad\xe6\x96\x87 abc " : "0123456789 abcdefghijklmnopqrstuvwxyz ";
    std::string line;
    while (line.size() < 100 * 1024) line += piece;
    return line;
}

// range(0): kilobytes of the line left of the clip; range(1): mixed text;
// range(2): a proportional face.
void BM_DrawLongLine(benchmark::State& state) {
    const gpi::Font* font = state.range(2) ? gpi::OpenFont("10.DejaVu Sans") : gpi::DefaultFont();
    Pane pane(font, 1000, gpi::Info(font).lineHeight);
    std::string line = LongLine(state.range(1) != 0);
    std::size_t skipBytes = std::size_t(state.range(0)) * 1024;
    int scroll = gpi::TextWidth(font, std::string_view(line).substr(0, skipBytes));
    for (auto _ : state) {
        gpi::FillRect(pane.ps, pane.ps.clip, 0xFFFFFF);
        benchmark::DoNotOptimize(gpi::DrawText(pane.ps, -scroll, gpi::Info(font).descender, line, 0x000000));
    }
}
BENCHMARK(BM_DrawLongLine)
    ->ArgNames({"skipKB", "mixed", "proportional"})
    ->Args({0, 0, 0})
    ->Args({99, 0, 0})
    ->Args({0, 1, 0})
    ->Args({99, 1, 0})
    ->Args({0, 0, 1})
    ->Args({99, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// The yardstick for the long line: a line that just fills the clip.
void BM_DrawShortLine(benchmark::State& state) {
    const gpi::Font* font = gpi::DefaultFont();
    Pane pane(font, 1000, gpi::Info(font).lineHeight);
    std::string line = LongLine(false).substr(0, std::size_t(1000 / gpi::Info(font).averageWidth));
    for (auto _ : state) {
        gpi::FillRect(pane.ps, pane.ps.clip, 0xFFFFFF);
        benchmark::DoNotOptimize(gpi::DrawText(pane.ps, 0, gpi::Info(font).descender, line, 0x000000));
    }
}
BENCHMARK(BM_DrawShortLine)->Unit(benchmark::kMicrosecond);

// A pane of lines that go to the shaper: letters with combining marks,
// emoji sequences and flags, a complex script.  range(0): 1 when every line
// differs from the last pane drawn (nothing shaped is found again), 0 when
// the pane is drawn again as it was.
void BM_DrawShapedPane(benchmark::State& state) {
    const gpi::Font* font = gpi::DefaultFont();
    const gpi::FontInfo& info = gpi::Info(font);
    Pane pane(font, paneColumns * info.averageWidth, paneRows * info.lineHeight);
    // n written as letters with accents: a stretch of its own for the shaper.
    auto accented = [](long n) {
        std::string letters;
        for (char digit : std::to_string(n)) letters += std::string(1, char('a' + digit - '0')) + "\xcc\x81";
        return letters;
    };
    auto line = [&](long n) {
        return "e\xcc\x81t\xc3\xa9 " + accented(n) +
               " \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa "
               "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 a\xcc\x81\xcc\xa7 " +
               accented(n * 7) + " x\xcc\x88";
    };
    long drawn = 0;
    for (auto _ : state) {
        gpi::FillRect(pane.ps, pane.ps.clip, 0xFFFFFF);
        for (int row = 0; row < paneRows; ++row) {
            long n = state.range(0) ? drawn++ : row;
            gpi::DrawText(pane.ps, 0, pane.surface.Height() - (row + 1) * info.lineHeight + info.descender, line(n),
                          0x000000);
        }
        benchmark::DoNotOptimize(pane.surface.Row(0));
    }
}
BENCHMARK(BM_DrawShapedPane)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A window's pane scrolled up a line, as when output trickles in: the
// framebuffer is out of the cache by the time the next line comes (range(0)
// 1), or still in it (0).  The border and a scroll bar lie beside the pane.
void BM_ScrollPaneALine(benchmark::State& state) {
    constexpr int width = 680, height = 440, lineHeight = 17;
    gpi::Surface surface;
    surface.Resize(width, height);
    gpi::PS ps;
    ps.surface = &surface;
    ps.clip = RECTL{0, 0, width, height};
    const RECTL pane{4, 4, width - 24, height - 4};
    std::vector<std::uint32_t> elsewhere(std::size_t(16) << 20 >> 2);
    std::uint32_t touch = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            for (std::uint32_t& word : elsewhere) word += ++touch;
            benchmark::DoNotOptimize(elsewhere.data());
            state.ResumeTiming();
        }
        gpi::ScrollRect(ps, pane, 0, lineHeight, false);
        benchmark::DoNotOptimize(surface.Row(0));
    }
}
BENCHMARK(BM_ScrollPaneALine)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a window pays for its font each time it paints: the font opened by
// the name its presentation parameter gives.
void BM_OpenFontAgain(benchmark::State& state) {
    const std::string name = "10.DejaVu Sans Mono";
    gpi::OpenFont(name);
    for (auto _ : state) benchmark::DoNotOptimize(gpi::OpenFont(name));
}
BENCHMARK(BM_OpenFontAgain);

}  // namespace

BENCHMARK_MAIN();
