// What assistive technology hears of the menu: each open level a menu in
// its frame, each item of it a menu item (a check item where it shows its
// check mark), the highlighted one focused and selected.
#include "platform/access/access.h"
#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

// Items are no windows: ids of their own, apart from any window handle.
a11y::Id ItemId(HWND menu, std::size_t index) {
    return (a11y::Id(1) << 62) | (a11y::Id(menu) << 12) | a11y::Id(index & 0xFFF);
}

std::uint32_t ItemStates(const Level& level, std::size_t index) {
    const Item& item = (*level.items)[index];
    std::uint32_t states = a11y::kShowing | a11y::kVisible | a11y::kSelectable;
    if (item.enabled) states |= a11y::kEnabled;
    if (item.checked) states |= a11y::kChecked | a11y::kCheckable;
    if (level.highlighted == int(index)) states |= a11y::kFocused | a11y::kSelected;
    return states;
}

}  // namespace

void ReportLevel(const Session& s, const Level& level) {
    if (!a11y::On() || !level.items) return;
    a11y::Add(level.hwnd, s.frame, a11y::Role::Menu, "", a11y::kShowing | a11y::kVisible | a11y::kEnabled);
    for (std::size_t i = 0; i < level.items->size(); ++i) {
        const Item& item = (*level.items)[i];
        if (item.separator) continue;
        a11y::Add(ItemId(level.hwnd, i), level.hwnd, item.checked ? a11y::Role::CheckMenuItem : a11y::Role::MenuItem,
                  item.label, ItemStates(level, i));
    }
}

void ReportHighlight(const Level& level, int was) {
    if (!a11y::On() || !level.items) return;
    for (int index : {was, level.highlighted})
        if (index >= 0 && std::size_t(index) < level.items->size())
            a11y::SetStates(ItemId(level.hwnd, std::size_t(index)), ItemStates(level, std::size_t(index)));
}

void ForgetLevel(const Level& level) {
    if (!a11y::On() || !level.items) return;
    for (std::size_t i = 0; i < level.items->size(); ++i) a11y::Remove(ItemId(level.hwnd, i));
    a11y::Remove(level.hwnd);
}

}  // namespace pm::menu
