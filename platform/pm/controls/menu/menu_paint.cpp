// Drawing a level of the menu: a white panel with a thin grey outline,
// items with their check marks, colour squares and submenu marks, a light
// blue highlight, and thin lines for separators and between columns.
#include <algorithm>

#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

constexpr gpi::Colour kBackground = 0xFFFFFF;
constexpr gpi::Colour kBorder = 0xA0A0A0;
constexpr gpi::Colour kLine = 0xE0E0E0;  // separators and column dividers
constexpr gpi::Colour kHighlight = 0xCCE4F7;
constexpr gpi::Colour kText = 0x1E1E1E;
constexpr gpi::Colour kGreyedText = 0xA0A0A0;
constexpr gpi::Colour kMark = 0x404040;  // check marks and submenu marks
constexpr gpi::Colour kSwatchOutline = 0x707070;

constexpr const char* kCheckMark = "\xE2\x9C\x93";    // U+2713
constexpr const char* kSubmenuMark = "\xE2\x96\xB8";  // U+25B8

void Frame(gpi::PS& ps, const RECTL& r, int width, gpi::Colour colour) {
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, colour);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yTop - width, r.xRight, r.yTop}, colour);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, colour);
    gpi::FillRect(ps, RECTL{r.xRight - width, r.yBottom, r.xRight, r.yTop}, colour);
}

void DrawCentred(gpi::PS& ps, LONG left, LONG width, int baseline, const char* text, gpi::Colour colour) {
    int w = gpi::TextWidth(ps.font, text);
    gpi::DrawText(ps, int(left + (width - w) / 2), baseline, text, colour);
}

void DrawItem(gpi::PS& ps, const Level& level, std::size_t i, const Metrics& m) {
    const Item& item = (*level.items)[i];
    const RECTL& r = level.layout.items[i];
    if (IsEmpty(r)) return;
    if (item.separator) {
        LONG y = (r.yBottom + r.yTop) / 2;
        gpi::FillRect(ps, RECTL{r.xLeft + m.highlightInset * 2, y, r.xRight - m.highlightInset * 2, y + 1}, kLine);
        return;
    }
    const bool lit = int(i) == level.highlighted || int(i) == level.opened;
    if (lit && item.enabled) {
        RECTL band{r.xLeft + m.highlightInset, r.yBottom, r.xRight - m.highlightInset, r.yTop};
        gpi::FillRect(ps, band, kHighlight);
    }
    const gpi::FontInfo& info = gpi::Info(m.font);
    const int textHeight = info.ascender + info.descender;
    const int baseline = int(r.yBottom + (r.yTop - r.yBottom - textHeight) / 2 + info.descender);
    const gpi::Colour text = item.enabled ? kText : kGreyedText;
    if (item.checked) DrawCentred(ps, r.xLeft, m.checkColumn, baseline, kCheckMark, item.enabled ? kMark : kGreyedText);
    LONG x = r.xLeft + m.checkColumn;
    if (item.hasSwatch) {
        // The square stands on the baseline's middle band, level with the text.
        LONG bottom = (r.yBottom + r.yTop - m.swatchSize) / 2;
        RECTL square{x, bottom, x + m.swatchSize, bottom + m.swatchSize};
        gpi::FillRect(ps, square, item.swatch);
        Frame(ps, square, 1, kSwatchOutline);
        x += m.swatchSize + m.swatchGap;
    }
    gpi::DrawText(ps, int(x), baseline, item.label, text);
    if (OpensSubmenu(item)) DrawCentred(ps, r.xRight - m.arrowColumn, m.arrowColumn, baseline, kSubmenuMark, kMark);
}

}  // namespace

void Paint(HWND hwnd, const Level& level, const Metrics& m) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    gpi::PS* ps = gpi::FromHandle(hps);
    if (ps) {
        ps->font = m.font;
        const RECTL whole{0, 0, level.layout.cx, level.layout.cy};
        gpi::FillRect(*ps, whole, kBackground);
        Frame(*ps, whole, m.border, kBorder);
        for (std::size_t c = 1; c < level.layout.columns.size(); ++c) {
            LONG x = level.layout.columns[c] - 1;
            gpi::FillRect(*ps, RECTL{x, m.border + m.padY, x + 1, level.layout.cy - m.border - m.padY}, kLine);
        }
        for (std::size_t i = 0; i < level.items->size() && i < level.layout.items.size(); ++i)
            DrawItem(*ps, level, i, m);
    }
    WinEndPaint(hps);
}

}  // namespace pm::menu
