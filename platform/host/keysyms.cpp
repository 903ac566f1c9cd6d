// Keysyms (X's names of keys, which xkbcommon shares) as the window
// system's virtual keys and character codes.
#include "platform/host/keysyms.h"

#include <X11/keysym.h>

#include "platform/api/win.h"

namespace host {
namespace {

struct KeyMapping {
    Keysym sym;          // the host's key, unshifted
    unsigned vk;         // the window system's virtual key, 0 for none
    unsigned character;  // its character code, 0 for none
};

// Keys that mean the same with or without Num Lock.
constexpr KeyMapping kKeys[] = {
    {XK_Left, VK_LEFT, 0},
    {XK_Right, VK_RIGHT, 0},
    {XK_Up, VK_UP, 0},
    {XK_Down, VK_DOWN, 0},
    {XK_Home, VK_HOME, 0},
    {XK_End, VK_END, 0},
    {XK_Prior, VK_PAGEUP, 0},
    {XK_Next, VK_PAGEDOWN, 0},
    {XK_Insert, VK_INSERT, 0},
    {XK_Delete, VK_DELETE, 0},
    {XK_BackSpace, VK_BACKSPACE, 0x08},
    {XK_Tab, VK_TAB, 0x09},
    {XK_ISO_Left_Tab, VK_BACKTAB, 0x09},
    {XK_Escape, VK_ESC, 0x1B},
    {XK_Return, VK_NEWLINE, 0x0D},
    {XK_KP_Enter, VK_ENTER, 0x0D},
    {XK_space, VK_SPACE, ' '},
    {XK_Shift_L, VK_SHIFT, 0},
    {XK_Shift_R, VK_SHIFT, 0},
    {XK_Control_L, VK_CTRL, 0},
    {XK_Control_R, VK_CTRL, 0},
    {XK_Alt_L, VK_ALT, 0},
    {XK_Alt_R, VK_ALT, 0},
    {XK_ISO_Level3_Shift, VK_ALT, 0},
    {XK_F1, VK_F1 + 0, 0},
    {XK_F2, VK_F1 + 1, 0},
    {XK_F3, VK_F1 + 2, 0},
    {XK_F4, VK_F1 + 3, 0},
    {XK_F5, VK_F1 + 4, 0},
    {XK_F6, VK_F1 + 5, 0},
    {XK_F7, VK_F1 + 6, 0},
    {XK_F8, VK_F1 + 7, 0},
    {XK_F9, VK_F1 + 8, 0},
    {XK_F10, VK_F1 + 9, 0},
    {XK_F11, VK_F1 + 10, 0},
    {XK_F12, VK_F1 + 11, 0},
    {XK_KP_Divide, 0, '/'},
    {XK_KP_Multiply, 0, '*'},
    {XK_KP_Subtract, 0, '-'},
    {XK_KP_Add, 0, '+'},
};

// The keypad's other keys: digits with Num Lock, moving the cursor without.
struct KeypadMapping {
    Keysym sym;          // the key without Num Lock
    Keysym digit;        // the same key with Num Lock
    unsigned character;  // with Num Lock
    unsigned vk;         // without Num Lock
};
constexpr KeypadMapping kKeypad[] = {
    {XK_KP_Insert, XK_KP_0, '0', VK_INSERT},
    {XK_KP_End, XK_KP_1, '1', VK_END},
    {XK_KP_Down, XK_KP_2, '2', VK_DOWN},
    {XK_KP_Next, XK_KP_3, '3', VK_PAGEDOWN},
    {XK_KP_Left, XK_KP_4, '4', VK_LEFT},
    {XK_KP_Begin, XK_KP_5, '5', 0},
    {XK_KP_Right, XK_KP_6, '6', VK_RIGHT},
    {XK_KP_Home, XK_KP_7, '7', VK_HOME},
    {XK_KP_Up, XK_KP_8, '8', VK_UP},
    {XK_KP_Prior, XK_KP_9, '9', VK_PAGEUP},
    {XK_KP_Delete, XK_KP_Decimal, '.', VK_DELETE},
};

}  // namespace

void TranslateKeysyms(Keysym unshifted, Keysym looked, bool shift, Key& key) {
    for (const KeypadMapping& mapping : kKeypad) {
        if (mapping.sym == unshifted || mapping.digit == unshifted) {
            if (looked == mapping.digit || looked == XK_KP_Separator) key.character = mapping.character;
            else key.vk = mapping.vk;
            return;
        }
    }
    for (const KeyMapping& mapping : kKeys) {
        if (mapping.sym == unshifted) {
            key.vk = mapping.vk;
            key.character = mapping.character;
            if (unshifted == XK_Tab && shift) key.vk = VK_BACKTAB;
            return;
        }
    }
    // The Menu key asks for a context menu, which the window system's
    // controls know as Shift+F10.
    if (unshifted == XK_Menu) {
        key.vk = VK_F1 + 9;
        key.shift = true;
        return;
    }
    // Printable keys: named by their unshifted ASCII character.
    if (unshifted >= 0x20 && unshifted < 0x7F) key.character = unsigned(unshifted);
}

}  // namespace host
