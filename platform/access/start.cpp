// Whether the desktop wants accessibility, and loading the bridge module
// when it does.  Without it nothing of the bridge is loaded: its libraries
// (the toolkit, its bus bridge, GLib) cost a program that nobody reads
// aloud neither start-up time nor memory.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/access/reports.h"

namespace a11y {

namespace {

constexpr const char* kModule = "libpmaccess.so";

// Beside the program in a build tree; in lib/<program>/ when installed.
std::vector<std::filesystem::path> ModulePlaces() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    std::filesystem::path directory = program.parent_path();
    return {
        directory / kModule,
        (directory / ".." / "lib" / program.filename() / kModule).lexically_normal(),
    };
}

void* handle = nullptr;        // the module, once loaded; stays for the process
Hooks lent;                    // what Begin was given, for a late start
unsigned comebacksJoined = 0;  // the launcher's arrivals the bridge has joined

}  // namespace

bool Wanted(bool busAdvertised) {
    if (const char* no = std::getenv("NO_AT_BRIDGE"); no && std::strcmp(no, "1") == 0) return false;
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return true;
    return busAdvertised || SessionBusWantsAccessibility();
}

bool Start(const Hooks& hooks) {
    if (On()) return true;
    if (!handle) {
        for (const auto& place : ModulePlaces()) {
            handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
        }
    }
    if (!handle) return false;
    auto start = reinterpret_cast<Bridge* (*)(Source*)>(dlsym(handle, "PmAccessBridgeStart"));
    if (!start) return false;
    // The reports run before the bridge thread takes its first changes, so
    // the windows made from now on are all seen.
    StartWith(nullptr, hooks);
    Bridge* bridge = start(&Reported());
    if (!bridge) return false;
    StartWith(bridge, hooks);
    return true;
}

void Begin(const Hooks& hooks, bool busAdvertised) {
    lent = hooks;
    if (Wanted(busAdvertised)) Start(hooks);
    WatchDesktop(hooks);
}

void TakeDesktopNews() {
    bool wanted = false;
    unsigned comebacks = 0;
    if (!DesktopNews(&wanted, &comebacks) || !wanted) return;
    if (!On()) {
        comebacksJoined = comebacks;
        if (Start(lent) && lent.announce) lent.announce();
        return;
    }
    if (comebacks == comebacksJoined) return;
    comebacksJoined = comebacks;
    Reconnect();
}

}  // namespace a11y
