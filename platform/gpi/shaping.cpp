// Stretches of text that are not one glyph per character -- a letter with
// combining marks, an emoji sequence or flag, a word of a complex script --
// shaped with HarfBuzz.  Each cluster is drawn by the first face that has
// all its characters (the font's own, else a fallback fontconfig finds; a
// colour face for emoji asked for as such), and the clusters of one face are
// shaped together, so that letters that join across clusters still join.
// Shaped stretches are kept by their bytes: a pane redrawn, or a line
// measured again, shapes nothing twice.
#include <hb-ft.h>
#include <hb.h>

#include <cmath>

#include "platform/gpi/font.h"
#include "platform/gpi/harfbuzz_library.h"
#include "platform/text/cluster.h"
#include "platform/text/properties.h"
#include "platform/text/utf8.h"

namespace gpi {

namespace {

// Stretches kept per font before the store starts afresh.
constexpr std::size_t kShapedKept = 1024;

hb_font_t* ShaperOf(const Font* font, FaceSlot& slot) {
    if (!slot.shaper) {
        hb_face_t* face = hb_ft_face_create_referenced(slot.face);
        hb_font_t* shaper = hb_font_create(face);
        hb_face_destroy(face);
        // Positions come in 1/64 pixels at the font's em, bitmap faces included.
        const int scale = font->info.emHeight * 64;
        hb_font_set_scale(shaper, scale, scale);
        slot.shaper = shaper;
    }
    return static_cast<hb_font_t*>(slot.shaper);
}

std::uint32_t SlotOf(const Font* font, FT_Face face, bool embolden) {
    if (font->faces.empty()) font->faces.push_back(FaceSlot{font->face, font->embolden, nullptr});
    for (std::size_t i = 0; i < font->faces.size(); ++i)
        if (font->faces[i].face == face) return std::uint32_t(i);
    font->faces.push_back(FaceSlot{face, embolden, nullptr});
    return std::uint32_t(font->faces.size() - 1);
}

// Calls each(codepoint, properties) for the characters of a cluster.
template <class Each>
void ForEachChar(std::string_view cluster, Each each) {
    for (std::size_t at = 0; at < cluster.size();) {
        text::Char c = text::DecodeAt(cluster, at);
        each(c.codepoint, text::PropertiesOf(c.codepoint));
        at += c.bytes;
    }
}

// The face has every character of the cluster that shows.
bool HasAll(FT_Face face, std::string_view cluster) {
    bool all = true;
    ForEachChar(cluster, [&](std::uint32_t cp, const text::Properties& p) {
        if (!p.ignorable && FT_Get_Char_Index(face, cp) == 0) all = false;
    });
    return all;
}

// Emoji presentation: asked for with a variation selector 16, a flag, a
// skin tone or pictographs joined by ZWJ, or a character's own unless a
// variation selector 15 asks for text.
bool WantsColour(std::string_view cluster) {
    bool asked = false, pictograph = false, joiner = false, emoji = false, asText = false;
    ForEachChar(cluster, [&](std::uint32_t cp, const text::Properties& p) {
        if (cp == 0xFE0F || (cp >= 0x1F1E6 && cp <= 0x1F1FF) || (cp >= 0x1F3FB && cp <= 0x1F3FF)) asked = true;
        asText = asText || cp == 0xFE0E;
        joiner = joiner || cp == 0x200D;
        pictograph = pictograph || p.pictographic;
        emoji = emoji || p.emoji;
    });
    return asked || (pictograph && joiner) || (emoji && !asText);
}

std::uint32_t FirstShown(std::string_view cluster) {
    std::uint32_t first = 0;
    bool found = false;
    ForEachChar(cluster, [&](std::uint32_t cp, const text::Properties& p) {
        if (!found && !p.ignorable) first = cp, found = true;
    });
    return found ? first : text::DecodeChar(cluster).codepoint;
}

std::uint32_t SlotFor(const Font* font, std::string_view cluster) {
    const bool colour = WantsColour(cluster);
    if (!colour && HasAll(font->face, cluster)) return SlotOf(font, font->face, font->embolden);
    FaceFile file;
    if (FindFaceWithChar(font, FirstShown(cluster), &file, colour))
        if (FT_Face fallback = FallbackFace(file, font->info.emHeight)) return SlotOf(font, fallback, file.embolden);
    return SlotOf(font, font->face, font->embolden);
}

hb_buffer_t* Buffer() {
    static hb_buffer_t* buffer = hb_buffer_create();  // used under FontLock() only; kept for the process
    hb_buffer_clear_contents(buffer);
    return buffer;
}

// Without HarfBuzz (an installation that lacks it): each cluster is the
// glyph of its first character that shows, in the face that has it.
int PlaceOneGlyphEachCluster(const Font* font, std::string_view stretch, ShapedRun* run) {
    int pen = 0;
    for (std::size_t at = 0; at < stretch.size();) {
        const std::size_t end = text::NextCluster(stretch, at);
        const std::string_view cluster = stretch.substr(at, end - at);
        const std::uint32_t slot = SlotFor(font, cluster);
        const ShapedGlyph placed{slot, FT_Get_Char_Index(font->faces[slot].face, FirstShown(cluster)), pen, 0};
        run->glyphs.push_back(placed);
        pen += ShapedGlyphImage(font, placed).advance;
        at = end;
    }
    return pen;
}

// Shaped by HarfBuzz; returns where the pen ends.
int PlaceShaped(const Font* font, std::string_view stretch, ShapedRun* run) {
    int pen = 0;
    for (std::size_t at = 0; at < stretch.size();) {
        // The clusters one face draws, shaped together.
        std::size_t end = text::NextCluster(stretch, at);
        const std::uint32_t slot = SlotFor(font, stretch.substr(at, end - at));
        while (end < stretch.size()) {
            std::size_t next = text::NextCluster(stretch, end);
            if (SlotFor(font, stretch.substr(end, next - end)) != slot) break;
            end = next;
        }
        hb_buffer_t* buffer = Buffer();
        hb_buffer_add_utf8(buffer, stretch.data(), int(stretch.size()), unsigned(at), int(end - at));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(ShaperOf(font, font->faces[slot]), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            const hb_glyph_position_t& p = positions[i];
            run->glyphs.push_back(ShapedGlyph{slot, infos[i].codepoint, pen + int(std::lround(p.x_offset / 64.0)),
                                              int(std::lround(p.y_offset / 64.0))});
            // Whole pixels a glyph, as the characters drawn one by one advance.
            pen += int(std::lround(p.x_advance / 64.0));
        }
        at = end;
    }
    return pen;
}

ShapedRun ShapeAfresh(const Font* font, std::string_view stretch) {
    ShapedRun run;
    run.width = ShaperLoaded() ? PlaceShaped(font, stretch, &run) : PlaceOneGlyphEachCluster(font, stretch, &run);
    for (const ShapedGlyph& placed : run.glyphs) {
        const Glyph& glyph = ShapedGlyphImage(font, placed);
        if (glyph.width > 0) run.inkRight = std::max(run.inkRight, placed.x + glyph.left + glyph.width);
    }
    return run;
}

}  // namespace

const ShapedRun& Shape(const Font* font, std::string_view stretch) {
    if (auto found = font->shaped.find(stretch); found != font->shaped.end()) return found->second;
    if (font->shaped.size() >= kShapedKept) font->shaped.clear();
    return font->shaped.emplace(std::string(stretch), ShapeAfresh(font, stretch)).first->second;
}

const Glyph& ShapedGlyphImage(const Font* font, const ShapedGlyph& placed) {
    const std::uint64_t key = std::uint64_t(placed.slot) << 32 | placed.index;
    if (auto found = font->indexed.find(key); found != font->indexed.end()) return found->second;
    const FaceSlot& slot = font->faces[placed.slot];
    Glyph glyph;
    // Glyph 0 is what a face draws for a character it lacks: our box instead.
    if (placed.index == 0 || !RenderGlyphIndex(slot.face, slot.embolden, placed.index, font->Size(), &glyph))
        glyph = BoxGlyph(font);
    return font->indexed.emplace(key, std::move(glyph)).first->second;
}

}  // namespace gpi
