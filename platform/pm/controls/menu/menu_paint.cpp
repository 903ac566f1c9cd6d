// Drawing a level of the menu: a white panel with a thin grey outline (a
// dark one on a dark desktop), items with their check marks, colour squares
// and submenu marks, a blue highlight, and thin lines for separators and
// between columns.
#include <algorithm>

#include "platform/pm/controls/menu/menu_state.h"
#include "platform/pm/core/look.h"
#include "platform/text/cluster.h"

namespace pm::menu {

namespace {

// The menu's colours on a light desktop and on a dark one.
struct MenuColours {
    gpi::Colour background, border, line, highlight, text, greyedText, mark, swatchOutline;
};
// The values fill the fields by position, in the order they are declared above, so a field added
// or moved there must be matched in both tables.
constexpr MenuColours kLight{0xFFFFFF, 0xA0A0A0, 0xE0E0E0, 0xCCE4F7, 0x1E1E1E, 0xA0A0A0, 0x404040, 0x707070};
constexpr MenuColours kDark{0x2D2D2D, 0x5A5A5A, 0x444444, 0x2F5FA8, 0xE6E6E6, 0x7A7A7A, 0xC8C8C8, 0xA0A0A0};

const MenuColours& Colours() { return DarkDefaults() ? kDark : kLight; }

constexpr const char* kCheckMark = "\xE2\x9C\x93";    // U+2713
constexpr const char* kSubmenuMark = "\xE2\x96\xB8";  // U+25B8

// Draws the outline as four filled strips that lie wholly inside `r`, whatever the width.
// Coordinates grow upward, so the bottom strip starts at yBottom and the top one ends at yTop.
void Frame(gpi::PS& ps, const RECTL& r, int width, gpi::Colour colour) {
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, colour);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yTop - width, r.xRight, r.yTop}, colour);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, colour);
    gpi::FillRect(ps, RECTL{r.xRight - width, r.yBottom, r.xRight, r.yTop}, colour);
}

// Text wider than the column gets a negative offset and sticks out evenly on both sides. A mark 8
// wide in a column of 20 starts 6 from its left.
void DrawCentred(gpi::PS& ps, LONG left, LONG width, int baseline, const char* text, gpi::Colour colour) {
    int w = gpi::TextWidth(ps.font, text);
    gpi::DrawText(ps, int(left + (width - w) / 2), baseline, text, colour);
}

void DrawItem(gpi::PS& ps, const Level& level, std::size_t i, const Metrics& m, bool mnemonics) {
    const MenuColours& c = Colours();
    const Item& item = (*level.items)[i];
    const RECTL& r = level.layout.items[i];
    if (IsEmpty(r)) return;
    if (item.separator) {
        LONG y = (r.yBottom + r.yTop) / 2;
        gpi::FillRect(ps, RECTL{r.xLeft + m.highlightInset * 2, y, r.xRight - m.highlightInset * 2, y + 1}, c.line);
        return;
    }
    // An opener stays lit while its submenu is open, even when the highlight has moved on, so two
    // items of a level can be lit at once.
    const bool lit = int(i) == level.highlighted || int(i) == level.opened;
    if (lit && item.enabled) {
        RECTL band{r.xLeft + m.highlightInset, r.yBottom, r.xRight - m.highlightInset, r.yTop};
        gpi::FillRect(ps, band, c.highlight);
    }
    // The text's full height is centred in the row, then the baseline is raised by the descender.
    // In a row from 0 to 24 with ascender 12 and descender 4, the height is 16, the margin 4 and
    // the baseline 8, so the text spans 4 to 20.
    const gpi::FontInfo& info = gpi::Info(m.font);
    const int textHeight = info.ascender + info.descender;
    const int baseline = int(r.yBottom + (r.yTop - r.yBottom - textHeight) / 2 + info.descender);
    const gpi::Colour text = item.enabled ? c.text : c.greyedText;
    if (item.checked)
        DrawCentred(ps, r.xLeft, m.checkColumn, baseline, kCheckMark, item.enabled ? c.mark : c.greyedText);
    // The check column is skipped whether or not the item is checked, so that labels line up; only
    // a colour square moves a label further right.
    LONG x = r.xLeft + m.checkColumn;
    if (item.hasSwatch) {
        // The square stands on the baseline's middle band, level with the text.
        LONG bottom = (r.yBottom + r.yTop - m.swatchSize) / 2;
        RECTL square{x, bottom, x + m.swatchSize, bottom + m.swatchSize};
        gpi::FillRect(ps, square, item.swatch);
        Frame(ps, square, 1, c.swatchOutline);
        x += m.swatchSize + m.swatchGap;
    }
    gpi::DrawText(ps, int(x), baseline, item.label, text);
    if (mnemonics && item.mnemonic >= 0 && std::size_t(item.mnemonic) < item.label.size()) {
        // The line under the letter, just below the baseline, as thick as the outline.
        const std::size_t at = std::size_t(item.mnemonic);
        const LONG left = x + gpi::TextWidth(m.font, item.label.substr(0, at));
        // The whole cluster is measured, not one byte or code point, so a letter of several bytes
        // or with joined marks is underlined in full.
        const LONG right = left + gpi::TextWidth(m.font, item.label.substr(at, text::NextCluster(item.label, at) - at));
        // A third of the descender separates the line from the baseline, but at least one pixel: a
        // descender of 9 gives 3, one of 2 gives 1.
        const LONG top = baseline - std::max(1, info.descender / 3);
        gpi::FillRect(ps, RECTL{left, top - m.border, right, top}, text);
    }
    if (OpensSubmenu(item)) DrawCentred(ps, r.xRight - m.arrowColumn, m.arrowColumn, baseline, kSubmenuMark, c.mark);
}

}  // namespace

// Later fills cover earlier ones, so the background must come first and the items last. Begin and
// end of painting stay paired even when no drawing surface is found.
void Paint(HWND hwnd, const Level& level, const Metrics& m, bool mnemonics) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    gpi::PS* ps = gpi::FromHandle(hps);
    if (ps) {
        ps->font = m.font;
        const RECTL whole{0, 0, level.layout.cx, level.layout.cy};
        const MenuColours& c = Colours();
        gpi::FillRect(*ps, whole, c.background);
        Frame(*ps, whole, m.border, c.border);
        for (std::size_t column = 1; column < level.layout.columns.size(); ++column) {
            // The line takes the pixel just before each column after the first, and stops short of
            // the outline by the vertical padding.
            LONG x = level.layout.columns[column] - 1;
            gpi::FillRect(*ps, RECTL{x, m.border + m.padY, x + 1, level.layout.cy - m.border - m.padY}, c.line);
        }
        // Items and their rectangles are matched by index; the loop ends with the shorter list.
        for (std::size_t i = 0; i < level.items->size() && i < level.layout.items.size(); ++i)
            DrawItem(*ps, level, i, m, mnemonics);
    }
    WinEndPaint(hps);
}

}  // namespace pm::menu
