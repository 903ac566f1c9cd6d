// An input method through the compositor (text-input, version 3): while a
// window that takes text has the focus, text input is enabled for it, and
// the text the input method commits comes in as typed text.  What it is
// still composing (its preedit) is not shown: the window system has no
// event for it.
#include <cstring>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
constexpr std::size_t kLongestCommit = 4096;  // bytes of one commit taken, the rest dropped

const zwp_text_input_v3_listener kTextInputListener = {
    [](void*, zwp_text_input_v3*, wl_surface* surface) { Instance().OnTextInputEnter(surface); },
    [](void*, zwp_text_input_v3*, wl_surface* surface) { Instance().OnTextInputLeave(surface); },
    [](void*, zwp_text_input_v3*, const char*, int, int) {},  // preedit: not shown
    [](void*, zwp_text_input_v3*, const char* text) { Instance().OnTextInputCommit(text); },
    [](void*, zwp_text_input_v3*, std::uint32_t, std::uint32_t) {},  // no surrounding text is told
    [](void*, zwp_text_input_v3*, std::uint32_t) { Instance().OnTextInputDone(); },
};
}  // namespace

void WaylandDriver::StartTextInput() {
    if (textInputObject || !textInputManager || !seat) return;
    textInputObject = zwp_text_input_manager_v3_get_text_input(textInputManager, seat);
    zwp_text_input_v3_add_listener(textInputObject, &kTextInputListener, this);
}

void WaylandDriver::UpdateTextInput() {
    if (!textInputObject) return;
    const bool wanted = textInputSurface && textInputSurface == (keyboardFocus ? keyboardFocus->surface : nullptr) &&
                        keyboardFocus->textInput;
    if (wanted == textInputEnabled) return;
    textInputEnabled = wanted;
    if (wanted) {
        zwp_text_input_v3_enable(textInputObject);
        zwp_text_input_v3_set_content_type(textInputObject, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                           ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    } else {
        zwp_text_input_v3_disable(textInputObject);
    }
    zwp_text_input_v3_commit(textInputObject);
    Flush();
}

void WaylandDriver::OnTextInputEnter(wl_surface* surface) {
    textInputSurface = surface;
    UpdateTextInput();
}

void WaylandDriver::OnTextInputLeave(wl_surface* surface) {
    if (surface == textInputSurface) textInputSurface = nullptr;
    UpdateTextInput();
}

void WaylandDriver::OnTextInputCommit(const char* text) {
    committedText.assign(text ? text : "", text ? std::min(std::strlen(text), kLongestCommit) : 0);
}

void WaylandDriver::OnTextInputDone() {
    if (committedText.empty() || !keyboardFocus || !keyboardFocus->textInput) {
        committedText.clear();
        return;
    }
    Event typed;
    typed.kind = Event::TextInput;
    typed.window = keyboardFocus->id;
    typed.text = std::move(committedText);
    committedText.clear();
    Push(typed);
}

}  // namespace host::wayland
