// The pointer (icon) reader on raw bytes: any bytes are read without a
// stray access, and a pointer it accepts has every pixel and its hot spot
// inside it.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "platform/rc/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Icon icon;
    if (!DecodePointer(data, size, icon)) {
        FUZZ_CHECK(icon.cx == 0 && icon.argb.empty());  // left unchanged
        return 0;
    }
    FUZZ_CHECK(icon.cx > 0 && icon.cy > 0);
    FUZZ_CHECK(icon.argb.size() == std::size_t(icon.cx) * std::size_t(icon.cy));
    FUZZ_CHECK(icon.xHotspot >= 0 && icon.xHotspot < icon.cx && icon.yHotspot >= 0 && icon.yHotspot < icon.cy);
    for (uint32_t pixel : icon.argb) FUZZ_CHECK((pixel >> 24) == 0 || (pixel >> 24) == 0xFF);
    return 0;
}
