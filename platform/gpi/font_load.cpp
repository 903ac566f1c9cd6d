// Loading a face at one size, rendering its ASCII and measuring it.
#include <algorithm>
#include <cmath>

#include "platform/gpi/font.h"

namespace gpi {

namespace {
// FreeType metrics are 26.6 fixed point, 64 units to a pixel. Any fraction rounds up: 64 gives 1,
// 65 gives 2.
int CeilPixels(FT_Pos value26Dot6) { return int((value26Dot6 + 63) >> 6); }

void SizeFace(FT_Face face, int pixelSize) {
    if (FT_IS_SCALABLE(face)) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
        return;
    }
    // A bitmap-only face: the strike nearest the size asked for.
    int best = 0;
    // The strict comparison keeps the earlier strike on a tie: for 14 pixels, heights 12 and 16
    // pick 12.
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::abs(face->available_sizes[i].height - pixelSize) <
            std::abs(face->available_sizes[best].height - pixelSize))
            best = i;
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, best);
}

// Which printable ASCII characters the face lacks.
typedef std::array<bool, 128> Missing;

// Needs the face already sized and emHeight set. The result tells Measure which glyphs to skip and
// FillGaps which to replace with boxes.
Missing RenderAscii(Font* font) {
    Missing missing{};
    for (std::uint32_t c = 0x20; c < 0x7F; ++c)
        missing[c] = !RenderGlyph(font->face, font->embolden, c, GlyphSize{font->info.emHeight}, &font->ascii[c]);
    font->asciiAdvance = font->ascii[' '].advance;
    // A blank with no usable advance takes the larger of x's advance and half the em, at least 1:
    // with an em of 13 and x at 8, that is max(8, 6) = 8.
    if (font->asciiAdvance <= 0)
        font->asciiAdvance = std::max(font->ascii['x'].advance, std::max(font->info.emHeight / 2, 1));
    // A missing blank becomes an inkless glyph and counts as present, otherwise FillGaps would
    // draw a box for every space.
    if (missing[' ']) {
        font->ascii[' '] = Glyph{};
        font->ascii[' '].advance = font->asciiAdvance;
        missing[' '] = false;
    }
    return missing;
}

// Runs before FillGaps: missing characters are skipped here, and the box is sized from the
// ascender found here.
void Measure(Font* font, const Missing& missing) {
    FT_Face face = font->face;
    const FT_Size_Metrics& size = face->size->metrics;
    FontInfo& info = font->info;
    info.ascender = CeilPixels(size.ascender);
    // FreeType gives the descender as negative below the baseline; it is kept here as a positive
    // depth, so -200 becomes 4 pixels.
    info.descender = CeilPixels(-size.descender);
    int height = CeilPixels(size.height);
    // The face's own figures may be smaller than its ink: make ASCII fit.
    font->uniformAscii = true;
    info.maxAdvance = 0;
    info.letterDescender = 0;
    for (std::uint32_t c = 0x20; c < 0x7F; ++c) {
        const Glyph& glyph = font->ascii[c];
        if (missing[c]) continue;
        if (glyph.width > 0 && glyph.rows > 0) {
            info.ascender = std::max(info.ascender, glyph.top);
            info.descender = std::max(info.descender, glyph.rows - glyph.top);
            // Only lowercase letters and the underscore count here, so a deep bracket or comma
            // lowers descender but not letterDescender.
            if ((c >= 'a' && c <= 'z') || c == '_')
                info.letterDescender = std::max(info.letterDescender, glyph.rows - glyph.top);
            // Ink past the advance: left 1, width 8 and advance 8 overhang by 1 pixel.
            font->inkRightOverhang = std::max(font->inkRightOverhang, glyph.left + glyph.width - glyph.advance);
            font->inkLeftOverhang = std::max(font->inkLeftOverhang, -glyph.left);
        }
        info.maxAdvance = std::max(info.maxAdvance, glyph.advance);
        if (glyph.advance != font->asciiAdvance) font->uniformAscii = false;
    }
    info.lineHeight = std::max(height, info.ascender + info.descender);
    info.averageWidth = font->ascii['x'].advance > 0 ? font->ascii['x'].advance : font->asciiAdvance;
    info.maxAdvance = std::max(info.maxAdvance, info.averageWidth);
    info.monospace = FT_IS_FIXED_WIDTH(face);
}

// Boxes for what the face lacks; the box's size needs the measurements.
void FillGaps(Font* font, const Missing& missing) {
    Glyph box = BoxGlyph(font);
    for (std::uint32_t c = 0x20; c < 0x7F; ++c)
        if (missing[c]) {
            font->ascii[c] = box;
            // BoxGlyph is at least 4 wide, so with an asciiAdvance of 3 a box ends uniformity.
            font->uniformAscii = font->uniformAscii && box.advance == font->asciiAdvance;
        }
    // Control characters show as a caret and the letter they are typed as: ^A, ^[, ^?.
    for (std::uint32_t c = 0; c < 0x20; ++c) font->ascii[c] = JoinGlyphs(font->ascii['^'], font->ascii[c ^ 0x40]);
    // 0x7F ^ 0x40 is '?', the same rule as above. The joins follow the gap loop so that a missing
    // '^' or letter contributes its box.
    font->ascii[0x7F] = JoinGlyphs(font->ascii['^'], font->ascii['?']);
}
}  // namespace

Font* LoadFont(const FaceFile& file, int points, int dpi) {
    FT_Face face = nullptr;
    if (FT_New_Face(FreeTypeLibrary(), file.path.c_str(), file.index, &face) != 0) return nullptr;
    Font* font = new Font;
    font->face = face;
    font->embolden = file.embolden;
    font->dpi = dpi;
    font->info.family = file.family.empty() && face->family_name ? face->family_name : file.family;
    font->info.points = points;
    // At 72 points to the inch, 12 points at 96 dpi give 16 pixels.
    font->info.emHeight = std::max(1, int(std::lround(double(points) * dpi / 72.0)));
    SizeFace(face, font->info.emHeight);
    // FreeType applies the transform to glyphs loaded afterwards, so it must be set before
    // RenderAscii.
    if (file.hasMatrix) {
        FT_Matrix matrix = file.matrix;
        FT_Set_Transform(face, &matrix, nullptr);
    }
    Missing missing = RenderAscii(font);
    Measure(font, missing);
    FillGaps(font, missing);
    ComputeMetrics(font, file.fullName);
    return font;
}

}  // namespace gpi
