// What a Font is inside the graphics layer: a FreeType face at one pixel
// size, its measurements, the bitmaps of the characters drawn, and the
// faces and shaped stretches of text beyond plain characters.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gpi/gpi.h"

namespace gpi {

// One glyph's ink, placed relative to the pen on the baseline (y upwards):
// 8-bit coverage drawn in the text's colour, or (colour glyphs: emoji)
// pixels of their own.
struct Glyph {
    int advance = 0;                     // pen movement, pixels
    int left = 0;                        // ink's left column, from the pen
    int top = 0;                         // ink's top edge, above the baseline
    int width = 0;                       // ink columns
    int rows = 0;                        // ink rows
    std::vector<std::uint8_t> coverage;  // rows * width, top row first, 0..255; empty for a colour glyph
    std::vector<std::uint32_t> colour;   // rows * width, top row first, premultiplied 0xAARRGGBB; empty unless colour
};

// How big the glyphs of a font are to be drawn: what bitmap strikes (whose
// size is fixed) are scaled to, and the line box that colour glyphs must
// stay inside.
struct GlyphSize {
    int emHeight = 0;   // pixels
    int ascender = 0;   // line box above the baseline, pixels; 0: not known yet, no limit
    int descender = 0;  // line box below the baseline, pixels
};

// A face a font draws with (its own or a fallback), as the shaper sees it.
struct FaceSlot {
    FT_Face face = nullptr;  // sized to the font's em (bitmap faces: their strike)
    bool embolden = false;   // fontconfig asks for synthetic bold
    void* shaper = nullptr;  // hb_font_t* at the font's em, made on first use
};

// One glyph of a shaped stretch, placed from the stretch's start.
struct ShapedGlyph {
    std::uint32_t slot;   // index into Font::faces
    std::uint32_t index;  // glyph index in that face
    int x;                // pen position plus offset, pixels from the stretch's start
    int y;                // offset above the baseline, pixels
};
struct ShapedRun {
    int width = 0;                    // advance of the whole stretch
    int inkRight = 0;                 // rightmost ink column + 1, from the stretch's start
    std::vector<ShapedGlyph> glyphs;  // in drawing order, left to right
};

// Lookups in a map of strings by string_view, without making a string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Font {
    FontInfo info;                 // what callers may read (Info)
    FONTMETRICS metrics{};         // what GpiQueryFontMetrics answers
    FT_Face face = nullptr;        // the loaded face, sized to info.emHeight
    bool embolden = false;         // fontconfig asks for synthetic bold
    int dpi = 96;                  // resolution the size was computed for
    std::array<Glyph, 128> ascii;  // 0..127 rendered up front, controls as "^X"; read without a lock
    bool uniformAscii = false;     // every printable ASCII character has asciiAdvance
    int asciiAdvance = 0;          // advance of ' ' (of all printable ASCII when uniformAscii)
    int inkRightOverhang = 0;      // most ink any ASCII glyph has right of its advance, >= 0
    int inkLeftOverhang = 0;       // most ink any ASCII glyph has left of its pen, >= 0
    mutable std::unordered_map<std::uint32_t, Glyph> others;  // beyond ASCII, filled on demand under FontLock()
    mutable void* fallbackFonts =
        nullptr;  // FcFontSet* sorted by closeness to this face, made on demand under FontLock()
    // All below under FontLock().
    mutable std::vector<FaceSlot> faces;  // [0] is `face`; fallbacks behind it as the shaper needs them
    mutable std::unordered_map<std::uint64_t, Glyph> indexed;  // glyphs by (slot << 32 | glyph index)
    mutable std::unordered_map<std::string, ShapedRun, StringHash, std::equal_to<>> shaped;  // stretches by their bytes

    GlyphSize Size() const { return GlyphSize{info.emHeight, info.ascender, info.descender}; }
};

// Guards FreeType, fontconfig, the font cache and every Font's `others`.
// Font::ascii is complete before a Font is published and needs no lock.
std::mutex& FontLock();
FT_Library FreeTypeLibrary();  // call with FontLock() held

// Where fontconfig found a face.
struct FaceFile {
    std::string path;        // file to load
    int index = 0;           // face (and named instance) inside the file
    std::string family;      // family name
    std::string fullName;    // family and style, e.g. "DejaVu Sans Mono Bold"
    bool embolden = false;   // no real bold exists: embolden the outlines
    bool hasMatrix = false;  // fontconfig asks for a transform (synthetic italic)
    FT_Matrix matrix{};      // that transform, when hasMatrix
};

