// The context menu of the text controls: the clipboard commands, and the
// control's font, size and colours.  The menu is made of pop-up windows
// over the control's frame (child windows drawn inside it where the host
// has no pop-ups); while it is open it holds the mouse capture and the
// keyboard focus.
#pragma once

#include "platform/api/win.h"

namespace pm {

// Which clipboard commands the control offers right now.  Copy and Select
// all are always listed (greyed when false); Cut and Paste only when true.
struct ContextMenuOptions {
    bool canCopy = true;
    bool canCut = false;
    bool canPaste = false;
    bool canSelectAll = true;
    bool byKeyboard = false;  // opened with Shift+F10 or the Menu key: the mnemonics are shown from the start
};

// Opens the menu for `control` at (x, y) in the control's coordinates (a
// menu already open closes first).  Clipboard choices reach the control as
// WM_COMMAND with a CMD_ id; font, size and colour choices set its
// presentation parameters; the program's own items (WinAddContextMenuItem)
// come last and post WM_COMMAND to the control's owner.
void OpenContextMenu(HWND control, LONG x, LONG y, const ContextMenuOptions& options);
// Closes the open menu without choosing anything; nothing when none is open.
void CloseContextMenu();

}  // namespace pm
