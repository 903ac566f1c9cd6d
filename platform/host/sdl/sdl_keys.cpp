#include "platform/host/sdl/sdl_keys.h"

#include "platform/api/win.h"

namespace host::sdl {
namespace {

struct KeyMapping {
    SDL_Keycode sdl;     // the host's key
    unsigned vk;         // the window system's virtual key, 0 for none
    unsigned character;  // its character code, 0 for none
};

// Keys that mean the same with or without Num Lock.
constexpr KeyMapping kKeys[] = {
    {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},
    {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},
    {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},
    {SDLK_PAGEUP, VK_PAGEUP, 0},
    {SDLK_PAGEDOWN, VK_PAGEDOWN, 0},
    {SDLK_INSERT, VK_INSERT, 0},
    {SDLK_DELETE, VK_DELETE, 0},
    {SDLK_BACKSPACE, VK_BACKSPACE, 0x08},
    {SDLK_TAB, VK_TAB, 0x09},
    {SDLK_ESCAPE, VK_ESC, 0x1B},
    {SDLK_RETURN, VK_NEWLINE, 0x0D},
    {SDLK_KP_ENTER, VK_ENTER, 0x0D},
    {SDLK_SPACE, VK_SPACE, ' '},
    {SDLK_LSHIFT, VK_SHIFT, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0},
    {SDLK_LCTRL, VK_CTRL, 0},
    {SDLK_RCTRL, VK_CTRL, 0},
    {SDLK_LALT, VK_ALT, 0},
    {SDLK_RALT, VK_ALT, 0},
    {SDLK_F1, VK_F1 + 0, 0},
    {SDLK_F2, VK_F1 + 1, 0},
    {SDLK_F3, VK_F1 + 2, 0},
    {SDLK_F4, VK_F1 + 3, 0},
    {SDLK_F5, VK_F1 + 4, 0},
    {SDLK_F6, VK_F1 + 5, 0},
    {SDLK_F7, VK_F1 + 6, 0},
    {SDLK_F8, VK_F1 + 7, 0},
    {SDLK_F9, VK_F1 + 8, 0},
    {SDLK_F10, VK_F1 + 9, 0},
    {SDLK_F11, VK_F1 + 10, 0},
    {SDLK_F12, VK_F1 + 11, 0},
    {SDLK_KP_DIVIDE, 0, '/'},
    {SDLK_KP_MULTIPLY, 0, '*'},
    {SDLK_KP_MINUS, 0, '-'},
    {SDLK_KP_PLUS, 0, '+'},
};

// The keypad's other keys: digits with Num Lock, moving the cursor without.
struct KeypadMapping {
    SDL_Keycode sdl;     // the host's key
    unsigned character;  // with Num Lock
    unsigned vk;         // without Num Lock
};
constexpr KeypadMapping kKeypad[] = {
    {SDLK_KP_0, '0', VK_INSERT},   {SDLK_KP_1, '1', VK_END},         {SDLK_KP_2, '2', VK_DOWN},
    {SDLK_KP_3, '3', VK_PAGEDOWN}, {SDLK_KP_4, '4', VK_LEFT},        {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', VK_RIGHT},    {SDLK_KP_7, '7', VK_HOME},        {SDLK_KP_8, '8', VK_UP},
    {SDLK_KP_9, '9', VK_PAGEUP},   {SDLK_KP_PERIOD, '.', VK_DELETE},
};

}  // namespace

Key TranslateKey(const SDL_KeyboardEvent& event) {
    Key key;
    const SDL_Keycode sym = event.keysym.sym;
    const Uint16 mod = event.keysym.mod;
    key.scancode = unsigned(event.keysym.scancode);
    key.up = event.type == SDL_KEYUP;
    key.repeat = event.repeat != 0;
    key.shift = (mod & KMOD_SHIFT) != 0;
    key.ctrl = (mod & KMOD_CTRL) != 0;
    key.alt = (mod & KMOD_ALT) != 0;

    for (const KeyMapping& mapping : kKeys) {
        if (mapping.sdl == sym) {
            key.vk = mapping.vk;
            key.character = mapping.character;
            if (sym == SDLK_TAB && key.shift) key.vk = VK_BACKTAB;
            return key;
        }
    }
    // The Menu key asks for a context menu, which the window system's
    // controls know as Shift+F10.
    if (sym == SDLK_APPLICATION || sym == SDLK_MENU) {
        key.vk = VK_F1 + 9;
        key.shift = true;
        return key;
    }
    for (const KeypadMapping& mapping : kKeypad) {
        if (mapping.sdl == sym) {
            if (mod & KMOD_NUM) key.character = mapping.character;
            else key.vk = mapping.vk;
            return key;
        }
    }
    // Printable keys: SDL names them by their unshifted ASCII character.
    if (sym >= 0x20 && sym < 0x7F) key.character = unsigned(sym);
    return key;
}

}  // namespace host::sdl
