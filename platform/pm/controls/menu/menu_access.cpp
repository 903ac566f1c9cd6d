// What assistive technology hears of the menu: each open level a menu in
// its frame, each item of it a menu item (a check item for a setting, a
// radio item for one of a set), the highlighted one focused and selected;
// each item can be clicked through the bus, and tells its rectangle.
#include "platform/access/access.h"
#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

a11y::Id ItemId(const Level& level, std::size_t index) { return AccessItemId(level.hwnd, ULONG(index)); }

a11y::Role ItemRole(const Item& item) {
    if (item.oneOfSet) return a11y::Role::RadioMenuItem;
    if (item.checkable || item.checked) return a11y::Role::CheckMenuItem;
    return a11y::Role::MenuItem;
}

std::uint32_t ItemStates(const Level& level, std::size_t index) {
    const Item& item = (*level.items)[index];
    std::uint32_t states = a11y::kShowing | a11y::kVisible | a11y::kSelectable | a11y::kFocusable;
    if (item.enabled) states |= a11y::kEnabled;
    if (ItemRole(item) != a11y::Role::MenuItem) states |= a11y::kCheckable;
    if (item.checked) states |= a11y::kChecked;
    // An opener whose submenu is open has given the keys to it.
    if (level.highlighted == int(index)) states |= a11y::kSelected;
    if (level.highlighted == int(index) && level.opened != int(index)) states |= a11y::kFocused;
    return states;
}

void TellFocusOn(const Level& level) {
    if (!IsMenuWindow(WinQueryFocus(HWND_DESKTOP))) return;
    if (level.highlighted >= 0) a11y::Focused(ItemId(level, std::size_t(level.highlighted)));
    else a11y::Focused(level.hwnd);
}

// The bridge came while the menu was open: every level, in order, then
// the focus.
void AnnounceOpenMenu() {
    Session* s = Current();
    if (!s || !a11y::On()) return;
    for (const auto& level : s->levels) ReportLevel(*s, *level);
    ReportFocus(*s);
}

}  // namespace

void ReportLevel(const Session& s, const Level& level) {
    static const bool announcing = (AddAccessAnnouncer(AnnounceOpenMenu), true);
    (void)announcing;
    if (!a11y::On() || !level.items) return;
    a11y::Add(level.hwnd, s.frame, a11y::Role::Menu, "",
              a11y::kShowing | a11y::kVisible | a11y::kEnabled | a11y::kFocusable);
    for (std::size_t i = 0; i < level.items->size(); ++i) {
        const Item& item = (*level.items)[i];
        if (item.separator) continue;
        a11y::Add(ItemId(level, i), level.hwnd, ItemRole(item), item.label, ItemStates(level, i));
    }
    // An item highlighted from the start (a submenu opened with the keys)
    // gets no change of state to tell it.
    if (level.highlighted >= 0 && level.opened < 0) TellFocusOn(level);
}

void ReportFocus(const Session& s) {
    if (a11y::On() && !s.levels.empty()) TellFocusOn(*s.levels.back());
}

void ReportHighlight(const Level& level, int was) {
    if (!a11y::On() || !level.items) return;
    for (int index : {was, level.highlighted})
        if (index >= 0 && std::size_t(index) < level.items->size())
            a11y::SetStates(ItemId(level, std::size_t(index)), ItemStates(level, std::size_t(index)));
}

void ForgetLevel(const Level& level) {
    if (!a11y::On() || !level.items) return;
    for (std::size_t i = 0; i < level.items->size(); ++i) a11y::Remove(ItemId(level, i));
    a11y::Remove(level.hwnd);
    // A submenu closed: the keys are back on its opener.
    if (Session* s = Current(); s && !s->closing) ReportFocus(*s);
}

BOOL ItemBox(const Level& level, ULONG index, RECTL* box) {
    if (!level.items || index >= level.layout.items.size() || (*level.items)[index].separator) return FALSE;
    *box = level.layout.items[index];
    return TRUE;
}

}  // namespace pm::menu
