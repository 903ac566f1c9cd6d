// Measuring the menu and placing it inside the frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/pm/controls/menu/menu_layout.h"

namespace pm::menu {

namespace {

constexpr const char* kMenuFace = "Sans";  // the platform's plain sans face
constexpr double kMenuPoints = 10;         // its size at 96 dpi and scale 1

bool Contains(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// Moves [start, start + size) inside [low, high); when it is larger, its start stays visible.
LONG Inside(LONG start, LONG size, LONG low, LONG high) { return std::max(std::min(start, high - size), low); }

// Where each item goes when columns may be `room` high.
struct Place {
    int column;   // which column
    LONG top;     // distance from the column's top
    LONG height;  // 0 for a separator left out at the top of a column
};
struct Flow {
    std::vector<Place> places;  // one for each item
    int columns = 1;            // how many
    LONG tallest = 0;           // the highest column's height
};

Flow FlowInto(const std::vector<Item>& items, const Metrics& m, LONG room) {
    Flow flow;
    int column = 0;
    LONG used = 0;
    for (const Item& item : items) {
        LONG h = item.separator ? m.separatorHeight : m.itemHeight;
        if (used > 0 && used + h > room) {
            ++column;
            used = 0;
        }
        if (used == 0 && item.separator && column > 0) {
            flow.places.push_back({column, 0, 0});  // a column never starts with a line
            continue;
        }
        flow.places.push_back({column, used, h});
        used += h;
        flow.tallest = std::max(flow.tallest, used);
    }
    flow.columns = column + 1;
    return flow;
}

}  // namespace

Metrics MenuMetrics(HWND control) {
    Metrics m;
    // The dpi already makes the text larger; the scale says how large in all.
    const long points = std::lround(kMenuPoints * Scale(control) * 96.0 / std::max(gpi::Dpi(), 1));
    const std::string name = std::to_string(std::max(points, 1L)) + "." + kMenuFace;
    m.font = gpi::OpenFont(name);
    if (!m.font) m.font = gpi::DefaultFont();
    const gpi::FontInfo& info = gpi::Info(m.font);
    const int em = std::max(info.emHeight, 8);
    m.border = int(StrokeWidth(control));
    m.padY = std::max(3, em * 4 / 13);
    m.itemHeight = info.lineHeight + 2 * std::max(3, em * 5 / 13);
    m.separatorHeight = std::max(5, em * 9 / 13) | 1;  // odd: the line sits in the middle
    m.checkColumn = em * 2;
    m.swatchSize = std::max(6, em - 1);
    m.swatchGap = std::max(4, em / 2);
    m.arrowColumn = em * 2;
    m.rightPad = em + em / 2;
    m.minColumnWidth = em * 9;
    m.highlightInset = std::max(2, em / 4);
    return m;
}

Layout LayOut(const std::vector<Item>& items, const Metrics& m, LONG maxHeight) {
    Layout layout;
    bool anyOpener = std::any_of(items.begin(), items.end(), OpensSubmenu);
    LONG width = m.minColumnWidth;
    for (const Item& item : items) {
        if (item.separator) continue;
        LONG w = m.checkColumn + (item.hasSwatch ? m.swatchSize + m.swatchGap : 0) +
                 gpi::TextWidth(m.font, item.label) + (anyOpener ? m.arrowColumn : m.rightPad);
        width = std::max(width, w);
    }
    layout.columnWidth = width;

    // The fewest columns that fit the room, then the items spread evenly
    // over them: the lowest column height that still needs no more.
    const LONG room = std::max<LONG>(maxHeight - 2 * m.border - 2 * m.padY, m.itemHeight);
    Flow flow = FlowInto(items, m, room);
    if (flow.columns > 1) {
        LONG low = m.itemHeight, high = room;
        while (low < high) {
            LONG mid = (low + high) / 2;
            if (FlowInto(items, m, mid).columns <= flow.columns) high = mid;
            else low = mid + 1;
        }
        flow = FlowInto(items, m, low);
    }
    const std::vector<Place>& places = flow.places;
    const LONG tallest = flow.tallest;
    const int columns = flow.columns;
    layout.cx = 2 * m.border + columns * width + (columns - 1);  // one pixel between columns
    layout.cy = 2 * m.border + 2 * m.padY + tallest;
    for (int c = 0; c < columns; ++c) layout.columns.push_back(m.border + c * (width + 1));
    const LONG top = layout.cy - m.border - m.padY;
    for (const Place& p : places) {
        LONG left = layout.columns[std::size_t(p.column)];
        if (p.height == 0) layout.items.push_back(RECTL{left, top, left, top});
        else layout.items.push_back(RECTL{left, top - p.top - p.height, left + width, top - p.top});
    }
    return layout;
}

int ItemAt(const Layout& layout, LONG x, LONG y) {
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        if (Contains(layout.items[i], x, y)) return int(i);
    return -1;
}

int ColumnOf(const Layout& layout, int item) {
    if (item < 0 || std::size_t(item) >= layout.items.size()) return 0;
    int column = 0;
    for (std::size_t c = 0; c < layout.columns.size(); ++c)
        if (layout.items[std::size_t(item)].xLeft >= layout.columns[c]) column = int(c);
    return column;
}

// The y of a window cy high moved inside the area; when it is higher, its top stays visible.
LONG InsideDownwards(LONG y, LONG cy, const RECTL& a) {
    return a.yTop - cy - Inside(a.yTop - cy - y, cy, 0, a.yTop - a.yBottom);
}

POINTL PlaceAtPoint(POINTL p, LONG cx, LONG cy, const RECTL& a) {
    LONG x = p.x, y = p.y - cy;
    if (x + cx > a.xRight && p.x - cx >= a.xLeft) x = p.x - cx;
    if (y < a.yBottom && p.y + cy <= a.yTop) y = p.y;
    return POINTL{Inside(x, cx, a.xLeft, a.xRight), InsideDownwards(y, cy, a)};
}

POINTL PlaceBeside(const RECTL& opener, const RECTL& parent, LONG cx, LONG cy, const RECTL& a, const Metrics& m) {
    // The borders of the two menus overlap into one line.
    LONG right = parent.xRight - m.border, left = parent.xLeft + m.border - cx;
    LONG x = right;
    // Where neither side has room, the side with more of it, moved inside.
    if (right + cx > a.xRight) x = left >= a.xLeft || parent.xLeft - a.xLeft > a.xRight - parent.xRight ? left : right;
    // The first item stands level with the opener.
    LONG y = opener.yTop + m.padY + m.border - cy;
    return POINTL{Inside(x, cx, a.xLeft, a.xRight), InsideDownwards(y, cy, a)};
}

}  // namespace pm::menu
