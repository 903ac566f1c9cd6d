// Sizes of the menu's parts and where its items and windows go.  All in
// pixels, y upwards; a menu's items run from its top down, in columns when
// they do not fit the frame's height.
#pragma once

#include <vector>

#include "platform/pm/controls/menu/menu_items.h"
#include "platform/pm/core/look.h"

namespace pm::menu {

// Measures taken from the menu's font, so the menu grows with the dpi.
struct Metrics {
    const gpi::Font* font = nullptr;  // the menu's text
    int border = 1;                   // the outline
    int padY = 0;                     // between the outline and the first and last item of a column
    int itemHeight = 0;               // an ordinary item
    int separatorHeight = 0;          // a separator, its line in the middle
    int checkColumn = 0;              // left of the labels, where the check mark stands
    int swatchSize = 0;               // a colour square's side
    int swatchGap = 0;                // between the square and the label
    int arrowColumn = 0;              // right of the labels, where a submenu's mark stands
    int rightPad = 0;                 // right of the labels when no item of the menu opens a submenu
    int minColumnWidth = 0;           // narrowest column
    int highlightInset = 0;           // the highlight's distance from the column's sides
};
// At the control's scale: the text at the scale's size whatever the dpi.
Metrics MenuMetrics(HWND control);

struct Layout {
    LONG cx = 0, cy = 0;        // the window's size
    std::vector<RECTL> items;   // each item's rectangle in the window; empty for a separator that starts a column
    std::vector<LONG> columns;  // left edge of each column
    LONG columnWidth = 0;       // every column's width
};
// The items laid out in as many columns as needed to keep the menu at most
// maxHeight high (when maxHeight allows one item at least).
Layout LayOut(const std::vector<Item>& items, const Metrics& m, LONG maxHeight);

// The index of the item at (x, y) of the window, -1 for none (the outline,
// the padding, between columns).  Separators are items here too.
int ItemAt(const Layout& layout, LONG x, LONG y);
// The column the item stands in.
int ColumnOf(const Layout& layout, int item);

// Bottom-left corner for a menu of cx x cy opened at point p of an area
// (the screen's work area, or the frame): its top-left at p, turned to the
// other side of p where it does not fit but would there, else moved inside
// the area.
POINTL PlaceAtPoint(POINTL p, LONG cx, LONG cy, const RECTL& area);
// Bottom-left corner for a submenu of cx x cy opened from an item (opener)
// of a menu (parent), all in the same coordinates: right of the parent
// with its first item beside the opener, or left of it when there is no
// room on the right; moved inside the area.
POINTL PlaceBeside(const RECTL& opener, const RECTL& parent, LONG cx, LONG cy, const RECTL& area, const Metrics& m);

}  // namespace pm::menu
