// Which driver the process uses: chosen once, from PM_HOST.
#include <cstdlib>
#include <cstring>

#include "platform/host/headless/headless_driver.h"
#include "platform/host/host.h"
#ifdef PM_HOST_DRIVER_SDL
#include "platform/host/sdl/sdl_driver.h"
namespace desktop = host::sdl;
#else
#include "platform/host/x11/x11_driver.h"
namespace desktop = host::x11;
#endif

namespace host {

Driver& Current() {
    // The static's initialiser runs once, even with several threads calling, so changing PM_HOST
    // after the first call has no effect.
    static Driver& driver = []() -> Driver& {
        const char* choice = std::getenv("PM_HOST");
        // Only the exact word selects the headless driver; unset or anything else gives the
        // desktop one.
        if (choice && std::strcmp(choice, "headless") == 0) return headless::Instance();
        return desktop::Instance();
    }();
    return driver;
}

}  // namespace host
