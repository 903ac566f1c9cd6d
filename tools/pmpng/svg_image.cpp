// The SVG writer of svg_image.h.
#include "tools/pmpng/svg_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace rc {

// Builds the SVG text in two passes: the first walks the pixels row by row and adds a unit square
// to the path data of each visible pixel's colour, the second writes one path element per colour.
// The map finds a colour's path data, while the separate vector keeps the drawing order, because
// the map itself iterates by numeric value.
std::string EncodeSvg(const Icon& icon) {
    if (icon.cx <= 0 || icon.cy <= 0 || icon.argb.size() != static_cast<size_t>(icon.cx) * static_cast<size_t>(icon.cy))
        return {};
    // Path data per colour, in the order of first appearance from the top
    // left, so the same icon always gives the same file.
    std::map<uint32_t, std::string> squares;
    std::vector<uint32_t> colours;
    for (int y = 0; y < icon.cy; ++y)
        for (int x = 0; x < icon.cx; ++x) {
            const uint32_t argb =
                icon.argb[static_cast<size_t>(y) * static_cast<size_t>(icon.cx) + static_cast<size_t>(x)];
            if (argb >> 24 == 0) continue;
            // The key is the whole ARGB value: one RGB with two alphas needs two paths, as opacity
            // is set per path.
            auto [entry, added] = squares.try_emplace(argb);
            if (added) colours.push_back(argb);
            char square[48];
            std::snprintf(square, sizeof square, "M%d %dh1v1h-1z", x, y);
            entry->second += square;
        }
    char line[160];
    std::snprintf(line, sizeof line,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                  icon.cx, icon.cy, icon.cx, icon.cy);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += line;
    for (uint32_t argb : colours) {
        const unsigned alpha = argb >> 24;
        std::snprintf(line, sizeof line, "<path fill=\"#%06X\"", static_cast<unsigned>(argb & 0xFFFFFF));
        svg += line;
        // Opaque is SVG's default, so only partial alpha is written: 0x80 gives 128 / 255 = 0.502.
        if (alpha != 0xFF) {
            std::snprintf(line, sizeof line, " fill-opacity=\"%.3f\"", alpha / 255.0);
            svg += line;
        }
        svg += " d=\"" + squares[argb] + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace rc
