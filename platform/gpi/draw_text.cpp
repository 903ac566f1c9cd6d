// Drawing a run of text: characters left of the clip are passed over without
// rendering (ASCII by table, whole runs at once for fonts whose ASCII shares
// one advance), characters inside are blended in, and drawing stops at the
// clip's right edge.  A long line costs what its visible part costs, plus a
// cheap scan of the bytes before it.
//
// The x returned is behind the last character when the run ends inside the
// clip.  When it goes on past the right edge, it is the pen where drawing
// stopped, at or beyond that edge: anything drawn from there is invisible
// too, and TextWidth gives the whole run's width when that is wanted.
#include "platform/gpi/clip.h"
#include "platform/gpi/font.h"
#include "platform/gpi/text_pieces.h"

namespace gpi {

namespace {
// Mixes `over` into `under` at coverage 0..255, red and blue in one multiply,
// green in another (coverage scaled to 0..256 so that 255 is all `over`).
inline std::uint32_t Mix(std::uint32_t under, std::uint32_t over, std::uint32_t coverage) {
    std::uint32_t a = coverage + (coverage >> 7), b = 256 - a;
    std::uint32_t redBlue = (((over & 0xFF00FF) * a + (under & 0xFF00FF) * b) >> 8) & 0xFF00FF;
    std::uint32_t green = (((over & 0x00FF00) * a + (under & 0x00FF00) * b) >> 8) & 0x00FF00;
    return redBlue | green;
}

// A premultiplied colour pixel 0xAARRGGBB over `under`.
inline std::uint32_t Over(std::uint32_t under, std::uint32_t over) {
    std::uint32_t alpha = over >> 24;
    if (alpha == 255) return over & 0xFFFFFF;
    std::uint32_t keep = 255 - alpha;
    std::uint32_t redBlue = (((under & 0xFF00FF) * keep + 0x800080) >> 8) & 0xFF00FF;
    std::uint32_t green = (((under & 0x00FF00) * keep + 0x008000) >> 8) & 0x00FF00;
    return (over & 0xFFFFFF) + (redBlue | green);
}

// Blends a glyph in at pen (penX, baselineY), surface pixels: its coverage
// in `colour`, or a colour glyph's own pixels.
void BlendGlyph(Surface& surface, const Box& clip, int penX, int baselineY, const Glyph& glyph, Colour colour) {
    if (glyph.width == 0 || glyph.rows == 0) return;
    int inkX = penX + glyph.left;
    int fromX = std::max(inkX, clip.x0), toX = std::min(inkX + glyph.width, clip.x1);
    // Row r of the bitmap (top first) is surface row topY - r.
    int topY = baselineY + glyph.top - 1;
    int fromRow = std::max(0, topY - (clip.y1 - 1)), toRow = std::min(glyph.rows, topY - clip.y0 + 1);
    if (fromX >= toX || fromRow >= toRow) return;
    if (!glyph.colour.empty()) {
        for (int r = fromRow; r < toRow; ++r) {
            std::uint32_t* row = surface.Row(topY - r);
            const std::uint32_t* pixels = glyph.colour.data() + std::size_t(r) * glyph.width - inkX;
            for (int x = fromX; x < toX; ++x)
                if (pixels[x] >> 24) row[x] = Over(row[x], pixels[x]);
        }
        return;
    }
    for (int r = fromRow; r < toRow; ++r) {
        std::uint32_t* row = surface.Row(topY - r);
        const std::uint8_t* coverage = glyph.coverage.data() + std::size_t(r) * glyph.width - inkX;
        for (int x = fromX; x < toX; ++x) {
            std::uint32_t a = coverage[x];
            if (a == 255) {
                row[x] = colour;
            } else if (a != 0) {
                row[x] = Mix(row[x], colour, a);
            }
        }
    }
}

void BlendShaped(Surface& surface, const Box& clip, const Font* font, int penX, int baselineY, const ShapedRun& run,
                 Colour colour) {
    for (const ShapedGlyph& placed : run.glyphs)
        BlendGlyph(surface, clip, penX + placed.x, baselineY + placed.y, ShapedGlyphImage(font, placed), colour);
}
}  // namespace

int DrawText(PS& ps, int x, int baselineY, std::string_view text, Colour colour) {
    const Font* font = ps.font ? ps.font : DefaultFont();
    if (!font || !Attach(ps)) return x;
    Box clip = ClipBox(ps);
    // The clip's left and right edges in window coordinates, where the pen is.
    const int clipLeft = clip.x0 - ps.origin.x, clipRight = clip.x1 - ps.origin.x;
    GlyphLookup glyphs(font);
    int pen = x;
    std::size_t at = 0;

    // Pieces whose ink ends at or before the clip's left edge.
    while (at < text.size()) {
        if (font->uniformAscii) {
            // k plain ASCII characters are all left of the clip when the
            // k-th one's ink, up to its advance plus the overhang, ends there.
            // Runs are measured first and divided only when they reach into
            // the clip, so text with many short runs costs no division each.
            const int limit = clipLeft - font->inkRightOverhang;
            std::size_t run = PlainAsciiPrefix(text, at, 1024);
            if ((long long)pen + (long long)run * font->asciiAdvance > limit)
                run = pen >= limit ? 0 : std::size_t(((long long)limit - pen) / font->asciiAdvance);
            pen += int(run) * font->asciiAdvance;
            at += run;
        } else {
            // Each plain ASCII character's advance from the table.
            const long long limit = (long long)clipLeft - font->inkRightOverhang;
            const std::size_t run = at + PlainAsciiPrefix(text, at, 1024);
            while (at < run) {
                int advance = font->ascii[static_cast<unsigned char>(text[at])].advance;
                if (pen + advance > limit) break;
                pen += advance;
                ++at;
            }
        }
        if (at == text.size()) break;
        int inkRight, advance;
        std::size_t end;
        if (IsPlainAscii(text, at)) {
            const Glyph& glyph = font->ascii[static_cast<unsigned char>(text[at])];
            inkRight = glyph.width == 0 ? 0 : glyph.left + glyph.width;
            advance = glyph.advance;
            end = at + 1;
        } else {
            Piece piece = PieceAt(glyphs, font, text, at);
            if (piece.glyph) inkRight = piece.glyph->width == 0 ? 0 : piece.glyph->left + piece.glyph->width;
            else inkRight = piece.shaped->inkRight;
            advance = piece.Advance();
            end = piece.end;
        }
        if (pen + inkRight > clipLeft || pen + advance > clipLeft) break;
        pen += advance;
        at = end;
    }

    // Pieces inside, until one starts past the right edge.
    const int penX = ps.origin.x, baseline = baselineY + ps.origin.y;
    while (at < text.size() && pen - font->inkLeftOverhang < clipRight) {
        if (IsPlainAscii(text, at)) {
            const Glyph& glyph = font->ascii[static_cast<unsigned char>(text[at])];
            BlendGlyph(*ps.surface, clip, pen + penX, baseline, glyph, colour);
            pen += glyph.advance;
            ++at;
            continue;
        }
        Piece piece = PieceAt(glyphs, font, text, at);
        if (piece.glyph) BlendGlyph(*ps.surface, clip, pen + penX, baseline, *piece.glyph, colour);
        else BlendShaped(*ps.surface, clip, font, pen + penX, baseline, *piece.shaped, colour);
        pen += piece.Advance();
        at = piece.end;
    }
    return pen;
}

}  // namespace gpi
