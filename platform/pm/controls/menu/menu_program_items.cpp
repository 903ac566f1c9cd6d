// The items a program adds to a text control's context menu.
#include <algorithm>

#include "platform/pm/core/window.h"

namespace pm {

namespace {

// A null window gives false, so callers can pass the result of Find unchecked.
bool IsTextControl(const Window* w) { return w && w->cls && (w->cls->name == WC_MLE || w->cls->name == WC_ENTRYFIELD); }

// The pointer leads into the window's vector and holds only until an item is added or removed.
ProgramMenuItem* FindItem(Window& w, USHORT id) {
    auto it =
        std::find_if(w.menuItems.begin(), w.menuItems.end(), [&](const ProgramMenuItem& i) { return i.id == id; });
    return it == w.menuItems.end() ? nullptr : &*it;
}

}  // namespace

}  // namespace pm

using namespace pm;

BOOL WinAddContextMenuItem(HWND hwndControl, USHORT idItem, PCSZ pszText) {
    Window* w = Find(hwndControl);
    if (!IsTextControl(w) || FindItem(*w, idItem)) return FALSE;
    w->menuItems.push_back(ProgramMenuItem{idItem, pszText ? pszText : "", 0, false});
    return TRUE;
}

BOOL WinSetContextMenuItemAttr(HWND hwndControl, USHORT idItem, USHORT fsMask, USHORT fsAttr) {
    Window* w = Find(hwndControl);
    ProgramMenuItem* item = IsTextControl(w) ? FindItem(*w, idItem) : nullptr;
    if (!item) return FALSE;
    // Only bits in the mask change: attributes 0110 with mask 0011 and new bits 0001 become 0101.
    item->attrs = USHORT((item->attrs & ~fsMask) | (fsAttr & fsMask));
    // Naming the check bit in the mask is enough, even to clear it: an unchecked item still counts
    // as checkable.
    if (fsMask & MIA_CHECKED) item->checkable = true;
    return TRUE;
}
