// The graphics layer's interface inside the platform: framebuffers, fonts,
// presentation spaces and drawing.  Coordinates are the platform's: origin
// at the bottom left, y upwards; a framebuffer's row 0 is its bottom row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/gpi.h"
#include "platform/api/types.h"

namespace gpi {

// 0x00RRGGBB
typedef std::uint32_t Colour;
inline Colour ColourFromRGB(const RGB& rgb) { return (Colour(rgb.bRed) << 16) | (Colour(rgb.bGreen) << 8) | rgb.bBlue; }
inline RGB RGBFromColour(Colour c) { return RGB{BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF)}; }

// The pixels of one top-level window.  They are reached a row at a time
// through Row and nothing else: a scroll may move whole rows by reordering
// them instead of copying pixels (ReorderRows), so the rows lie in memory in
// no order a reader could rely on.
class Surface {
public:
    Surface() = default;
    Surface(int cx, int cy, std::uint32_t fill = 0);
    Surface(const Surface& other);  // a copy has its rows in order
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;
    ~Surface() = default;

    int Width() const { return width; }
    int Height() const { return height; }
    void Resize(int cx, int cy);  // contents undefined afterwards, rows in order
    void Release();               // gives the pixels back: 0 x 0
    // Bytes held for pixels: 0 once released.
    std::size_t HeldBytes() const { return (pixels.capacity() + kept.capacity()) * sizeof(std::uint32_t); }

    // Row y (0 at the bottom): Width() pixels, 0x00RRGGBB.
    std::uint32_t* Row(int y) { return rows.empty() ? pixels.data() + std::size_t(y) * std::size_t(width) : rows[y]; }
    const std::uint32_t* Row(int y) const {
        return rows.empty() ? pixels.data() + std::size_t(y) * std::size_t(width) : rows[y];
    }
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void Fill(std::uint32_t colour);
    // A copy of every pixel in order: row 0 first, each row from its left.
    std::vector<std::uint32_t> Pixels() const;
    // The same size and the same pixels, however each keeps its rows.
    bool operator==(const Surface& other) const;
    // Moves rows [bottom, top) of the columns [left, right) by dy, reordering
    // whole rows: the pixels beside the columns, and those the move leaves
    // behind unless keepLeftBehind is false, are put back as they were, so
    // the outcome is that of copying.  Worth it where the columns are nearly
    // the surface's width (a pane scrolled by a line).
    void ReorderRows(int left, int bottom, int right, int top, int dy, bool keepLeftBehind);

private:
    int width = 0;                      // pixels
    int height = 0;                     // pixels
    std::vector<std::uint32_t> pixels;  // the rows, in the order rows says once reordered
    std::vector<std::uint32_t*> rows;   // where each row starts in pixels once reordered; else empty
    std::vector<std::uint32_t> kept;    // what a reordering puts back, kept for the next (fresh pages cost)
};

// Dots per inch used to turn points into pixels (the host sets it).
void SetDpi(int dpi);
int Dpi();

// A font at one size.  Fonts are cached and live as long as the process.
struct Font;

// "size.Face" (e.g. "10.DejaVu Sans Mono", "12.Courier", "9.Sans"): face
// found with fontconfig, size in points.  nullptr when the string cannot be
// parsed or no face at all can be loaded.
Font* OpenFont(std::string_view nameSize);
// The installed font families a user can choose from: the monospace ones
// (monospace true) or the sans-serif ones; sorted, each once.
std::vector<std::string> ListFamilies(bool monospace);
// The platform's default font: a monospace face.
Font* DefaultFont();
// The "size.Face" string the platform's default font answers to.
const char* DefaultFontName();
// Starts finding the default face in the background, so that the first
// font opened later is quick; FinishPrewarming waits for it to end.
void PrewarmFonts();
void FinishPrewarming();

struct FontInfo {
    std::string family;       // family name found
    int points = 0;           // size asked for, points
    int emHeight = 0;         // pixels
    int ascender = 0;         // pixels above the baseline
    int descender = 0;        // pixels below the baseline, positive
    int letterDescender = 0;  // pixels the lower-case letters and '_' reach below the baseline
    int lineHeight = 0;       // baseline to baseline, pixels
    int averageWidth = 0;
    int maxAdvance = 0;
    bool monospace = false;
};
const FontInfo& Info(const Font* font);
void FillMetrics(const Font* font, FONTMETRICS* metrics);

// Horizontal advance of one character in pixels.
int Advance(const Font* font, std::uint32_t codepoint);
// Width of a byte string drawn as one run (no tabs or line breaks inside).
int TextWidth(const Font* font, std::string_view text);
// The advance every printable ASCII character has in the font, 0 when they differ.
int UniformAsciiAdvance(const Font* font);

// A presentation space: where and how drawing lands.
struct PS {
    Surface* surface = nullptr;  // the framebuffer drawn into
    POINTL origin{0, 0};         // the window's bottom-left corner in the surface
    RECTL clip{0, 0, 0, 0};      // drawing limit, in window coordinates
    const Font* font = nullptr;  // current font (never null once made)
    Colour colour = 0x000000;    // text colour
    // Makes the framebuffer on the first drawing when surface is null: a
    // space only asked about its font makes none.
    std::function<Surface*()> attach;
};

HPS CreatePS(const PS& ps);  // a handle for the API's functions
PS* FromHandle(HPS hps);     // nullptr for an unknown handle
void DestroyPS(HPS hps);

// Drawing, all in the PS's window coordinates, clipped to ps.clip and the surface.
void FillRect(PS& ps, const RECTL& rect, Colour colour);
// Fills rect with its corners rounded to radius (at most half its shorter
// side); the arcs' edge pixels are blended with what is under them.
void FillRoundRect(PS& ps, const RECTL& rect, int radius, Colour colour);
// Inverts (xor 0xFFFFFF) the pixels of rect: selections, cursors.
void InvertRect(PS& ps, const RECTL& rect);
// Draws text (no tabs or line breaks inside) with its baseline at y, from x;
// returns the x behind the last character.  Characters wholly outside the
// clip are skipped cheaply, so a long run costs what its visible part costs.
int DrawText(PS& ps, int x, int baselineY, std::string_view text, Colour colour);
// Copies the pixels of rect (window coordinates) by (dx, dy): scrolling.
// What the move leaves behind keeps its old pixels, unless the caller paints
// it anew anyway and says so (keepLeftBehind false): then it is undefined.
void ScrollRect(PS& ps, const RECTL& rect, int dx, int dy, bool keepLeftBehind = true);

}  // namespace gpi
