// Mnemonics: the letter that chooses each item of a level from the
// keyboard, underlined while the menu shows them (opened from the keyboard,
// or while Alt is held).  A "~" before a letter of a program's text names
// its own; every other item gets the first free letter of its label, at a
// word's start where one is free.
#include <cctype>

#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

bool Usable(unsigned char c) { return c < 0x80 && std::isalnum(c); }
char Folded(unsigned char c) { return char(std::tolower(c)); }

// The first letter of the label not yet taken: at a word's start if any is, else anywhere.
int FreeLetter(const std::string& label, const std::string& taken) {
    for (bool wordStart : {true, false})
        for (std::size_t i = 0; i < label.size(); ++i) {
            const auto c = static_cast<unsigned char>(label[i]);
            if (!Usable(c) || (wordStart && i > 0 && label[i - 1] != ' ')) continue;
            if (taken.find(Folded(c)) == std::string::npos) return int(i);
        }
    return -1;
}

}  // namespace

void AssignMnemonics(std::vector<Item>& items) {
    std::string taken;  // the folded letters given out so far
    for (Item& item : items) {
        item.mnemonic = -1;
        const std::size_t tilde = item.label.find('~');
        if (tilde == std::string::npos || tilde + 1 >= item.label.size()) continue;
        item.label.erase(tilde, 1);
        if (!Usable(static_cast<unsigned char>(item.label[tilde]))) continue;
        item.mnemonic = int(tilde);
        taken += Folded(static_cast<unsigned char>(item.label[tilde]));
    }
    for (Item& item : items) {
        if (item.separator || item.mnemonic >= 0) continue;
        item.mnemonic = FreeLetter(item.label, taken);
        if (item.mnemonic >= 0) taken += Folded(static_cast<unsigned char>(item.label[std::size_t(item.mnemonic)]));
    }
    for (Item& item : items) AssignMnemonics(item.submenu);
}

char MnemonicOf(const Item& item) {
    if (item.mnemonic < 0 || std::size_t(item.mnemonic) >= item.label.size()) return 0;
    return Folded(static_cast<unsigned char>(item.label[std::size_t(item.mnemonic)]));
}

bool ChooseByMnemonic(Session& s, Level& level, unsigned character) {
    if (character >= 0x80 || !Usable(static_cast<unsigned char>(character))) return false;
    const char key = Folded(static_cast<unsigned char>(character));
    std::vector<int> matches;
    for (std::size_t i = 0; i < level.items->size(); ++i)
        if (Selectable((*level.items)[i]) && MnemonicOf((*level.items)[i]) == key) matches.push_back(int(i));
    if (matches.empty()) return false;
    if (matches.size() == 1) {
        SetHighlight(level, matches.front());
        Choose(s, level, matches.front());
        return true;
    }
    // A letter two items share only moves between them.
    int next = matches.front();
    for (int m : matches)
        if (m > level.highlighted) {
            next = m;
            break;
        }
    SetHighlight(level, next);
    return true;
}

void ShowMnemonics(Session& s, bool show) {
    if (s.showMnemonics == show) return;
    s.showMnemonics = show;
    for (const auto& level : s.levels) WinInvalidateRect(level->hwnd, nullptr, FALSE);
}

}  // namespace pm::menu
