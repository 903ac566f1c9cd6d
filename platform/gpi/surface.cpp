// A window's framebuffer.
#include "platform/gpi/gpi.h"

namespace gpi {

void Surface::Resize(int cx, int cy) {
    width = cx > 0 ? cx : 0;
    height = cy > 0 ? cy : 0;
    // Keeps the allocation when shrinking: windows are resized back and forth.
    pixels.resize(std::size_t(width) * std::size_t(height));
}

}  // namespace gpi
