// An input method through the compositor (text-input, version 3): while a
// window that takes text has the focus, text input is enabled for it; the
// text the input method commits comes in as typed text, and what it is
// still composing (its preedit) as the window's preedit, to be shown at
// the cursor until it is committed or dropped.
#include <cstring>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
constexpr std::size_t kLongestCommit = 4096;  // bytes of one commit taken, the rest dropped

const zwp_text_input_v3_listener kTextInputListener = {
    [](void*, zwp_text_input_v3*, wl_surface* surface) { Instance().OnTextInputEnter(surface); },
    [](void*, zwp_text_input_v3*, wl_surface* surface) { Instance().OnTextInputLeave(surface); },
    [](void*, zwp_text_input_v3*, const char* text, int caret, int) { Instance().OnTextInputPreedit(text, caret); },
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
        shownPreedit.clear(), shownPreeditCaret = 0;  // the window drops what it showed with the focus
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

void WaylandDriver::OnTextInputPreedit(const char* text, int caret) {
    preeditText.assign(text ? text : "", text ? std::min(std::strlen(text), kLongestCommit) : 0);
    // A caret of -1 is hidden; one past the text or inside a character is none the text has.
    preeditCaret = caret >= 0 && std::size_t(caret) <= preeditText.size() ? caret : int(preeditText.size());
}

void WaylandDriver::OnTextInputDone() {
    std::string text = std::move(committedText), composing = std::move(preeditText);
    committedText.clear(), preeditText.clear();
    const int caret = preeditCaret;
    preeditCaret = 0;
    if (!keyboardFocus || !keyboardFocus->textInput) return;
    // The composition before goes first, the committed text takes its
    // place, and the new composition follows it.
    if (!text.empty()) {
        Event typed;
        typed.kind = Event::TextInput;
        typed.window = keyboardFocus->id;
        typed.text = std::move(text);
        Push(typed);
    }
    if (composing == shownPreedit && caret == shownPreeditCaret) return;
    shownPreedit = composing, shownPreeditCaret = caret;
    Event preedit;
    preedit.kind = Event::Preedit;
    preedit.window = keyboardFocus->id;
    preedit.text = std::move(composing);
    preedit.x = caret;
    Push(preedit);
}

}  // namespace host::wayland
