// Filling a rectangle with rounded corners.  The corners' edge pixels take
// the colour in part, by how much of them the arc covers (measured on a
// 4 x 4 grid inside each pixel), so a thumb's ends look round at any size.
#include <algorithm>
#include <cmath>

#include "platform/gpi/clip.h"

namespace gpi {

namespace {

Colour Blend(Colour under, Colour over, int coverage16) {
    Colour out = 0;
    for (int shift : {0, 8, 16}) {
        const int a = int((under >> shift) & 0xFF), b = int((over >> shift) & 0xFF);
        out |= Colour((a * (16 - coverage16) + b * coverage16 + 8) / 16) << shift;
    }
    return out;
}

// Of the pixel at (px, py) of a box w x h with corners of radius r, how many
// of 16 samples lie inside.
int Coverage(int px, int py, int w, int h, double r) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double x = px + (sx + 0.5) / 4, y = py + (sy + 0.5) / 4;
            const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    return inside;
}

}  // namespace

void FillRoundRect(PS& ps, const RECTL& rect, int radius, Colour colour) {
    const int w = int(rect.xRight - rect.xLeft), h = int(rect.yTop - rect.yBottom);
    if (w <= 0 || h <= 0) return;
    const int r = std::clamp(radius, 0, std::min(w, h) / 2);
    if (r == 0) {
        FillRect(ps, rect, colour);
        return;
    }
    // The middle band and the two side bands between the corners are plain.
    FillRect(ps, RECTL{rect.xLeft, rect.yBottom + r, rect.xRight, rect.yTop - r}, colour);
    FillRect(ps, RECTL{rect.xLeft + r, rect.yBottom, rect.xRight - r, rect.yBottom + r}, colour);
    FillRect(ps, RECTL{rect.xLeft + r, rect.yTop - r, rect.xRight - r, rect.yTop}, colour);
    if (!Attach(ps)) return;
    const Box clip = ClipBox(ps);
    for (int py = 0; py < h; ++py) {
        if (py >= r && py < h - r) continue;
        for (int px = 0; px < w; ++px) {
            if (px >= r && px < w - r) continue;
            const int sx = int(rect.xLeft) + px + ps.origin.x, sy = int(rect.yBottom) + py + ps.origin.y;
            if (sx < clip.x0 || sx >= clip.x1 || sy < clip.y0 || sy >= clip.y1) continue;
            const int coverage = Coverage(px, py, w, h, double(r));
            if (coverage == 0) continue;
            std::uint32_t& pixel = ps.surface->Row(sy)[sx];
            pixel = coverage == 16 ? colour : Blend(pixel & 0xFFFFFF, colour, coverage);
        }
    }
}

}  // namespace gpi
