// The keyboard on the menu: Up and Down move through the items of the
// deepest open level, Right opens a submenu (or goes to the next column),
// Left goes back, Enter chooses, Esc closes a level; a letter chooses the
// item it is the mnemonic of, and Alt shows the mnemonics while held.
#include <cstdlib>

#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

bool Usable(const Level& level, int item) {
    return item >= 0 && std::size_t(item) < level.items->size() && Selectable((*level.items)[std::size_t(item)]);
}

// The next usable item from `from` in direction step (+1 down, -1 up), round the end.
int Next(const Level& level, int from, int step) {
    const int n = int(level.items->size());
    if (n == 0) return -1;
    int at = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int tries = 0; tries < n; ++tries) {
        at = ((at + step) % n + n) % n;
        if (Usable(level, at)) return at;
    }
    return -1;
}

// The usable item of another column nearest the highlighted one's height.
int InColumn(const Level& level, int column) {
    const RECTL& from = level.layout.items[std::size_t(level.highlighted)];
    const LONG middle = (from.yBottom + from.yTop) / 2;
    int best = -1;
    LONG bestDistance = 0;
    for (std::size_t i = 0; i < level.items->size(); ++i) {
        if (!Usable(level, int(i)) || ColumnOf(level.layout, int(i)) != column) continue;
        const RECTL& r = level.layout.items[i];
        LONG distance = std::abs((r.yBottom + r.yTop) / 2 - middle);
        if (best < 0 || distance < bestDistance) best = int(i), bestDistance = distance;
    }
    return best;
}

void Move(Level& level, int item) {
    if (item >= 0) SetHighlight(level, item);
}

}  // namespace

void OnKey(MPARAM mp1, MPARAM mp2) {
    Session* s = Current();
    const USHORT flags = SHORT1FROMMP(mp1);
    if (!s || s->closing) return;
    if ((flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_ALT) {
        ShowMnemonics(*s, !(flags & KC_KEYUP) || s->byKeyboard);
        return;
    }
    // A letter chooses by the text its key types in the layout in use (any
    // script, either case), so that the text is the menu's and does not
    // reach the control.  With Alt held no text comes, and the key's own
    // letter chooses at once; a key whose text never comes (no text input)
    // chooses when it is let go.
    Level& level = Deepest(*s);
    const bool keyOnly = !(flags & (KC_VIRTUALKEY | KC_CHAR | KC_CTRL));
    if (flags & KC_KEYUP) {
        if (keyOnly && s->keyAwaitingText && SHORT1FROMMP(mp2) == s->keyAwaitingText) {
            s->keyAwaitingText = 0;
            ChooseByMnemonic(*s, level, SHORT1FROMMP(mp2));
        }
        return;
    }
    if ((flags & KC_CHAR) && !(flags & KC_VIRTUALKEY)) {
        s->keyAwaitingText = 0;
        ChooseByMnemonic(*s, level, std::uint32_t(LONGFROMMP(mp2)));
        return;
    }
    if (keyOnly) {
        if (flags & KC_ALT) ChooseByMnemonic(*s, level, SHORT1FROMMP(mp2));
        else s->keyAwaitingText = SHORT1FROMMP(mp2);
        return;
    }
    if (!(flags & KC_VIRTUALKEY)) return;
    const int columns = int(level.layout.columns.size());
    const int column = level.highlighted >= 0 ? ColumnOf(level.layout, level.highlighted) : 0;
    switch (SHORT2FROMMP(mp2)) {
    case VK_DOWN: Move(level, Next(level, level.highlighted, +1)); break;
    case VK_UP: Move(level, Next(level, level.highlighted, -1)); break;
    case VK_HOME: Move(level, Next(level, -1, +1)); break;
    case VK_END: Move(level, Next(level, -1, -1)); break;
    case VK_RIGHT:
        if (level.highlighted < 0) Move(level, Next(level, -1, +1));
        else if (OpensSubmenu((*level.items)[std::size_t(level.highlighted)])) Choose(*s, level, level.highlighted);
        else if (column + 1 < columns) Move(level, InColumn(level, column + 1));
        break;
    case VK_LEFT:
        if (level.highlighted >= 0 && column > 0) Move(level, InColumn(level, column - 1));
        else if (level.depth > 0) CloseBelow(*s, level.depth - 1);
        break;
    case VK_NEWLINE:
    case VK_ENTER:
    case VK_SPACE:
        if (level.highlighted >= 0) Choose(*s, level, level.highlighted);
        break;
    case VK_ESC:
        if (level.depth > 0) CloseBelow(*s, level.depth - 1);
        else CloseAll();
        break;
    case VK_TAB:
    case VK_BACKTAB: break;
    default: break;
    }
}

}  // namespace pm::menu
