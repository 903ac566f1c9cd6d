// Decoding a compiled pointer (layout in pointer_format.h) into pixels for
// the host: top row first, 0xAARRGGBB, transparent where the masks say so.
#include "platform/rc/little_endian.h"
#include "platform/rc/pointer_format.h"
#include "platform/rc/resources.h"

namespace {

using namespace pointer_format;

bool BitAt(const unsigned char* row, size_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

unsigned NibbleAt(const unsigned char* row, size_t x) { return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F; }

}  // namespace

bool DecodePointer(const unsigned char* data, size_t size, Icon& out) {
    if (data == nullptr) return false;
    const rc::LittleEndianReader bytes(data, size);
    if (size < kHeaderSize || data[0] != 'C' || data[1] != 'I') return false;
    uint16_t cx = 0, cy = 0, bitCount = 0, xHotspot = 0, yHotspot = 0;
    if (!bytes.U16(kCx, cx) || !bytes.U16(kCy, cy) || !bytes.U16(kBitCountField, bitCount) ||
        !bytes.U16(kXHotspot, xHotspot) || !bytes.U16(kYHotspot, yHotspot))
        return false;
    if (bitCount != kBitCount || cx == 0 || cy == 0 || xHotspot >= cx || yHotspot >= cy) return false;
    // The exact size bounds everything below, including the pixel vector.
    if (size != TotalSize(cx, cy)) return false;

    uint32_t palette[kPaletteEntries];
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        const unsigned char* bgr = data + kPaletteOffset + 3 * i;
        palette[i] = 0xFF000000u | static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
    }

    const size_t maskRow = MaskRowBytes(cx);
    const size_t colourRow = ColourRowBytes(cx);
    // The XOR mask between the two is not read: where AND is 1 the pixel is
    // transparent whatever XOR says, and where AND is 0 XOR plays no part.
    const unsigned char* andMask = data + kMasksOffset;
    const unsigned char* colours = andMask + 2 * maskRow * cy;
    Icon result;
    result.cx = cx;
    result.cy = cy;
    result.xHotspot = xHotspot;
    result.yHotspot = yHotspot;
    result.argb.resize(static_cast<size_t>(cx) * cy);
    for (size_t top = 0; top < cy; ++top) {
        const size_t stored = cy - 1 - top;  // bitmaps are stored bottom row first
        const unsigned char* andRow = andMask + stored * maskRow;
        const unsigned char* pixelRow = colours + stored * colourRow;
        for (size_t x = 0; x < cx; ++x)
            result.argb[top * cx + x] = BitAt(andRow, x) ? 0u : palette[NibbleAt(pixelRow, x)];
    }
    out = std::move(result);
    return true;
}
