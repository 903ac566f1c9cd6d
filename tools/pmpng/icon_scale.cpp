// The nearest-neighbour fitting of icon_scale.h.
#include "tools/pmpng/icon_scale.h"

#include <algorithm>
#include <cstddef>

namespace rc {

Icon FitIcon(const Icon& icon, int size) {
    Icon fitted;
    const int longest = std::max(icon.cx, icon.cy);
    if (size < 1 || icon.cx < 1 || icon.cy < 1 ||
        icon.argb.size() != static_cast<size_t>(icon.cx) * static_cast<size_t>(icon.cy))
        return fitted;
    // Output pixel i comes from source pixel (i * divisor + divisor / 2) / factor:
    // the middle of each block when shrinking, each pixel factor times when growing.
    int factor = 1, divisor = 1;
    if (longest <= size) {
        factor = size / longest;
    } else {
        divisor = (longest + size - 1) / size;
    }
    const int cx = icon.cx * factor / divisor, cy = icon.cy * factor / divisor;
    const int left = (size - cx) / 2, top = (size - cy) / 2;
    fitted.cx = fitted.cy = size;
    fitted.xHotspot = left + icon.xHotspot * factor / divisor;
    fitted.yHotspot = (size - top - cy) + icon.yHotspot * factor / divisor;
    fitted.argb.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int y = 0; y < cy; ++y) {
        const int sourceY = (y * divisor + divisor / 2) / factor;
        for (int x = 0; x < cx; ++x) {
            const int sourceX = (x * divisor + divisor / 2) / factor;
            fitted.argb[static_cast<size_t>(top + y) * static_cast<size_t>(size) + static_cast<size_t>(left + x)] =
                icon.argb[static_cast<size_t>(sourceY) * static_cast<size_t>(icon.cx) + static_cast<size_t>(sourceX)];
        }
    }
    return fitted;
}

}  // namespace rc
