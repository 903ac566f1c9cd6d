// Pointers (icons) loaded from resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/win.h"

namespace pm {

struct PointerImage {
    int cx = 0, cy = 0;               // size in pixels
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, top row first
};

const PointerImage* FindPointer(HPOINTER hptr);

}  // namespace pm
