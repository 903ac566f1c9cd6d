/*
 * Copies a drawn surface into an icon, flipping and enlarging it on the way, then encodes that as
 * PNG and writes it out.
 */
#include "tests/support/surface_png.h"

#include <fstream>

#include "tools/pmpng/png_image.h"

namespace test {

bool WritePng(const std::string& path, const gpi::Surface& surface, int scale) {
    if (scale < 1) scale = 1;
    Icon image;
    image.cx = surface.Width() * scale;
    image.cy = surface.Height() * scale;
    image.argb.reserve(std::size_t(image.cx) * std::size_t(image.cy));
    // The surface's row 0 is its bottom; an image's is its top.
    for (int y = image.cy - 1; y >= 0; --y) {
        const std::uint32_t* row = surface.Row(y / scale);
        // Alpha is forced to opaque. With scale 3, output columns 0 to 2 all read source column 0.
        for (int x = 0; x < image.cx; ++x) image.argb.push_back(0xFF000000u | row[x / scale]);
    }
    std::vector<unsigned char> png = rc::EncodePng(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return !png.empty() && bool(out);
}

}  // namespace test
