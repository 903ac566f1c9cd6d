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

namespace {

// Copies count pixels; the few beside a pane (a border, a scroll bar) one by
// one, since a call to copy them costs more than they do.
std::uint32_t* CopyPixels(const std::uint32_t* from, int count, std::uint32_t* to) {
    if (count > 32) return std::copy(from, from + count, to);
    for (int i = 0; i < count; ++i) *to++ = *from++;
    return to;
}

// Moves the box's rows by dy by reordering the surface's rows: the pixels
// beside the box, and those the move leaves behind, are put back as they
// were, so the outcome is that of copying.  Worth it where the box is
// nearly as wide as the surface (a pane scrolled by a line).
void ReorderRows(Surface& surface, const Box& area, int dy, bool keepLeftBehind) {
    if (surface.rows.empty()) {
        surface.rows.resize(std::size_t(surface.height));
        for (int y = 0; y < surface.height; ++y)
            surface.rows[std::size_t(y)] = surface.pixels.data() + (std::size_t(y) * std::size_t(surface.width));
    }
    const int left = area.x0, right = area.x1, width = surface.width;
    int stripBottom = dy > 0 ? area.y0 : area.y1 + dy, stripTop = dy > 0 ? area.y0 + dy : area.y1;
    if (!keepLeftBehind) stripTop = stripBottom;
    std::vector<std::uint32_t>& kept = surface.kept;
    kept.resize((std::size_t(area.y1 - area.y0) * std::size_t(width - (right - left))) +
                (std::size_t(stripTop - stripBottom) * std::size_t(right - left)));
    // The rows lie anywhere in memory by now, and a window's framebuffer is
    // seldom in the cache when output trickles: every row's stretches are
    // asked for at once instead of waited for one by one.
    for (int y = area.y0; y < area.y1; ++y) {
        const std::uint32_t* row = surface.Row(y);
        __builtin_prefetch(row);
        __builtin_prefetch(row + right);
        __builtin_prefetch(row + width - 1);
    }
    std::uint32_t* at = kept.data();
    for (int y = area.y0; y < area.y1; ++y) {
        const std::uint32_t* row = surface.Row(y);
        at = CopyPixels(row + right, width - right, CopyPixels(row, left, at));
    }
    for (int y = stripBottom; y < stripTop; ++y) at = std::copy(surface.Row(y) + left, surface.Row(y) + right, at);

    auto first = surface.rows.begin() + area.y0, last = surface.rows.begin() + area.y1;
    std::rotate(first, dy > 0 ? last - dy : first - dy, last);

    const std::uint32_t* from = kept.data();
    for (int y = area.y0; y < area.y1; ++y) {
        std::uint32_t* row = surface.Row(y);
        CopyPixels(from, left, row);
        from += left;
        CopyPixels(from, width - right, row + right);
        from += width - right;
    }
    for (int y = stripBottom; y < stripTop; ++y) {
        std::copy(from, from + (right - left), surface.Row(y) + left);
        from += right - left;
    }
}

}  // namespace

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
    const std::size_t putBack = (tall * std::size_t(ps.surface->width - (area.x1 - area.x0))) +
                                (keepLeftBehind ? across * (tall - std::size_t(landing.y1 - landing.y0)) : 0);
    if (dx == 0 && (2 * putBack) + tall < copied / 2) {
        ReorderRows(*ps.surface, area, dy, keepLeftBehind);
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
