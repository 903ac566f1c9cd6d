// Writes a test pattern of the size asked for with the PNG writer pmpng
// uses, so test_png.py can read it back with an independent decoder (zlib).
//
//   png_probe WIDTH HEIGHT OUT.png
//
// Pixel (x, y), row 0 at the top, is 0xAARRGGBB with A = (7x + 3y) mod 256,
// R = x mod 256, G = y mod 256, B = (x xor y) mod 256: every channel differs
// from the others, so a swapped channel or row shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/pmpng/png_image.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_probe WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    Icon image;
    image.cx = std::atoi(argv[1]);
    image.cy = std::atoi(argv[2]);
    if (image.cx <= 0 || image.cy <= 0) return 2;
    for (int y = 0; y < image.cy; ++y)
        for (int x = 0; x < image.cx; ++x) {
            const uint32_t a = static_cast<uint32_t>(7 * x + 3 * y) & 0xFF, r = static_cast<uint32_t>(x) & 0xFF,
                           g = static_cast<uint32_t>(y) & 0xFF, b = static_cast<uint32_t>(x ^ y) & 0xFF;
            image.argb.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    const std::vector<unsigned char> png = rc::EncodePng(image);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return png.empty() || !out.flush() ? 1 : 0;
}
