// The keyboard: the compositor's keymap compiled by xkbcommon, the
// modifiers it tracks, compose sequences and dead keys from the locale's
// compose table, and repeats of a held key at the rate the compositor gives.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host/clock.h"
#include "platform/host/keysyms.h"
#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
// A keymap is some 60 KiB; one far larger is not one.
constexpr std::uint32_t kLargestKeymap = 16u << 20;

const wl_keyboard_listener kKeyboardListener = {
    [](void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        Instance().OnKeymap(format, fd, size);
    },
    [](void*, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array*) {
        Instance().OnKeyboardEnter(serial, surface);
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface* surface) { Instance().OnKeyboardLeave(surface); },
    [](void*, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key, std::uint32_t state) {
        Instance().OnKey(serial, time, key, state);
    },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) { Instance().OnModifiers(depressed, latched, locked, group); },
    [](void*, wl_keyboard*, int rate, int delay) { Instance().OnRepeatInfo(rate, delay); },
};
}  // namespace

void WaylandDriver::OnSeatCapabilities(std::uint32_t capabilities) {
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasKeyboard && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
    } else if (!hasKeyboard && keyboard) {
        wl_keyboard_release(keyboard);
        keyboard = nullptr;
        keyboardFocus = nullptr;
        repeatingKey = 0;
    }
    if (hasPointer && !pointer) StartPointer();
    else if (!hasPointer && pointer) StopPointer();
    // The selections come through the seat.
    if (!dataDevice && dataDeviceManager) StartDataDevice();
}

bool WaylandDriver::UseKeymap(xkb_keymap* compiled) {
    if (!compiled) return false;
    xkb_state* state = xkb_state_new(compiled);
    if (!state) {
        xkb_keymap_unref(compiled);
        return false;
    }
    if (xkbState) xkb_state_unref(xkbState);
    if (keymap) xkb_keymap_unref(keymap);
    keymap = compiled;
    xkbState = state;
    return true;
}

void WaylandDriver::OnKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    xkb_keymap* compiled = nullptr;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kLargestKeymap && xkbContext) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text ends with a zero byte, which a compositor may have left out.
            const char* chars = static_cast<const char*>(text);
            std::size_t length = size;
            while (length > 0 && chars[length - 1] == '\0') --length;
            compiled = xkb_keymap_new_from_buffer(xkbContext, chars, length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    close(fd);
    if (UseKeymap(compiled)) return;
    // A keymap that does not compile: the one we had, else the system's
    // default layout, so that typing still works.
    if (!keymap) UseDefaultKeymap();
}

