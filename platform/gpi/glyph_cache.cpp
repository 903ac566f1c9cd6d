// Glyphs beyond ASCII, rendered on first use: from the font's own face, else
// from the closest face fontconfig knows that has the character, else a box.
#include <map>
#include <tuple>

#include "platform/gpi/font.h"
#include "platform/text/properties.h"

namespace gpi {

// Faces loaded only to draw characters another face lacks, by (file, face index, pixel size).
FT_Face FallbackFace(const FaceFile& file, int pixelSize) {
    // Kept to the end of the process, like the fonts that use them.
    static auto& faces = *new std::map<std::tuple<std::string, int, int>, FT_Face>;
    auto key = std::make_tuple(file.path, file.index, pixelSize);
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(FreeTypeLibrary(), file.path.c_str(), file.index, &face) != 0) {
        face = nullptr;
    } else if (FT_IS_SCALABLE(face)) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    } else if (face->num_fixed_sizes > 0) {
        FT_Select_Size(face, 0);
    }
    faces.emplace(key, face);
    return face;
}

const Glyph& OtherGlyph(const Font* font, std::uint32_t codepoint) {
    auto found = font->others.find(codepoint);
    if (found != font->others.end()) return found->second;
    Glyph glyph;
    // An emoji is drawn in colour when a face has it so, before the font's own.
    const bool colour = text::PropertiesOf(codepoint).emoji && !FT_HAS_COLOR(font->face);
    if (colour || !RenderGlyph(font->face, font->embolden, codepoint, font->Size(), &glyph)) {
        FaceFile file;
        FT_Face fallback = nullptr;
        if (FindFaceWithChar(font, codepoint, &file, colour)) fallback = FallbackFace(file, font->info.emHeight);
        if (!fallback || !RenderGlyph(fallback, file.embolden, codepoint, font->Size(), &glyph)) glyph = BoxGlyph(font);
    }
    // Map nodes never move, so the reference stays good while others are added.
    return font->others.emplace(codepoint, std::move(glyph)).first->second;
}

}  // namespace gpi
