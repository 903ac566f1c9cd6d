// A window's framebuffer.
#include "platform/gpi/gpi.h"

#include <malloc.h>

#include <algorithm>

namespace gpi {

Surface::Surface(int cx, int cy, std::uint32_t fill) {
    Resize(cx, cy);
    Fill(fill);
}

Surface::Surface(const Surface& other) : width(other.width), height(other.height) {
    if (other.rows.empty()) {
        pixels = other.pixels;
        return;
    }
    pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) std::copy(other.Row(y), other.Row(y) + width, Row(y));
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) *this = Surface(other);
    return *this;
}

bool Surface::operator==(const Surface& other) const {
    if (width != other.width || height != other.height) return false;
    for (int y = 0; y < height; ++y)
        if (!std::equal(Row(y), Row(y) + width, other.Row(y))) return false;
    return true;
}

std::vector<std::uint32_t> Surface::Pixels() const {
    std::vector<std::uint32_t> all;
    all.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) all.insert(all.end(), Row(y), Row(y) + width);
    return all;
}

void Surface::Fill(std::uint32_t colour) { std::fill(pixels.begin(), pixels.end(), colour); }

void Surface::Release() {
    std::vector<std::uint32_t>().swap(pixels);
    std::vector<std::uint32_t*>().swap(rows);
    std::vector<std::uint32_t>().swap(kept);
    width = height = 0;
}

void Surface::Resize(int cx, int cy) {
    rows.clear();
    width = cx > 0 ? cx : 0;
    height = cy > 0 ? cy : 0;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // Windows are resized back and forth, so a little shrinking keeps the
    // allocation; a window that became much smaller gives the memory back,
    // to the system too, not only to the allocator's free lists.
    if (count < pixels.capacity() / 2) {
        std::vector<std::uint32_t>(count).swap(pixels);
        malloc_trim(0);
        return;
    }
    pixels.resize(count);
}

namespace {

// Copies count pixels; the few beside a pane (a border, a scroll bar) one by
// one, since a call to copy them costs more than they do.
std::uint32_t* CopyPixels(const std::uint32_t* from, int count, std::uint32_t* to) {
    if (count > 32) return std::copy(from, from + count, to);
    for (int i = 0; i < count; ++i) *to++ = *from++;
    return to;
}

}  // namespace

void Surface::ReorderRows(int left, int bottom, int right, int top, int dy, bool keepLeftBehind) {
    if (rows.empty()) {
        rows.resize(std::size_t(height));
        for (int y = 0; y < height; ++y) rows[std::size_t(y)] = pixels.data() + (std::size_t(y) * std::size_t(width));
    }
    int stripBottom = dy > 0 ? bottom : top + dy, stripTop = dy > 0 ? bottom + dy : top;
    if (!keepLeftBehind) stripTop = stripBottom;
    kept.resize((std::size_t(top - bottom) * std::size_t(width - (right - left))) +
                (std::size_t(stripTop - stripBottom) * std::size_t(right - left)));
    // The rows lie anywhere in memory by now, and a window's framebuffer is
    // seldom in the cache when output trickles: every row's stretches are
    // asked for at once instead of waited for one by one.
    for (int y = bottom; y < top; ++y) {
        const std::uint32_t* row = Row(y);
        __builtin_prefetch(row);
        __builtin_prefetch(row + right);
        __builtin_prefetch(row + width - 1);
    }
    std::uint32_t* at = kept.data();
    for (int y = bottom; y < top; ++y) {
        const std::uint32_t* row = Row(y);
        at = CopyPixels(row + right, width - right, CopyPixels(row, left, at));
    }
    for (int y = stripBottom; y < stripTop; ++y) at = std::copy(Row(y) + left, Row(y) + right, at);

    auto first = rows.begin() + bottom, last = rows.begin() + top;
    std::rotate(first, dy > 0 ? last - dy : first - dy, last);

    const std::uint32_t* from = kept.data();
    for (int y = bottom; y < top; ++y) {
        std::uint32_t* row = Row(y);
        CopyPixels(from, left, row);
        from += left;
        CopyPixels(from, width - right, row + right);
        from += width - right;
    }
    for (int y = stripBottom; y < stripTop; ++y) {
        std::copy(from, from + (right - left), Row(y) + left);
        from += right - left;
    }
}

}  // namespace gpi
