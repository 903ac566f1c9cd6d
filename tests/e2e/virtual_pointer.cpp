// virtual_pointer WIDTH HEIGHT: a pointer for a compositor that has none
// (a headless one), through its virtual pointer protocol.  It reads lines
// from its standard input and answers each with "ok" once the compositor
// has taken it:
//   move X Y        the pointer to X, Y of the WIDTH x HEIGHT layout (logical units)
//   press B         a button down: 1 left, 2 middle, 3 right
//   release B       and up
//   click B         both
//   wheel N         N notches of the wheel: down when N > 0, up when N < 0
// It prints "ready" when the seat has its pointer, and keeps it until its
// input ends.
#include <linux/input-event-codes.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) && !manager)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

std::uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

std::uint32_t ButtonCode(int button) {
    switch (button) {
    case 1: return BTN_LEFT;
    case 2: return BTN_MIDDLE;
    case 3: return BTN_RIGHT;
    default: return 0;
    }
}

void Answer(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    const auto width = std::uint32_t(std::strtoul(argv[1], nullptr, 10));
    const auto height = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no compositor answers\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    if (wl_display_roundtrip(display) < 0) return 1;
    Answer("ready");

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char verb[16] = "";
        long a = 0, b = 0;
        const int words = std::sscanf(line, "%15s %ld %ld", verb, &a, &b);
        const std::string is = verb;
        if (is == "move" && words == 3 && a >= 0 && b >= 0) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), std::uint32_t(a), std::uint32_t(b), width,
                                                    height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if ((is == "press" || is == "release" || is == "click") && words == 2 && ButtonCode(int(a))) {
            if (is != "release") {
                zwlr_virtual_pointer_v1_button(pointer, NowMs(), ButtonCode(int(a)), WL_POINTER_BUTTON_STATE_PRESSED);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
            if (is != "press") {
                zwlr_virtual_pointer_v1_button(pointer, NowMs(), ButtonCode(int(a)), WL_POINTER_BUTTON_STATE_RELEASED);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
        } else if (is == "wheel" && words == 2 && a != 0 && a >= -100 && a <= 100) {
            // A wheel's notch is 15 units of motion, as the compositors' wheels give.
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, NowMs(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(int(a) * 15), int(a));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            std::fprintf(stderr, "virtual_pointer: cannot do %s", line);
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        Answer("ok");
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
