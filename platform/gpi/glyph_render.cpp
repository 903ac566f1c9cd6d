// Turning characters into bitmaps: FreeType glyphs (coverage, or colour for
// emoji), the hollow box for characters no face has, and glyphs joined side
// by side.
#include <algorithm>

#include <ft2build.h>
#include FT_SYNTHESIS_H

#include "platform/gpi/font.h"

namespace gpi {

namespace {
// Coverage 0..255 of the pixel at column x of a bitmap row.
std::uint8_t CoverageAt(const FT_Bitmap& bitmap, const unsigned char* row, unsigned x) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
        if (bitmap.num_grays == 256) return row[x];
        return std::uint8_t(unsigned(row[x]) * 255 / (bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1));
    default: return 0;
    }
}
}  // namespace

bool RenderGlyph(FT_Face face, bool embolden, std::uint32_t codepoint, const GlyphSize& size, Glyph* glyph) {
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    if (index == 0) return false;
    return RenderGlyphIndex(face, embolden, index, size, glyph);
}

bool RenderGlyphIndex(FT_Face face, bool embolden, FT_UInt index, const GlyphSize& size, Glyph* glyph) {
    // Light hinting: crisp rows, advances kept whole so monospace stays monospace.
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
    if (FT_HAS_COLOR(face)) flags |= FT_LOAD_COLOR;
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        // A strike of fixed size (emoji are drawn at about 110 pixels) is
        // scaled to the font's em; colour outlines come at the right size.
        double scale = 1;
        if (!FT_IS_SCALABLE(face) && face->size && face->size->metrics.y_ppem > 0 && size.emHeight > 0)
            scale = double(size.emHeight) / face->size->metrics.y_ppem;
        TakeColourBitmap(slot, scale, size, glyph);
        return true;
    }
    glyph->advance = int((slot->advance.x + 32) >> 6);
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = int(bitmap.width);
    glyph->rows = int(bitmap.rows);
    glyph->coverage.assign(std::size_t(glyph->width) * std::size_t(glyph->rows), 0);
    for (int r = 0; r < glyph->rows; ++r) {
        // pitch is what moves one row down; negative when rows are stored bottom up.
        const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + std::size_t(r) * bitmap.pitch
                                                     : bitmap.buffer + std::size_t(glyph->rows - 1 - r) * -bitmap.pitch;
        for (int x = 0; x < glyph->width; ++x)
            glyph->coverage[std::size_t(r) * glyph->width + x] = CoverageAt(bitmap, row, unsigned(x));
    }
    return true;
}

Glyph BoxGlyph(const Font* font) {
    Glyph box;
    box.advance = std::max(font->asciiAdvance, 4);
    box.left = 1;
    box.width = std::max(box.advance - 2, 3);
    box.rows = std::max(font->info.ascender * 3 / 4, 3);
    box.top = box.rows;
    box.coverage.assign(std::size_t(box.width) * box.rows, 0);
    for (int r = 0; r < box.rows; ++r)
        for (int x = 0; x < box.width; ++x)
            if (r == 0 || r == box.rows - 1 || x == 0 || x == box.width - 1)
                box.coverage[std::size_t(r) * box.width + x] = 255;
    return box;
}

Glyph JoinGlyphs(const Glyph& first, const Glyph& second) {
    Glyph joined;
    joined.advance = first.advance + second.advance;
    struct Placed {
        const Glyph* glyph;
        int left;  // ink's left column from the joined pen
    };
    Placed parts[2] = {{&first, first.left}, {&second, first.advance + second.left}};
    bool any = false;
    int x0 = 0, x1 = 0, top = 0, bottom = 0;  // ink box: columns [x0, x1), rows from top down to bottom
    for (const Placed& part : parts) {
        if (part.glyph->width == 0 || part.glyph->rows == 0) continue;
        int partBottom = part.glyph->top - part.glyph->rows;
        if (!any) {
            x0 = part.left, x1 = part.left + part.glyph->width, top = part.glyph->top, bottom = partBottom;
        } else {
            x0 = std::min(x0, part.left), x1 = std::max(x1, part.left + part.glyph->width);
            top = std::max(top, part.glyph->top), bottom = std::min(bottom, partBottom);
        }
        any = true;
    }
    if (!any) return joined;
    joined.left = x0, joined.top = top, joined.width = x1 - x0, joined.rows = top - bottom;
    joined.coverage.assign(std::size_t(joined.width) * joined.rows, 0);
    for (const Placed& part : parts) {
        const Glyph& g = *part.glyph;
        for (int r = 0; r < g.rows; ++r) {
            int jr = (top - g.top) + r;
            for (int x = 0; x < g.width; ++x) {
                std::uint8_t& into = joined.coverage[std::size_t(jr) * joined.width + (part.left - x0 + x)];
                into = std::max(into, g.coverage[std::size_t(r) * g.width + x]);
            }
        }
    }
    return joined;
}

}  // namespace gpi
