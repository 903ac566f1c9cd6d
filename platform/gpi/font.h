// What a Font is inside the graphics layer: a FreeType face at one pixel
// size, its measurements, and the coverage bitmaps of the characters drawn.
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

// One character's ink as 8-bit coverage, placed relative to the pen on the
// baseline (y upwards).
struct Glyph {
    int advance = 0;                    // pen movement, pixels
    int left = 0;                       // ink's left column, from the pen
    int top = 0;                        // ink's top edge, above the baseline
    int width = 0;                      // ink columns
    int rows = 0;                       // ink rows
    std::vector<std::uint8_t> coverage; // rows * width, top row first, 0..255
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
    mutable void* fallbackFonts = nullptr; // FcFontSet* sorted by closeness to this face, made on demand under FontLock()
};

// Guards FreeType, fontconfig, the font cache and every Font's `others`.
// Font::ascii is complete before a Font is published and needs no lock.
std::mutex& FontLock();
FT_Library FreeTypeLibrary();  // call with FontLock() held

// Where fontconfig found a face.
struct FaceFile {
    std::string path;      // file to load
    int index = 0;         // face (and named instance) inside the file
    std::string family;    // family name
    std::string fullName;  // family and style, e.g. "DejaVu Sans Mono Bold"
    bool embolden = false; // no real bold exists: embolden the outlines
    bool hasMatrix = false; // fontconfig asks for a transform (synthetic italic)
    FT_Matrix matrix{};     // that transform, when hasMatrix
};

// All with FontLock() held.
// The face fontconfig finds closest to `face` ("DejaVu Sans Bold", "Courier", ...).
bool MatchFace(std::string_view face, FaceFile* found);
// The family fontconfig's "monospace" resolves to.
std::string MonospaceFamily();
// A face that has `codepoint`, sorted by closeness to `font`; false when no
// installed face has it.
bool FindFaceWithChar(const Font* font, std::uint32_t codepoint, FaceFile* found);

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
    explicit GlyphLookup(const Font* font) : font_(font), hold_(FontLock(), std::defer_lock) {}
    const Glyph& operator()(std::uint32_t codepoint) {
        if (codepoint < 128) return font_->ascii[codepoint];
        if (!hold_.owns_lock()) {
            hold_.lock();
            recent_.fill(Recent{0, nullptr});
        }
        // Text beyond ASCII repeats its characters: most finds end here, not in the map.
        Recent& recent = recent_[codepoint % recent_.size()];
        if (recent.codepoint != codepoint) recent = Recent{codepoint, &OtherGlyph(font_, codepoint)};
        return *recent.glyph;
    }

  private:
    struct Recent {
        std::uint32_t codepoint;  // 0 when empty: ASCII never gets here
        const Glyph* glyph;
    };
    const Font* font_;                   // the font looked in
    std::unique_lock<std::mutex> hold_;  // FontLock(), once needed
    std::array<Recent, 64> recent_;      // glyphs found lately, by code point modulo 64; filled when hold_ is taken
};

// Renders one glyph of `face` at its current size; false when the face has no
// such character.
bool RenderGlyph(FT_Face face, bool embolden, std::uint32_t codepoint, Glyph* glyph);
// A hollow box the size of a character: for characters no face has.
Glyph BoxGlyph(const Font* font);
// `second` placed behind `first`: one glyph with both inks.
Glyph JoinGlyphs(const Glyph& first, const Glyph& second);

}  // namespace gpi
