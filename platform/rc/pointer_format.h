// The compiled pointer (resource type RT_POINTER): a 16-colour icon with a
// monochrome AND/XOR mask, in a format of our own.
//
// All numbers little-endian, no padding between the parts.
//    0  "CI"                  magic
//    2  u16 cx, cy            size in pixels
//    6  u16 bitCount          bits per colour pixel: 4 (16 colours)
//    8  u16 xHotspot          hot spot, from the bottom left; inside the image
//   10  u16 yHotspot
//   12  palette               16 entries of 3 bytes: blue, green, red
//   60  AND mask              1 bit per pixel
//       XOR mask              1 bit per pixel
//       colour pixels         4 bits per pixel, a palette index
//
// Each of the three bitmaps is cy rows, the bottom row first, every row
// padded with zero bits to a multiple of 4 bytes.  Within a byte the leftmost
// pixel is the most significant bit (masks) or the high nibble (colours).
// The total size is exactly the sum of the parts.
//
// A pixel, by its AND and XOR bits:
//    AND 1, XOR 0   transparent
//    AND 0          opaque, the palette colour of its colour pixel
//    AND 1, XOR 1   inverts the screen; a window icon shows it transparent
#pragma once

#include <cstddef>
#include <cstdint>

namespace pointer_format {

constexpr size_t kHeaderSize = 12;
constexpr size_t kPaletteEntries = 16;
constexpr size_t kPaletteSize = kPaletteEntries * 3;
constexpr size_t kPaletteOffset = kHeaderSize;
constexpr size_t kMasksOffset = kPaletteOffset + kPaletteSize;
constexpr uint16_t kBitCount = 4;

// Header field offsets.
constexpr size_t kCx = 2;
constexpr size_t kCy = 4;
constexpr size_t kBitCountField = 6;
constexpr size_t kXHotspot = 8;
constexpr size_t kYHotspot = 10;

constexpr size_t MaskRowBytes(size_t cx) { return (cx + 31) / 32 * 4; }
constexpr size_t ColourRowBytes(size_t cx) { return (cx * kBitCount + 31) / 32 * 4; }
constexpr size_t TotalSize(size_t cx, size_t cy) {
    return kMasksOffset + 2 * MaskRowBytes(cx) * cy + ColourRowBytes(cx) * cy;
}

}  // namespace pointer_format
