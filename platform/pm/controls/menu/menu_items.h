// What the context menu offers: its items, with their submenus, built from
// the control's current font and colours, and what choosing one does.
#pragma once

#include <string>
#include <vector>

#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/core/window.h"

namespace pm::menu {

struct Action {
    enum Kind { None, Command, Family, Size, Foreground, Background, Defaults, Program };
    Kind kind = None;        // None for separators and submenu openers
    USHORT command = 0;      // Command: the CMD_ id sent to the control; Program: the id posted to its owner
    std::string family;      // Family: the family to switch to
    int points = 0;          // Size: the size to switch to
    gpi::Colour colour = 0;  // Foreground, Background: the colour to set
};

struct Item {
    std::string label;          // text shown
    bool separator = false;     // a line between groups; never highlighted or chosen
    bool enabled = true;        // false: shown grey, cannot be chosen
    bool checked = false;       // the control's current setting: shown with a check mark
    bool checkable = false;     // turns a setting on or off (a check item), checked or not
    bool oneOfSet = false;      // one of a set of choices, the checked one current (a font, a size, a colour)
    bool hasSwatch = false;     // a colour square stands before the label
    int mnemonic = -1;          // where in label the letter that chooses it stands, -1 none (AssignMnemonics)
    gpi::Colour swatch = 0;     // its colour
    Action action;              // what choosing the item does
    std::vector<Item> submenu;  // not empty: the item opens these instead
};

inline bool OpensSubmenu(const Item& item) { return !item.submenu.empty(); }
inline bool Selectable(const Item& item) { return !item.separator && item.enabled; }

// The menu for the control as it is now.
std::vector<Item> BuildItems(HWND control, const ContextMenuOptions& options);
// Carries out a choice on the control.
void Apply(HWND control, const Action& action);

// The sizes offered, in points.
const std::vector<int>& OfferedSizes();
// The colours offered, with their names.
struct NamedColour {
    const char* name;
    gpi::Colour colour;
};
const std::vector<NamedColour>& Palette();

}  // namespace pm::menu
