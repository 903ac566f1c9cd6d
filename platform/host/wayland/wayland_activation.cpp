// Activation: a window takes the focus with the token its launcher gave
// (XDG_ACTIVATION_TOKEN), or with one made from the user's newest input;
// a token made without input asks for the user's attention instead.
#include <cstdlib>
#include <string>

#include "platform/host/wayland/wayland_driver.h"
#include "platform/host/window_title.h"

namespace host::wayland {

namespace {
const xdg_activation_token_v1_listener kTokenListener = {
    [](void* data, xdg_activation_token_v1* token, const char* text) {
        Instance().OnActivationToken(*static_cast<WaylandWindow*>(data), token, text);
    },
};
}  // namespace

void WaylandDriver::ActivateAtStart(WaylandWindow& window) {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || !*token) return;
    const std::string taken(token);
    // A token is good once: the command we start must not use it again.
    unsetenv("XDG_ACTIVATION_TOKEN");
    unsetenv("DESKTOP_STARTUP_ID");
    if (activation) xdg_activation_v1_activate(activation, taken.c_str(), window.surface);
}

void WaylandDriver::Activate(WaylandWindow& window) {
    if (!activation || window.focused) return;
    MakeToken(window, true);
}

void WaylandDriver::MakeToken(WaylandWindow& window, bool fromInput) {
    if (window.token) xdg_activation_token_v1_destroy(window.token);
    window.token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(window.token, &kTokenListener, &window);
    if (fromInput && seat && inputSerial) xdg_activation_token_v1_set_serial(window.token, inputSerial, seat);
    xdg_activation_token_v1_set_surface(window.token, window.surface);
    xdg_activation_token_v1_set_app_id(window.token, ProgramName());
    xdg_activation_token_v1_commit(window.token);
}

void WaylandDriver::OnActivationToken(WaylandWindow& window, xdg_activation_token_v1* token, const char* text) {
    if (token != window.token) return;
    xdg_activation_token_v1_destroy(token);
    window.token = nullptr;
    if (text && *text) xdg_activation_v1_activate(activation, text, window.surface);
}

void WaylandDriver::SetUrgent(WindowId w, bool urgent) {
    WaylandWindow* window = Find(w);
    // The compositor ends the request itself once the window is active.
    if (!window || !urgent || !activation || window->focused || !window->toplevel) return;
    MakeToken(*window, false);
    Flush();
}

}  // namespace host::wayland
