// Writing an icon in the compiled pointer format of pointer_format.h.
#include "platform/rc/little_endian.h"
#include "platform/rc/pointer_format.h"
#include "tools/pmrc/compiler.h"

namespace rc {

using namespace pointer_format;

std::vector<unsigned char> EncodePointer(const IconImage& image) {
    const size_t cx = static_cast<size_t>(image.cx), cy = static_cast<size_t>(image.cy);
    std::vector<unsigned char> out;
    out.reserve(TotalSize(cx, cy));
    out.push_back('C');
    out.push_back('I');
    AppendU16(out, static_cast<uint16_t>(cx));
    AppendU16(out, static_cast<uint16_t>(cy));
    AppendU16(out, kBitCount);
    AppendU16(out, 0);  // hot spot: an icon has no use for one
    AppendU16(out, 0);
    for (uint32_t rgb : image.palette) {
        out.push_back(static_cast<unsigned char>(rgb & 0xFF));
        out.push_back(static_cast<unsigned char>(rgb >> 8 & 0xFF));
        out.push_back(static_cast<unsigned char>(rgb >> 16 & 0xFF));
    }

    const size_t maskRow = MaskRowBytes(cx), colourRow = ColourRowBytes(cx);
    std::vector<unsigned char> andMask(maskRow * cy, 0), xorMask(maskRow * cy, 0), colours(colourRow * cy, 0);
    for (size_t top = 0; top < cy; ++top) {
        const size_t stored = cy - 1 - top;  // bottom row first
        for (size_t x = 0; x < cx; ++x) {
            const int pixel = image.pixels[top * cx + x];
            if (pixel == IconImage::kTransparent) {
                andMask[stored * maskRow + x / 8] |= static_cast<unsigned char>(0x80 >> x % 8);
                continue;  // XOR 0, colour 0
            }
            const unsigned nibble = static_cast<unsigned>(pixel) & 0x0F;
            colours[stored * colourRow + x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? nibble << 4 : nibble);
        }
    }
    out.insert(out.end(), andMask.begin(), andMask.end());
    out.insert(out.end(), xorMask.begin(), xorMask.end());
    out.insert(out.end(), colours.begin(), colours.end());
    return out;
}

}  // namespace rc
