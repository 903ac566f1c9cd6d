// Which driver the process uses: chosen once, from PM_HOST, else from the
// session: Wayland's when WAYLAND_DISPLAY is set, else X11's.
#include <cstdlib>
#include <cstring>

#include "platform/host/headless/headless_driver.h"
#include "platform/host/host.h"
#ifdef PM_HOST_DRIVER_SDL
#include "platform/host/sdl/sdl_driver.h"
#else
#include "platform/host/wayland/wayland_driver.h"
#include "platform/host/x11/x11_driver.h"
#endif

namespace host {

namespace {
bool Is(const char* value, const char* name) { return value && std::strcmp(value, name) == 0; }

Driver& Desktop([[maybe_unused]] const char* choice) {
#ifdef PM_HOST_DRIVER_SDL
    return sdl::Instance();
#else
    if (Is(choice, "x11")) return x11::Instance();
    if (Is(choice, "wayland")) return wayland::Instance();
    const char* session = std::getenv("WAYLAND_DISPLAY");
    if (session && *session) return wayland::Instance();
    return x11::Instance();
#endif
}
}  // namespace

Driver& Current() {
    static Driver& driver = []() -> Driver& {
        const char* choice = std::getenv("PM_HOST");
        if (Is(choice, "headless")) return headless::Instance();
        return Desktop(choice);
    }();
    return driver;
}

}  // namespace host