void WaylandDriver::UseDefaultKeymap() {
    if (!xkbContext) return;
    xkb_rule_names defaults{};
    UseKeymap(xkb_keymap_new_from_names(xkbContext, &defaults, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

void WaylandDriver::OnKeyboardEnter(std::uint32_t serial, wl_surface* surface) {
    inputSerial = serial;
    WaylandWindow* window = KeyboardWindow(surface);
    // From a window to its own pop-up or back: no change of focus at all.
    if (focusLeaving != window) SettleFocus(true);
    focusLeaving = nullptr;
    keyboardFocus = window;
    UpdateTextInput();
    if (!window || window->focused) return;
    window->focused = true;
    Event event;
    event.kind = Event::FocusGained;
    event.window = window->id;
    Push(event);
}

void WaylandDriver::OnKeyboardLeave(wl_surface* surface) {
    repeatingKey = 0;
    WaylandWindow* window = KeyboardWindow(surface);
    if (keyboardFocus == window) keyboardFocus = nullptr;
    UpdateTextInput();
    pressedKeys = {};
    // Told once the events read with this one are handled: an enter to
    // the same window among them (a pop-up's grab) cancels it.
    if (window && window->focused) focusLeaving = window;
}

void WaylandDriver::OnModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                std::uint32_t group) {
    if (xkbState) xkb_state_update_mask(xkbState, depressed, latched, locked, 0, 0, group);
}

void WaylandDriver::OnRepeatInfo(int rate, int delay) {
    repeatRate = std::clamp(rate, 0, 1000);
    repeatDelay = std::clamp(delay, 0, 10000);
    if (repeatRate == 0) repeatingKey = 0;
}

void WaylandDriver::OnKey(std::uint32_t serial, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    inputSerial = serial;
    // Evdev codes are X's key codes less 8.
    const std::uint32_t code = key + 8;
    if (!keyboardFocus || code >= pressedKeys.size()) return;
    const bool up = state == WL_KEYBOARD_KEY_STATE_RELEASED;
    // A keyboard that never told its keymap types in the default layout.
    if (!keymap) UseDefaultKeymap();
    if (up && code == repeatingKey) repeatingKey = 0;
    if (!up && keymap && repeatRate > 0 && xkb_keymap_key_repeats(keymap, code)) {
        repeatingKey = code;
        repeatAt = ClockMs() + unsigned(repeatDelay);
    }
    KeyEvent(*keyboardFocus, code, up, false);
}

int WaylandDriver::MsUntilRepeat() const {
    if (!repeatingKey || !keyboardFocus) return -1;
    const unsigned long now = ClockMs();
    return repeatAt > now ? int(std::min(repeatAt - now, 60000UL)) : 0;
}

void WaylandDriver::RepeatDue() {
    if (!repeatingKey || !keyboardFocus || repeatRate <= 0) return;
    const unsigned long now = ClockMs();
    if (now < repeatAt) return;
    // One repeat however late the wait woke: a busy window does not get a
    // burst of them at once.
    repeatAt = now + std::max(1UL, 1000UL / unsigned(repeatRate));
    KeyEvent(*keyboardFocus, repeatingKey, false, true);
}

void WaylandDriver::OpenCompose() {
    composeTried = true;
    if (!xkbContext) return;
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale) locale = std::getenv("LANG");
    if (!locale || !*locale) locale = "C";
    composeTable = xkb_compose_table_new_from_locale(xkbContext, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable) composeState = xkb_compose_state_new(composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

std::string WaylandDriver::ComposedText(std::uint32_t code, bool& composing) {
    composing = false;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(xkbState, code);
    // The compose table is read at the first key typed, not at start: it
    // takes milliseconds the first frame should not wait for.
    if (!composeTried) OpenCompose();
    if (composeState && xkb_compose_state_feed(composeState, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(composeState)) {
        case XKB_COMPOSE_COMPOSING: composing = true; return {};
        case XKB_COMPOSE_COMPOSED: {
            char buffer[64];
            const int length = xkb_compose_state_get_utf8(composeState, buffer, sizeof buffer);
            xkb_compose_state_reset(composeState);
            return std::string(buffer, std::size_t(std::clamp(length, 0, int(sizeof buffer) - 1)));
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(composeState);
            composing = true;  // the sequence's keys type nothing
            return {};
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    char buffer[64];
    const int length = xkb_state_key_get_utf8(xkbState, code, buffer, sizeof buffer);
    return std::string(buffer, std::size_t(std::clamp(length, 0, int(sizeof buffer) - 1)));
}

void WaylandDriver::ModifiersInto(Event& event) const {
    if (!xkbState) return;
    event.shift = xkb_state_mod_name_is_active(xkbState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    event.ctrl = xkb_state_mod_name_is_active(xkbState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    event.alt = xkb_state_mod_name_is_active(xkbState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

void WaylandDriver::KeyEvent(WaylandWindow& window, std::uint32_t code, bool up, bool repeat) {
    Event event;
    event.kind = Event::KeyEvent;
    event.window = window.id;
    Key& key = event.key;
    key.scancode = code;
    key.up = up;
    key.repeat = repeat;
    ModifiersInto(event);
    key.shift = event.shift, key.ctrl = event.ctrl, key.alt = event.alt;
    std::string text;
    if (xkbState) {
        // The key's own name in the layout in use, without modifiers, and
        // what the modifiers made of it.
        const xkb_layout_index_t layout = xkb_state_key_get_layout(xkbState, code);
        const xkb_keysym_t* syms = nullptr;
        const int count =
            xkb_keymap_key_get_syms_by_level(keymap, code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
        const Keysym unshifted = count > 0 ? syms[0] : 0;
        const Keysym looked = xkb_state_key_get_one_sym(xkbState, code);
        TranslateKeysyms(unshifted, looked ? looked : unshifted, key.shift, key);
        bool composing = false;
        if (!up && window.textInput) {
            if (repeat) {
                char buffer[64];
                const int length = xkb_state_key_get_utf8(xkbState, code, buffer, sizeof buffer);
                text.assign(buffer, std::size_t(std::clamp(length, 0, int(sizeof buffer) - 1)));
            } else {
                text = ComposedText(code, composing);
            }
        }
    }
    // A release names the key its press named, whatever the modifiers did in between.
    PressedKey& pressed = pressedKeys[code];
    if (!up) {
        if (!repeat) key.repeat = pressed.down;
        pressed = PressedKey{key.vk, key.character, true};
    } else if (pressed.down) {
        key.vk = pressed.vk, key.character = pressed.character;
        pressed = PressedKey{};
    } else {
        return;  // a release whose press went elsewhere
    }
    Push(event);
    // Control characters (Return, Tab, Ctrl+letter) are keys, not text.
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
        Event typed;
        typed.kind = Event::TextInput;
        typed.window = window.id;
        typed.text = std::move(text);
        Push(typed);
    }
}

}  // namespace host::wayland
