// input_method: an input method for the compositor's seat, for a session
// that runs none.  It prints "active" when a text input of the focused
// client wants text (and "inactive" when it no longer does), and reads
// lines from its standard input, each answered with "ok" once the
// compositor has taken it:
//   preedit TEXT    TEXT is being composed, the caret at its end
//   commit TEXT     TEXT is committed, and the composition ends
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "input-method-unstable-v2-client.h"

namespace {

wl_seat* seat = nullptr;
zwp_input_method_manager_v2* manager = nullptr;
std::uint32_t doneCount = 0;  // the serial of our commits: the done events so far
bool activating = false;      // an activate or deactivate waits for its done
bool active = false;          // as of the newest done
bool unavailable = false;     // another input method has the seat

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwp_input_method_manager_v2_interface.name) && !manager)
        manager = static_cast<zwp_input_method_manager_v2*>(
            wl_registry_bind(registry, name, &zwp_input_method_manager_v2_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void Answer(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

void OnActivate(void*, zwp_input_method_v2*) { activating = true; }
void OnDeactivate(void*, zwp_input_method_v2*) { activating = false; }
void OnSurroundingText(void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {}
void OnChangeCause(void*, zwp_input_method_v2*, std::uint32_t) {}
void OnContentType(void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {}
void OnDone(void*, zwp_input_method_v2*) {
    ++doneCount;
    if (activating != active) Answer(activating ? "active" : "inactive");
    active = activating;
}
void OnUnavailable(void*, zwp_input_method_v2*) { unavailable = true; }

const zwp_input_method_v2_listener kInputMethodListener = {
    OnActivate, OnDeactivate, OnSurroundingText, OnChangeCause, OnContentType, OnDone, OnUnavailable,
};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "input_method: no compositor answers\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fprintf(stderr, "input_method: the compositor offers no input method protocol\n");
        return 1;
    }
    zwp_input_method_v2* method = zwp_input_method_manager_v2_get_input_method(manager, seat);
    zwp_input_method_v2_add_listener(method, &kInputMethodListener, nullptr);
    if (wl_display_roundtrip(display) < 0) return 1;
    if (unavailable) {
        std::fprintf(stderr, "input_method: the seat has an input method already\n");
        return 1;
    }
    Answer("ready");

    std::string input;
    for (;;) {
        wl_display_flush(display);
        pollfd fds[] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return 1;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) < 0) return 1;
        if (fds[0].revents & (POLLERR | POLLHUP)) return 1;
        if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
        char chunk[512];
        const ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0) break;
        input.append(chunk, std::size_t(got));
        for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string line = input.substr(0, end);
            const std::size_t space = line.find(' ');
            const std::string verb = line.substr(0, space);
            const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
            if (verb == "preedit") {
                zwp_input_method_v2_set_preedit_string(method, text.c_str(), int(text.size()), int(text.size()));
            } else if (verb == "commit") {
                zwp_input_method_v2_commit_string(method, text.c_str());
            } else {
                std::fprintf(stderr, "input_method: cannot do %s\n", line.c_str());
                return 2;
            }
            zwp_input_method_v2_commit(method, doneCount);
            if (wl_display_roundtrip(display) < 0) return 1;
            Answer("ok");
        }
    }
    zwp_input_method_v2_destroy(method);
    zwp_input_method_manager_v2_destroy(manager);
    wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
