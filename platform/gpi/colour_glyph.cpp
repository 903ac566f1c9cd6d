// Colour glyphs (emoji): FreeType's premultiplied BGRA bitmaps, scaled by
// averaging the source pixels each target pixel covers, and fitted into the
// line box so that they never reach into the lines around them.
#include <algorithm>
#include <cmath>

#include "platform/gpi/font.h"

namespace gpi {

namespace {

// The source pixels under target pixel (x, y) at `scale`, averaged: 0xAARRGGBB.
std::uint32_t Average(const FT_Bitmap& bitmap, double scale, int x, int y) {
    const double x0 = x / scale, x1 = std::min((x + 1) / scale, double(bitmap.width));
    const double y0 = y / scale, y1 = std::min((y + 1) / scale, double(bitmap.rows));
    double sum[4] = {0, 0, 0, 0}, area = 0;
    for (int sy = int(y0); sy < int(std::ceil(y1)); ++sy) {
        const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        const unsigned char* row = bitmap.pitch >= 0
                                       ? bitmap.buffer + std::size_t(sy) * bitmap.pitch
                                       : bitmap.buffer + std::size_t(int(bitmap.rows) - 1 - sy) * -bitmap.pitch;
        for (int sx = int(x0); sx < int(std::ceil(x1)); ++sx) {
            const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
            for (int c = 0; c < 4; ++c) sum[c] += w * row[sx * 4 + c];  // B, G, R, A
            area += w;
        }
    }
    if (area <= 0) return 0;
    auto channel = [&](int c) { return std::uint32_t(std::clamp(std::lround(sum[c] / area), 0L, 255L)); };
    return channel(3) << 24 | channel(2) << 16 | channel(1) << 8 | channel(0);
}

}  // namespace

void TakeColourBitmap(FT_GlyphSlot slot, double scale, const GlyphSize& size, Glyph* glyph) {
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph->advance = int(std::lround(slot->advance.x / 64.0 * scale));
    glyph->coverage.clear();
    glyph->colour.clear();
    glyph->width = glyph->rows = 0;
    if (bitmap.width == 0 || bitmap.rows == 0) return;
    // Smaller still when the scaled glyph would be taller than the line.
    const int lineRows = size.ascender + size.descender;
    double fit = scale;
    if (lineRows > 0 && bitmap.rows * fit > lineRows) fit = double(lineRows) / bitmap.rows;
    const int width = std::max(1, int(std::lround(bitmap.width * fit)));
    const int rows = std::max(1, std::min(int(std::lround(bitmap.rows * fit)), lineRows > 0 ? lineRows : INT32_MAX));
    // Where the glyph would stand at `scale`, centred there when made smaller.
    glyph->left = int(std::lround(slot->bitmap_left * scale)) + (int(std::lround(bitmap.width * scale)) - width) / 2;
    int top = int(std::lround(slot->bitmap_top * fit));
    if (lineRows > 0) {
        top = std::min(top, size.ascender);
        top = std::max(top, rows - size.descender);
    }
    glyph->top = top;
    glyph->width = width;
    glyph->rows = rows;
    glyph->colour.resize(std::size_t(width) * std::size_t(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) glyph->colour[std::size_t(y) * width + x] = Average(bitmap, fit, x, y);
}

}  // namespace gpi
