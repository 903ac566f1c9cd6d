// A window's framebuffer.
#include "platform/gpi/gpi.h"

#include <malloc.h>

namespace gpi {

void Surface::Resize(int cx, int cy) {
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
