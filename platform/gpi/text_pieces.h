// How a run of text is laid out, piece by piece, alike for drawing and for
// measuring: printable ASCII one glyph a byte from the font's table, any
// other character that stands alone as one glyph, and stretches of clusters
// the shaper lays out (a letter with its marks, emoji sequences, complex
// scripts).  Printable ASCII followed by a mark of its own goes to the
// shaper with its mark.
#pragma once
// The small tests below run for every character drawn: always inlined.

#include <algorithm>
#include <string_view>

#include "platform/gpi/font.h"
#include "platform/gpi/text_scan.h"
#include "platform/text/cluster.h"
#include "platform/text/properties.h"
#include "platform/text/utf8.h"

namespace gpi {

// A mark, joiner or the like at text[pos] that belongs to the character before it.
[[gnu::always_inline]] inline bool JoinsBefore(std::string_view text, std::size_t pos) {
    // Nothing below U+0300 joins the character before it.
    if (pos >= text.size() || static_cast<unsigned char>(text[pos]) < 0xCC) return false;
    text::Char c = text::DecodeAt(text, pos);
    if (c.Invalid()) return false;
    text::Break b = text::PropertiesOf(c.codepoint).breaks;
    return b == text::Break::Extend || b == text::Break::ZWJ || b == text::Break::SpacingMark;
}

// Printable ASCII at text[at] that is drawn from the table.
[[gnu::always_inline]] inline bool IsPlainAscii(std::string_view text, std::size_t at) {
    return IsPrintableAscii(static_cast<unsigned char>(text[at])) && !JoinsBefore(text, at + 1);
}

// How many of the (at most `limit`) bytes at text[at] are plain ASCII.
[[gnu::always_inline]] inline std::size_t PlainAsciiPrefix(std::string_view text, std::size_t at, std::size_t limit) {
    std::size_t run = PrintableAsciiPrefix(text.data() + at, std::min(limit, text.size() - at));
    if (run > 0 && JoinsBefore(text, at + run)) --run;
    return run;
}

// Whether a character of properties `p` that ends at text[end] is a
// cluster on its own.  Quick for what mostly follows: ASCII, or a character
// that never joins the one before it.
[[gnu::always_inline]] inline bool EndsItsCluster(std::string_view text, std::size_t start, std::size_t end,
                                                  const text::Properties& p) {
    switch (p.breaks) {
    case text::Break::Prepend:
    case text::Break::L:
    case text::Break::V:
    case text::Break::T:
    case text::Break::LV:
    case text::Break::LVT:
    case text::Break::RegionalIndicator: return text::NextCluster(text, start) == end;
    default: return !JoinsBefore(text, end);
    }
}

// Whether the cluster at text[at] goes to the shaper; when not, `c` is its character.
[[gnu::always_inline]] inline bool NeedsShaping(std::string_view text, std::size_t at, text::Char* c) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        *c = text::Char{byte, 1};
        return IsPrintableAscii(byte) && JoinsBefore(text, at + 1);
    }
    *c = text::DecodeAt(text, at);
    if (c->Invalid()) return false;
    text::Properties p = text::PropertiesOf(c->codepoint);
    return p.shaped || !EndsItsCluster(text, at, at + c->bytes, p);
}

struct Piece {
    std::size_t end;          // where the next piece starts
    const Glyph* glyph;       // one glyph, or
    const ShapedRun* shaped;  // a shaped stretch
    int Advance() const { return glyph ? glyph->advance : shaped->width; }
};

// The piece at text[at], where no plain ASCII is: one glyph (a control
// character as ^X, a character beyond ASCII), or the stretch of clusters
// from there that go to the shaper.
inline Piece PieceAt(GlyphLookup& glyphs, const Font* font, std::string_view text, std::size_t at) {
    text::Char c;
    if (!NeedsShaping(text, at, &c)) return Piece{at + c.bytes, &glyphs(c.codepoint), nullptr};
    std::size_t end = text::NextCluster(text, at);
    while (end < text.size() && NeedsShaping(text, end, &c)) end = text::NextCluster(text, end);
    glyphs.Hold();
    return Piece{end, nullptr, &Shape(font, text.substr(at, end - at))};
}

}  // namespace gpi
