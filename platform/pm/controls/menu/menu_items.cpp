// The context menu's items for one control.
#include <algorithm>
#include <cctype>

#include "platform/pm/controls/menu/menu_items.h"

namespace pm::menu {

namespace {

// The control's default colours when nothing is set (those the text controls paint with).
constexpr gpi::Colour kDefaultText = 0x000000;
constexpr gpi::Colour kDefaultBackground = 0xFFFFFF;

// The four-iterator form of std::equal compares lengths too, so "Sans" does not match "Sans Mono".
// The casts matter because tolower is undefined for a negative char, which a byte of a non-ASCII
// name can be.
bool SameFamily(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

Item Command(const char* label, USHORT command, bool enabled) {
    Item item;
    item.label = label;
    item.enabled = enabled;
    item.action.kind = Action::Command;
    item.action.command = command;
    return item;
}

Item Separator() {
    Item item;
    item.separator = true;
    return item;
}

// The action keeps its default kind, None, since opening is decided by the submenu alone.
// OpensSubmenu tests for a non-empty list, so an opener given no items would count as an ordinary
// item that does nothing.
Item Submenu(const char* label, std::vector<Item> items) {
    Item item;
    item.label = label;
    item.submenu = std::move(items);
    return item;
}

// Builds the monospace group, then the other one, and notes on the way whether the current family
// turned up in either. If it did not, it is put in front, so a non-empty current family always has
// a checked entry.
std::vector<Item> FamilyItems(const std::string& current) {
    std::vector<Item> items;
    bool currentListed = false;
    auto addGroup = [&](const std::vector<std::string>& families) {
        if (families.empty()) return;
        // Tested against what is already listed, so the line appears only between two groups that
        // both have entries, never at the top.
        if (!items.empty()) items.push_back(Separator());
        for (const std::string& family : families) {
            Item item;
            item.label = family;
            item.checked = SameFamily(family, current);
            item.oneOfSet = true;
            // Has to be read before the item is moved into the list below.
            currentListed = currentListed || item.checked;
            item.action.kind = Action::Family;
            item.action.family = family;
            items.push_back(std::move(item));
        }
    };
    std::vector<std::string> mono = gpi::ListFamilies(true);
    std::vector<std::string> sans = gpi::ListFamilies(false);
    // A family in both lists is offered once, with the monospace ones.
    sans.erase(std::remove_if(sans.begin(), sans.end(),
                              [&](const std::string& s) {
                                  return std::any_of(mono.begin(), mono.end(),
                                                     [&](const std::string& m) { return SameFamily(m, s); });
                              }),
               sans.end());
    addGroup(mono);
    addGroup(sans);
    if (!currentListed && !current.empty()) {
        // The control's own face is always there to go back to.
        Item item;
        item.label = current;
        item.checked = true;
        item.oneOfSet = true;
        item.action.kind = Action::Family;
        item.action.family = current;
        // Both inserts go to the front, so the line goes in first and the family after it: A, B
        // becomes line, A, B and then current, line, A, B.
        if (!items.empty()) items.insert(items.begin(), Separator());
        items.insert(items.begin(), std::move(item));
    }
    return items;
}

// A current size that is not offered is not added, unlike a font family: at 13 points the list
// goes from 12 to 14 and nothing is checked.
std::vector<Item> SizeItems(int current) {
    std::vector<Item> items;
    for (int points : OfferedSizes()) {
        Item item;
        item.label = std::to_string(points);
        item.checked = points == current;
        item.oneOfSet = true;
        item.action.kind = Action::Size;
        item.action.points = points;
        items.push_back(std::move(item));
    }
    return items;
}

// Serves both colour submenus; kind must be Foreground or Background, as Apply uses it to pick the
// parameter to set. The match is exact, so a colour outside the palette leaves every item
// unchecked.
std::vector<Item> ColourItems(Action::Kind kind, gpi::Colour current) {
    std::vector<Item> items;
    for (const NamedColour& c : Palette()) {
        Item item;
        item.label = c.name;
        item.checked = c.colour == current;
        item.oneOfSet = true;
        item.hasSwatch = true;
        item.swatch = c.colour;
        item.action.kind = kind;
        item.action.colour = c.colour;
        items.push_back(std::move(item));
    }
    return items;
}

// QPF_NOINHERIT leaves out values that come from the owner chain, which removing the control's own
// parameters would not change. Only whether the result is zero counts; the bytes read are dropped.
bool HasOwnParam(HWND control, ULONG id) {
    BYTE probe[4];
    return WinQueryPresParam(control, id, 0, nullptr, sizeof probe, probe, QPF_NOINHERIT) != 0;
}

// The program's own items, last, behind a separator of their own.
void AddProgramItems(HWND control, std::vector<Item>& items) {
    Window* w = Find(control);
    // Leaving before the separator is added keeps the menu from ending in a line with nothing
    // below it.
    if (!w || w->menuItems.empty()) return;
    items.push_back(Separator());
    for (const ProgramMenuItem& added : w->menuItems) {
        Item item;
        item.label = added.text;
        item.enabled = !(added.attrs & MIA_DISABLED);
        item.checked = (added.attrs & MIA_CHECKED) != 0;
        // Kept apart from checked so that a setting that is off is still announced as a check
        // item.
        item.checkable = added.checkable;
        item.action.kind = Action::Program;
        item.action.command = added.id;
        items.push_back(std::move(item));
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// submenu lists the sizes in this order.
const std::vector<int>& OfferedSizes() {
    static const std::vector<int> sizes{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36};
    return sizes;
}

// Values are 0xRRGGBB, and the order here is the order in both colour submenus.
const std::vector<NamedColour>& Palette() {
    static const std::vector<NamedColour> palette{
        {"Black", 0x000000},     {"Dark red", 0x800000}, {"Dark green", 0x008000}, {"Olive", 0x808000},
        {"Dark blue", 0x000080}, {"Purple", 0x800080},   {"Teal", 0x008080},       {"Light grey", 0xC0C0C0},
        {"Dark grey", 0x808080}, {"Red", 0xFF0000},      {"Green", 0x00FF00},      {"Yellow", 0xFFFF00},
        {"Blue", 0x0000FF},      {"Magenta", 0xFF00FF},  {"Cyan", 0x00FFFF},       {"White", 0xFFFFFF},
    };
    return palette;
}

// The result is a snapshot: check marks and greyed items reflect the control at this moment, so
// the list must be built anew after a font, colour or clipboard change. Each item carries its own
// Action, which Apply later carries out without needing the list.
std::vector<Item> BuildItems(HWND control, const ContextMenuOptions& options) {
    const gpi::FontInfo& font = gpi::Info(WindowFont(control));
    std::vector<Item> items;
    items.push_back(Command("Copy", CMD_COPY, options.canCopy));
    if (options.canCut) items.push_back(Command("Cut", CMD_CUT, true));
    if (options.canPaste) items.push_back(Command("Paste", CMD_PASTE, true));
    items.push_back(Command("Select all", CMD_SELECTALL, options.canSelectAll));
    items.push_back(Separator());
    items.push_back(Submenu("Font", FamilyItems(font.family)));
    items.push_back(Submenu("Size", SizeItems(font.points)));
    items.push_back(Submenu("Text colour",
                            ColourItems(Action::Foreground, WindowColour(control, PP_FOREGROUNDCOLOR, kDefaultText))));
    items.push_back(Submenu(
        "Background", ColourItems(Action::Background, WindowColour(control, PP_BACKGROUNDCOLOR, kDefaultBackground))));
    items.push_back(Separator());
    // Enabled by the same three parameters that Apply removes for Defaults; a parameter added to
    // one place must be added to the other.
    Item defaults;
    defaults.label = "Default font and colours";
    defaults.action.kind = Action::Defaults;
    // Only what is set on the control itself can be taken away.
    defaults.enabled = HasOwnParam(control, PP_FONTNAMESIZE) || HasOwnParam(control, PP_FOREGROUNDCOLOR) ||
                       HasOwnParam(control, PP_BACKGROUNDCOLOR);
    items.push_back(std::move(defaults));
    AddProgramItems(control, items);
    return items;
}

}  // namespace pm::menu
