// Measuring characters and runs of text.
#include "platform/gpi/font.h"
#include "platform/gpi/text_pieces.h"

namespace gpi {

int Advance(const Font* font, std::uint32_t codepoint) {
    if (!font) return 0;
    // Codepoints below 128 are looked up without the font lock. From 128 up the lock is held until
    // the advance has been read.
    if (codepoint < 128) return AsciiGlyph(font, codepoint).advance;
    std::lock_guard<std::mutex> hold(FontLock());
    return OtherGlyph(font, codepoint).advance;
}

// Returns 0 both for no font and for a font whose ASCII advances differ, so a caller must take 0
// as "measure each character".
int UniformAsciiAdvance(const Font* font) { return font && font->uniformAscii ? font->asciiAdvance : 0; }

int TextWidth(const Font* font, std::string_view text) {
    if (!font) return 0;
    GlyphLookup glyphs(font);
    int width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (font->uniformAscii) {
            // With "abe" and a combining acute the printable run is 3, but the mark claims the
            // "e": two advances are added here, and PieceAt measures "e" with its mark. A run of 0
            // falls through as well.
            std::size_t run = PlainAsciiPrefix(text, at, text.size() - at);
            width += int(run) * font->asciiAdvance;
            at += run;
            if (at == text.size()) break;
        }
        if (IsPlainAscii(text, at)) {
            width += font->ascii[static_cast<unsigned char>(text[at])].advance;
            ++at;
            continue;
        }
        Piece piece = PieceAt(glyphs, font, text, at);
        width += piece.Advance();
        at = piece.end;
    }
    return width;
}

}  // namespace gpi
