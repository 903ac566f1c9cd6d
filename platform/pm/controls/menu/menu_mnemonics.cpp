// Mnemonics: the letter that chooses each item of a level from the
// keyboard, underlined while the menu shows them (opened from the keyboard,
// or while Alt is held).  A "~" before a letter of a program's text names
// its own; every other item gets the first free letter of its label, at a
// word's start where one is free.  Letters and digits of any script count,
// compared without regard to case.
#include <algorithm>
#include <cctype>

#include "platform/pm/controls/menu/menu_state.h"
#include "platform/text/cluster.h"
#include "platform/text/find.h"
#include "platform/text/properties.h"
#include "platform/text/utf8.h"

namespace pm::menu {

namespace {

// A letter or digit a key can type: not a mark that joins the character before it, nor an emoji.
bool Usable(std::uint32_t cp) {
    if (cp < 0x80) return std::isalnum(int(cp)) != 0;
    if (cp == 0xFFFD) return false;  // an invalid byte, or the sign that stands for one
    const text::Properties p = text::PropertiesOf(cp);
    return p.word == text::WordClass::Word && p.breaks == text::Break::Other && !p.pictographic;
}

// The folded letter at byte `at` of the label, 0 when none is usable there.
std::uint32_t LetterAt(const std::string& label, std::size_t at) {
    if (at >= label.size()) return 0;
    const text::Char c = text::DecodeAt(label, at);
    return !c.Invalid() && Usable(c.codepoint) ? text::FoldCase(c.codepoint) : 0;
}

bool Taken(const std::vector<std::uint32_t>& taken, std::uint32_t letter) {
    return std::find(taken.begin(), taken.end(), letter) != taken.end();
}

// Where the label's first letter not yet taken stands: at a word's start if any is, else anywhere.
int FreeLetter(const std::string& label, const std::vector<std::uint32_t>& taken) {
    for (bool wordStart : {true, false})
        for (std::size_t i = 0; i < label.size(); i = text::NextCluster(label, i)) {
            if (wordStart && i > 0 && label[i - 1] != ' ') continue;
            const std::uint32_t letter = LetterAt(label, i);
            if (letter && !Taken(taken, letter)) return int(i);
        }
    return -1;
}

}  // namespace

void AssignMnemonics(std::vector<Item>& items) {
    std::vector<std::uint32_t> taken;  // the folded letters given out so far
    for (Item& item : items) {
        item.mnemonic = -1;
        const std::size_t tilde = item.label.find('~');
        if (tilde == std::string::npos || tilde + 1 >= item.label.size()) continue;
        item.label.erase(tilde, 1);
        if (const std::uint32_t letter = LetterAt(item.label, tilde)) {
            item.mnemonic = int(tilde);
            taken.push_back(letter);
        }
    }
    for (Item& item : items) {
        if (item.separator || item.mnemonic >= 0) continue;
        item.mnemonic = FreeLetter(item.label, taken);
        if (item.mnemonic >= 0) taken.push_back(LetterAt(item.label, std::size_t(item.mnemonic)));
    }
    for (Item& item : items) AssignMnemonics(item.submenu);
}

std::uint32_t MnemonicOf(const Item& item) {
    return item.mnemonic < 0 ? 0 : LetterAt(item.label, std::size_t(item.mnemonic));
}

bool ChooseByMnemonic(Session& s, Level& level, std::uint32_t character) {
    if (!character || !Usable(character)) return false;
    const std::uint32_t key = text::FoldCase(character);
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