// All with FontLock() held.
// The face fontconfig finds closest to `face` ("DejaVu Sans Bold", "Courier", ...).
bool MatchFace(std::string_view face, FaceFile* found);
// The family fontconfig's "monospace" resolves to.
std::string MonospaceFamily();
// A face that has `codepoint`, sorted by closeness to `font` (a colour face
// first when `colour`); false when no installed face has it.
bool FindFaceWithChar(const Font* font, std::uint32_t codepoint, FaceFile* found, bool colour = false);
// The face of a fallback font found, loaded at `pixelSize` (kept for the process).
FT_Face FallbackFace(const FaceFile& file, int pixelSize);

// "size.Face" split; false when it cannot be parsed.
struct FontRequest {
    int points = 0;    // 1..200
    std::string face;  // as given, blanks around it removed
};
bool ParseFontName(std::string_view nameSize, FontRequest* request);

// Loads `file` at `points` and `dpi` and renders its ASCII (FontLock() held);
// nullptr when FreeType cannot load it.
Font* LoadFont(const FaceFile& file, int points, int dpi);

// Fills font->metrics from the loaded, measured font.
void ComputeMetrics(Font* font, const std::string& fullName);

// The glyph for a code point: ASCII from the table, anything else rendered
// on first use (from this face, a fallback face or as a hollow box).
inline const Glyph& AsciiGlyph(const Font* font, std::uint32_t codepoint) { return font->ascii[codepoint]; }
const Glyph& OtherGlyph(const Font* font, std::uint32_t codepoint);  // FontLock() held

// Glyph lookups for one run of text: ASCII without a lock; FontLock() taken
// at the first character beyond ASCII and held until the run is done.
class GlyphLookup {
public:
    explicit GlyphLookup(const Font* lookIn) : font(lookIn), hold(FontLock(), std::defer_lock) {}
    const Glyph& operator()(std::uint32_t codepoint) {
        if (codepoint < 128) return font->ascii[codepoint];
        Hold();
        // Text beyond ASCII repeats its characters: most finds end here, not in the map.
        Recent& recent = recentGlyphs[codepoint % recentGlyphs.size()];
        if (recent.codepoint != codepoint) recent = Recent{codepoint, &OtherGlyph(font, codepoint)};
        return *recent.glyph;
    }

    // FontLock(), for the shaper's lookups too.
    void Hold() {
        if (hold.owns_lock()) return;
        hold.lock();
        recentGlyphs.fill(Recent{0, nullptr});
    }

private:
    struct Recent {
        std::uint32_t codepoint;  // 0 when empty: ASCII never gets here
        const Glyph* glyph;
    };
    const Font* font;                     // the font looked in
    std::unique_lock<std::mutex> hold;    // FontLock(), once needed
    std::array<Recent, 64> recentGlyphs;  // glyphs found lately, by code point modulo 64; filled when hold is taken
};

// Renders one glyph of `face` (at its current size; a bitmap strike scaled
// to `size`, colour kept); false when the face has no such character.
bool RenderGlyph(FT_Face face, bool embolden, std::uint32_t codepoint, const GlyphSize& size, Glyph* glyph);
bool RenderGlyphIndex(FT_Face face, bool embolden, FT_UInt index, const GlyphSize& size, Glyph* glyph);
// A colour bitmap (FreeType's BGRA) at `scale`, fitted into the line box.
void TakeColourBitmap(FT_GlyphSlot slot, double scale, const GlyphSize& size, Glyph* glyph);

// The shaped form of a stretch of text that is not drawn one glyph per
// character (marks over their base, emoji sequences, complex scripts),
// cached by its bytes (FontLock() held; valid until the next call).
const ShapedRun& Shape(const Font* font, std::string_view stretch);
// A glyph of a shaped stretch (FontLock() held).
const Glyph& ShapedGlyphImage(const Font* font, const ShapedGlyph& placed);
// A hollow box the size of a character: for characters no face has.
Glyph BoxGlyph(const Font* font);
// `second` placed behind `first`: one glyph with both inks.
Glyph JoinGlyphs(const Glyph& first, const Glyph& second);

}  // namespace gpi
