// The text layer and text drawing on any bytes: clusters found walking
// forward, walking back and from inside agree; word moves land on cluster
// boundaries and move; and the graphics layer draws exactly the width it
// measures, shaped stretches and colour glyphs included.
//
// Input: the text itself, at most 512 bytes (a cluster longer than the text
// layer looks back for is cut there, so longer inputs may disagree).
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/gpi/gpi.h"
#include "platform/text/cluster.h"
#include "platform/text/words.h"

namespace {

void CheckClusters(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        std::size_t next = text::NextCluster(text, at);
        FUZZ_CHECK(next > at && next <= text.size());
        at = next;
    }
    std::vector<std::size_t> back;
    for (std::size_t at = text.size(); at > 0;) {
        std::size_t before = text::PreviousCluster(text, at);
        FUZZ_CHECK(before < at);
        back.insert(back.begin(), at = before);
    }
    FUZZ_CHECK(back == starts);
    std::size_t cluster = 0;
    for (std::size_t b = 0; b < text.size(); ++b) {
        if (cluster + 1 < starts.size() && starts[cluster + 1] <= b) ++cluster;
        FUZZ_CHECK(text::ClusterStart(text, b) == starts[cluster]);
        FUZZ_CHECK(text::IsClusterBoundary(text, text::FitClusters(text, b)));
    }
}

void CheckWords(std::string_view text) {
    for (std::size_t at = 0; at <= text.size(); at = text::NextCluster(text, at)) {
        std::size_t right = text::WordRight(text, at), left = text::WordLeft(text, at);
        FUZZ_CHECK(text::IsClusterBoundary(text, right) && text::IsClusterBoundary(text, left));
        FUZZ_CHECK(at == text.size() ? right == at : right > at);
        FUZZ_CHECK(at == 0 ? left == 0 : left < at);
        auto [from, to] = text::WordAround(text, at);
        FUZZ_CHECK(from <= to && to <= text.size());
        if (at == text.size()) break;
    }
}

void CheckDrawing(std::string_view text) {
    static gpi::Surface surface;
    const gpi::Font* font = gpi::DefaultFont();
    if (!font) return;
    // Wide enough for any 512 characters, so that drawing never stops at the edge.
    surface.Resize(512 * 4 * gpi::Info(font).emHeight + 64, 2 * gpi::Info(font).lineHeight);
    gpi::PS ps;
    ps.surface = &surface;
    ps.font = font;
    ps.clip = RECTL{0, 0, surface.Width(), surface.Height()};
    int end = gpi::DrawText(ps, 8, gpi::Info(font).descender + 2, text, 0x000000);
    FUZZ_CHECK(end - 8 == gpi::TextWidth(font, text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader input(data, size);
    std::string_view text = input.bytes(512);
    CheckClusters(text);
    CheckWords(text);
    CheckDrawing(text);
    return 0;
}
