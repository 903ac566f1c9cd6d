// The open context menu: one session for the whole menu, one level for each
// window of it (the menu and its open submenus).  Owner thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/pm/controls/menu/menu_layout.h"

namespace pm::menu {

constexpr PCSZ kMenuClass = "#MENU";  // registered on first use

// Messages of the class for itself.
constexpr ULONG WM_MENU_CLOSE = WM_USER + 1;  // posted, mp1 one of these:
constexpr ULONG kCloseNow = 1;                // the frame changed size
constexpr ULONG kCloseUnlessFocused = 2;      // the keys went elsewhere (unless they came back meanwhile)
constexpr ULONG kHoverTimer = 1;              // opens or closes submenus after the pointer rests
constexpr ULONG kHoverMs = 250;

struct Level {
    HWND hwnd = 0;                             // its window
    int depth = 0;                             // 0 the menu itself, 1 its submenu, ...
    const std::vector<Item>* items = nullptr;  // what it shows (the session's tree)
    Layout layout;                             // where each item stands in the window
    int highlighted = -1;                      // the item under the pointer or reached with keys, -1 none
    int opened = -1;                           // the item whose submenu is open, -1 none
    int pending = -1;                          // the item the hover timer acts on, -1 none
};

struct Session {
    HWND control = 0;                            // the window the choices act on
    HWND frame = 0;                              // its top-level window: the parent of every level
    HWND focusBefore = 0;                        // had the focus when the menu opened; gets it back
    std::vector<Item> items;                     // the whole menu, submenus inside
    Metrics metrics;                             // sizes of the parts
    std::vector<std::unique_ptr<Level>> levels;  // the open windows, the menu first
    LONG frameCx = 0, frameCy = 0;               // the frame's size when it opened: a resize closes the menu
    RECTL area{0, 0, 0, 0};                      // where its windows may stand, frame coordinates
    bool popups = false;                         // its windows are pop-ups over the frame, not children in it
    POINTL press{0, 0};                          // the last button press in the frame (at first the opening one)
    int pressDepth = -1;                         // the level that press was on, -1 for none
    int pressItem = -1;                          // and its item there, -1 for none
    bool movedSincePress = false;                // the pointer went away from there since
    bool byKeyboard = false;                     // opened from the keyboard
    bool showMnemonics = false;                  // the mnemonics are underlined (by keyboard, or Alt held)
    bool closing = false;                        // being taken down
    unsigned keyAwaitingText = 0;  // a letter's key, pressed: its text chooses, or its release if none comes
    host::WindowId textInput = 0;  // the frame's host window, asked for typed text while a level has the keys
};

// menu_access.cpp: what assistive technology hears of a level.
void ReportLevel(const Session& s, const Level& level);
void ReportHighlight(const Level& level,
                     int was);  // after its highlight moved from `was` (or its submenu opened or closed)
void ForgetLevel(const Level& level);
void ReportFocus(const Session& s);  // the keys came to the menu: its deepest level's item, or the level
BOOL ItemBox(const Level& level, ULONG index, RECTL* box);  // an item's rectangle in its window

// The open menu, nullptr when none.
Session* Current();
// The level a "#MENU" window shows, nullptr for another window.
Level* LevelOf(HWND hwnd);
bool IsMenuWindow(HWND hwnd);
Level& Deepest(Session& s);

// Opens the submenu of an item of a level (closing any deeper one first);
// with highlight, its checked item (else its first) is highlighted.
void OpenSubmenu(Session& s, Level& level, int item, bool highlight);
// Closes the levels deeper than `depth`.
void CloseBelow(Session& s, int depth);
// Closes the whole menu; the focus goes back where it was.
void CloseAll();
// Chooses an item: a submenu opener opens, anything else closes the menu and
// is carried out.
void Choose(Session& s, Level& level, int item);
// Moves a level's highlight, repainting what changed.
void SetHighlight(Level& level, int item);

// For tests and the window procedure: the item of a level with this label, -1 none.
int FindItem(const Level& level, std::string_view label);
// An item's rectangle in the frame's coordinates.
RECTL ItemRectInFrame(const Level& level, int item);

// The class's parts.
void RegisterMenuClass();
MRESULT OnMouse(HWND hwnd, ULONG msg, MPARAM mp1);
void OnHoverTimer(Level& level);
void OnKey(MPARAM mp1, MPARAM mp2);
void Paint(HWND hwnd, const Level& level, const Metrics& m, bool mnemonics);

// menu_mnemonics.cpp: the letters that choose items.
// Gives each item of the tree its letter ("~" in a label names its own and is taken out).
void AssignMnemonics(std::vector<Item>& items);
// The item's letter (a code point), folded to lower case; 0 for none.
std::uint32_t MnemonicOf(const Item& item);
// A letter typed on a level, either case: its item chosen (a letter two
// items share moves between them); false when no item has it.
bool ChooseByMnemonic(Session& s, Level& level, std::uint32_t character);
// Underlines the mnemonics of every open level, or stops.
void ShowMnemonics(Session& s, bool show);

}  // namespace pm::menu
