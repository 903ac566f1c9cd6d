// A window's framebuffer.
#include "platform/gpi/gpi.h"

#include <malloc.h>

#include <algorithm>

namespace gpi {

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

}  // namespace gpi
