// The resolution that turns points into pixels.
#include <atomic>

#include "platform/gpi/gpi.h"

namespace gpi {

namespace {
std::atomic<int> currentDpi{96};  // set by the host from the screen
}

void SetDpi(int dpi) {
    if (dpi > 0) currentDpi.store(dpi, std::memory_order_relaxed);
}

int Dpi() { return currentDpi.load(std::memory_order_relaxed); }

}  // namespace gpi
