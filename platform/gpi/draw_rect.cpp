// Filling, inverting and scrolling rectangles of a presentation space.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpi/clip.h"

namespace gpi {

void FillRect(PS& ps, const RECTL& rect, Colour colour) {
    if (!Attach(ps)) return;
    Box box = Intersect(SurfaceBox(ps, rect), ClipBox(ps));
    if (box.Empty()) return;
    for (int y = box.y0; y < box.y1; ++y) {
        std::uint32_t* row = ps.surface->Row(y);
        std::fill(row + box.x0, row + box.x1, colour);
    }
}

void InvertRect(PS& ps, const RECTL& rect) {
    if (!Attach(ps)) return;
    Box box = Intersect(SurfaceBox(ps, rect), ClipBox(ps));
    if (box.Empty()) return;
    for (int y = box.y0; y < box.y1; ++y) {
        std::uint32_t* row = ps.surface->Row(y);
        for (int x = box.x0; x < box.x1; ++x) row[x] ^= 0xFFFFFF;
    }
}

void ScrollRect(PS& ps, const RECTL& rect, int dx, int dy, bool keepLeftBehind) {
    // Pixels move only within rect and the clip: both where they come from and
    // where they land.  What is left behind keeps its old pixels if asked to.
    if (!Attach(ps)) return;
    Box area = Intersect(SurfaceBox(ps, rect), ClipBox(ps));
    if (area.Empty()) return;
    auto shifted = [](int value, int by) {
        return int(std::clamp<std::int64_t>(std::int64_t(value) + by, INT32_MIN, INT32_MAX));
    };
    Box landing =
        Intersect(area, Box{shifted(area.x0, dx), shifted(area.y0, dy), shifted(area.x1, dx), shifted(area.y1, dy)});
    if (landing.Empty()) return;
    // Copying moves every pixel that stays; reordering rows, only those it
    // must put back (twice: out and in).
    const std::size_t across = std::size_t(area.x1 - area.x0), tall = std::size_t(area.y1 - area.y0);
    const std::size_t copied = across * std::size_t(landing.y1 - landing.y0);
    const std::size_t putBack = (tall * std::size_t(ps.surface->Width() - (area.x1 - area.x0))) +
                                (keepLeftBehind ? across * (tall - std::size_t(landing.y1 - landing.y0)) : 0);
    if (dx == 0 && (2 * putBack) + tall < copied / 2) {
        ps.surface->ReorderRows(area.x0, area.y0, area.x1, area.y1, dy, keepLeftBehind);
        return;
    }
    std::size_t bytes = std::size_t(landing.x1 - landing.x0) * sizeof(std::uint32_t);
    auto copyRow = [&](int y) {
        std::memmove(ps.surface->Row(y) + landing.x0, ps.surface->Row(y - dy) + (landing.x0 - dx), bytes);
    };
    // Rows are copied away from the direction of the move, so none is
    // overwritten before it has been read; memmove handles the overlap inside a row.
    if (dy > 0) {
        for (int y = landing.y1 - 1; y >= landing.y0; --y) copyRow(y);
    } else {
        for (int y = landing.y0; y < landing.y1; ++y) copyRow(y);
    }
}

}  // namespace gpi
