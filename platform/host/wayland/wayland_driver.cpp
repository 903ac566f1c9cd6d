// Opening and closing the connection to the compositor, the globals it
// offers, and the alarm.

#include "platform/host/wayland/wayland_driver.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/startup_stderr.h"
#include "platform/host/termination_signals.h"
#include "platform/host/window_title.h"

namespace host::wayland {

namespace {
// Open made the driver, so Instance() here is a plain read.
void OnTermination() noexcept { Instance().Terminate(); }

// Works because the listeners that use it are registered with the driver itself as their data.
WaylandDriver& DriverOf(void* data) { return *static_cast<WaylandDriver*>(data); }

// Outputs past this number are not bound, so they count neither for the scale nor for the screen
// size.
constexpr std::size_t kMostOutputs = 16;  // monitors looked at; a compositor listing more is not believed

// Globals arrive one by one in an order the compositor chooses, and may come and go later, so
// OnGlobal cannot count on any one being there before another.
const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        DriverOf(data).OnGlobal(registry, name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) { DriverOf(data).OnGlobalRemoved(name); },
};

// A client that leaves pings unanswered may be shown to the user as hanging.
const xdg_wm_base_listener kWmBaseListener = {
    [](void* data, xdg_wm_base*, std::uint32_t serial) { DriverOf(data).OnPing(serial); },
};

// Events of no interest still get an empty function: libwayland calls through this table by event
// number and does not accept a null entry.
const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) { DriverOf(data).OnSeatCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

const wl_output_listener kOutputListener = {
    // geometry: nothing we need (its physical size is rarely true)
    [](void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {},
    [](void* data, wl_output* output, std::uint32_t flags, int width, int height, int) {
        Output* found = DriverOf(data).FindOutput(output);
        // An output may list several modes; only the one in use describes the picture on the
        // screen.
        if (!found || !(flags & WL_OUTPUT_MODE_CURRENT)) return;
        // Bounded so later arithmetic cannot overflow: LargestSide doubles these numbers. A
        // negative size becomes 0, which ChooseScale takes as not known.
        found->pixelWidth = std::clamp(width, 0, 1 << 16);
        found->pixelHeight = std::clamp(height, 0, 1 << 16);
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output* output, int factor) {
        // Keeps the factor usable as a divisor in Logical, whatever is sent: 0 becomes 1, and 20
        // becomes 8.
        if (Output* found = DriverOf(data).FindOutput(output)) found->scale = std::clamp(factor, 1, 8);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutputListener = {
    [](void*, zxdg_output_v1*, int, int) {},
    [](void* data, zxdg_output_v1* xdgOutput, int width, int height) {
        // FindOutput knows an output by either of its two proxies, so the extension's object finds
        // the same entry as the wl_output does.
        Output* found = DriverOf(data).FindOutput(xdgOutput);
        if (!found) return;
        found->logicalWidth = std::clamp(width, 0, 1 << 16);
        found->logicalHeight = std::clamp(height, 0, 1 << 16);
    },
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

// Binds at the lower of the two versions. Asking for more than is offered is a protocol error, and
// asking for more than wanted would bring events the listeners have no entry for. With 8 wanted,
// an offer of 9 gives 8 and an offer of 5 gives 5.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}
}  // namespace

WaylandDriver& Instance() {
    // Never destroyed: the connection ends with Close, not with static destructors.
    static WaylandDriver* driver = new WaylandDriver;
    return *driver;
}

// Compares addresses only, so any proxy can be passed. Null comes back for one that is in no
// entry, and the listeners then ignore the event.
Output* WaylandDriver::FindOutput(void* output) {
    for (auto& each : outputs)
        if (static_cast<void*>(each->output) == output || static_cast<void*>(each->xdgOutput) == output)
            return each.get();
    return nullptr;
}

// Runs once for each global, at the start and whenever one appears later. The null test beside
// each name keeps the first of its kind; a second one, or an interface not listed, falls through
// and is not bound.
void WaylandDriver::OnGlobal(wl_registry* from, std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name && !compositor) {
        compositor = Bind<wl_compositor>(from, name, wl_compositor_interface, version, 4);
    } else if (is == zwp_text_input_manager_v3_interface.name && !textInputManager) {
        textInputManager = Bind<zwp_text_input_manager_v3>(from, name, zwp_text_input_manager_v3_interface, version, 1);
    } else if (is == wl_subcompositor_interface.name && !subcompositor) {
        subcompositor = Bind<wl_subcompositor>(from, name, wl_subcompositor_interface, version, 1);
    } else if (is == wl_shm_interface.name && !shm) {
        shm = Bind<wl_shm>(from, name, wl_shm_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name && !wmBase) {
        // The listener must be there before events are next dispatched, or the first ping would be
        // lost.
        wmBase = Bind<xdg_wm_base>(from, name, xdg_wm_base_interface, version, 5);
        xdg_wm_base_add_listener(wmBase, &kWmBaseListener, this);
    } else if (is == wl_seat_interface.name && !seat) {
        // The first seat is the user's; a second one (rare) is left alone.
        seat = Bind<wl_seat>(from, name, wl_seat_interface, version, 8);
        seatName = name;
        wl_seat_add_listener(seat, &kSeatListener, this);
    } else if (is == wl_output_interface.name && outputs.size() < kMostOutputs) {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->output = Bind<wl_output>(from, name, wl_output_interface, version, 4);
        wl_output_add_listener(output->output, &kOutputListener, this);
        // The logical size needs both the output and its manager, which may come in either order.
        // This covers an output that comes after the manager; the manager's own branch below
        // covers those that came before.
        if (outputManager) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &kXdgOutputListener, this);
        }
        outputs.push_back(std::move(output));
    } else if (is == wl_data_device_manager_interface.name && !dataDeviceManager) {
        dataDeviceManager = Bind<wl_data_device_manager>(from, name, wl_data_device_manager_interface, version, 3);
    } else if (is == zwp_primary_selection_device_manager_v1_interface.name && !primaryManager) {
        primaryManager = Bind<zwp_primary_selection_device_manager_v1>(
            from, name, zwp_primary_selection_device_manager_v1_interface, version, 1);
    } else if (is == zxdg_decoration_manager_v1_interface.name && !decorationManager) {
        decorationManager =
            Bind<zxdg_decoration_manager_v1>(from, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is == wp_viewporter_interface.name && !viewporter) {
        viewporter = Bind<wp_viewporter>(from, name, wp_viewporter_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name && !fractionalScaleManager) {
        fractionalScaleManager =
            Bind<wp_fractional_scale_manager_v1>(from, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is == xdg_activation_v1_interface.name && !activation) {
        activation = Bind<xdg_activation_v1>(from, name, xdg_activation_v1_interface, version, 1);
    } else if (is == zxdg_output_manager_v1_interface.name && !outputManager) {
        outputManager = Bind<zxdg_output_manager_v1>(from, name, zxdg_output_manager_v1_interface, version, 3);
        for (auto& output : outputs) {
            // An output that already has its extension object keeps it; a second would leave the
            // first without an owner.
            if (output->xdgOutput) continue;
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &kXdgOutputListener, this);
        }
    } else if (is == zxdg_exporter_v2_interface.name && !exporter) {
        exporter = Bind<zxdg_exporter_v2>(from, name, zxdg_exporter_v2_interface, version, 1);
    } else if (is == zxdg_importer_v2_interface.name && !importer) {
        importer = Bind<zxdg_importer_v2>(from, name, zxdg_importer_v2_interface, version, 1);
    } else if (is == wp_cursor_shape_manager_v1_interface.name && !cursorShapeManager) {
        cursorShapeManager =
            Bind<wp_cursor_shape_manager_v1>(from, name, wp_cursor_shape_manager_v1_interface, version, 1);
    }
}

// The number is the registry's name for the global. Only outputs are looked up; the removal of
// anything else finds no match and changes nothing.
void WaylandDriver::OnGlobalRemoved(std::uint32_t name) {
    // A monitor unplugged; the windows stay at the scale they were made with.
    auto gone = std::find_if(outputs.begin(), outputs.end(), [name](const auto& o) { return o->name == name; });
    if (gone != outputs.end()) {
        // The extension's object goes before the output it was made from, and both before the
        // entry that holds the pointers is erased.
        if ((*gone)->xdgOutput) zxdg_output_v1_destroy((*gone)->xdgOutput);
        wl_output_release((*gone)->output);
        outputs.erase(gone);
    }
}

void WaylandDriver::OnPing(std::uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }

// Needs the outputs' sizes, so Open calls it after its round trips. Everything that turns pixels
// into logical units or back depends on the result.
void WaylandDriver::ChooseScale() {
    // The largest scale among the outputs: a window drawn for it is crisp
    // there and merely scaled down elsewhere.
    int whole = 1;
    // Stays 0 when no output has told both its sizes; the whole-number scale is then used even
    // where fractions would be possible.
    double exact = 0;
    for (const auto& output : outputs) {
        whole = std::max(whole, output->scale);
        if (output->logicalWidth > 0 && output->pixelWidth > 0)
            exact = std::max(exact, double(output->pixelWidth) / double(output->logicalWidth));
    }
    // Fractions need both extensions; with only one of them, windows keep to whole buffer scales.
    viewported = viewporter && fractionalScaleManager;
    if (viewported && exact > 0) {
        // Twelfths of a unit at most: the fraction the protocol speaks in
        // is 1/120, but a mode of odd pixels makes the ratio a little off.
        scale = std::clamp(std::round(exact * 120.0) / 120.0, 1.0, 8.0);
    } else {
        scale = whole;
    }
    // Set by the user, this overrides what the outputs say. Text that is no number reads as 0 and
    // is ignored, like anything outside 1 to 8. Without viewports a fraction is rounded, as a
    // buffer scale has to be whole: 1.5 becomes 2.
    if (const char* forced = std::getenv("PM_WAYLAND_SCALE")) {
        const double asked = std::atof(forced);
        if (asked >= 1.0 && asked <= 8.0) scale = viewported ? asked : std::round(asked);
    }
}

// Never less than 1, because the protocol refuses empty sizes. At scale 1.5, 38 pixels are 25
// logical units.
int WaylandDriver::Logical(int pixels) const { return std::max(1, int(std::lround(pixels / scale))); }

// The inverse of Logical, up to rounding: at scale 1.5, 25 units are 37.5 and so 38 pixels, which
// Logical turns back into 25.
int WaylandDriver::Pixels(int logical) const { return std::max(1, int(std::lround(logical * scale))); }

int WaylandDriver::LargestSide() const {
    // Twice the largest monitor (a window may span two), within reason.
    int side = 0;
    for (const auto& output : outputs) side = std::max({side, output->pixelWidth, output->pixelHeight});
    // A monitor of 2560 by 1440 gives 5120. One of 1920 by 1080 would give 3840 and is raised to
    // 4096, which is also the answer when no output is known.
    return std::clamp(side * 2, 4096, 16384);
}

// On failure it returns false with the reason in error and display null, so it can be tried again;
// when already open it returns true at once.
bool WaylandDriver::Open() {
    if (display) return true;
    // A write to a compositor that has gone must fail and reach
    // LostConnection, not end the program silently by SIGPIPE (see the X11 host).
    sigset_t sigpipeOnly;
    // The mask belongs to the calling thread and is inherited by threads it starts afterwards, so
    // this has to come before they are created. With the signal blocked, such a write returns
    // EPIPE.
    sigemptyset(&sigpipeOnly);
    sigaddset(&sigpipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipeOnly, nullptr);
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Kept for messages only: wl_display_connect(nullptr) reads the environment itself, and falls
    // back to this same name.
    displayName = name && *name ? name : "wayland-0";
    display = wl_display_connect(nullptr);
    if (!display) {
        error = std::string("cannot connect to the compositor: ") +
                (name && *name ? std::string("none answers at WAYLAND_DISPLAY=") + name
                               : std::string("none given (WAYLAND_DISPLAY is not set)"));
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The globals, then what the bound ones say at once (outputs, seat), then
    // what that brought (the outputs' logical sizes).
    for (int round = 0; round < 3; ++round)
        if (wl_display_roundtrip(display) < 0) break;
    // Only these three are indispensable; every other global may be missing, and the code that
    // uses it must test for null. The connection's error is looked at first, since after one the
    // globals may be missing merely because it broke.
    if (wl_display_get_error(display) || !compositor || !shm || !wmBase) {
        error = wl_display_get_error(display) ? "cannot connect to the compositor: it broke the connection"
                                              : std::string("the compositor lacks what windows need (") +
                                                    (!compositor ? "wl_compositor"
                                                     : !shm      ? "wl_shm"
                                                                 : "xdg_wm_base") +
                                                    ")";
        // Gives back whatever was bound before the failure, and leaves the driver as it was before
        // Open.
        Close();
        return false;
    }
    // The order counts: the scale comes from the outputs the round trips brought, and Dpi below is
    // worked out from the scale.
    ChooseScale();
    StartTextInput();
    xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Only now, with the connection in working order, since the handler goes straight to the
    // driver.
    CatchTerminationSignals(OnTermination);
    error.clear();
    gpi::SetDpi(Dpi());
    return true;
}

// Takes things down in the reverse of their dependence: windows and selections while the globals
// they came from still exist, then the globals, then the connection. A second call finds display
// null and returns.
void WaylandDriver::Close() {
    if (!display) return;
    RestoreTerminationSignals();
    while (!windows.empty()) DestroyWindow(windows.begin()->first);
    // Counts down from the end, so removing one entry does not shift those still to come.
    for (std::size_t i = transfers.size(); i > 0; --i) DropTransfer(i - 1);
    // Index 0 is the clipboard and 1 the primary selection; the same number serves as the flag
    // that picks the matching destroy function.
    for (int primary = 0; primary < 2; ++primary) {
        ForgetOffer(dataOffers[primary], primary);
        ForgetOffer(selections[primary], primary);
        DropSource(own[primary], primary);
    }
    if (dragOffer) wl_data_offer_destroy(dragOffer);
    dragOffer = nullptr;
    // Each is let go before what it was made from: the compose state before its table, the key
    // state before its keymap, and the context last.
    if (composeState) xkb_compose_state_unref(composeState);
    if (composeTable) xkb_compose_table_unref(composeTable);
    if (xkbState) xkb_state_unref(xkbState);
    if (keymap) xkb_keymap_unref(keymap);
    if (xkbContext) xkb_context_unref(xkbContext);
    composeState = nullptr, composeTable = nullptr, xkbState = nullptr, keymap = nullptr, xkbContext = nullptr;
    // Lets a later Open look for a compose table again.
    composeTried = false;
    if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
    cursorTheme = nullptr;
    if (cursorSurface) wl_surface_destroy(cursorSurface);
    cursorSurface = nullptr;
    if (focusSync) wl_callback_destroy(focusSync);
    focusSync = nullptr;
    // Every object goes before the connection: disconnecting frees none of them.
    DestroyGlobals();
    // Closes the socket and frees the display, so any proxy used after this line would reach into
    // freed memory.
    wl_display_disconnect(display);
    display = nullptr;
    textInputManager = nullptr, textInputObject = nullptr, textInputSurface = nullptr, textInputEnabled = false;
    committedText.clear();
    registry = nullptr, compositor = nullptr, subcompositor = nullptr, shm = nullptr, wmBase = nullptr, seat = nullptr;
    keyboard = nullptr, pointer = nullptr, dataDeviceManager = nullptr, dataDevice = nullptr;
    primaryManager = nullptr, primaryDevice = nullptr, decorationManager = nullptr, viewporter = nullptr;
    fractionalScaleManager = nullptr, activation = nullptr, outputManager = nullptr;
    cursorShapeManager = nullptr, cursorShapeDevice = nullptr, exporter = nullptr, importer = nullptr;
    outputs.clear();
    pending.clear();
    pressedKeys = {};
    // A later Open starts with no focus and no key held; left alone, these would still speak of
    // the connection that has ended.
    keyboardFocus = pointerFocus = pointerTitle = focusLeaving = nullptr;
    repeatingKey = 0;
}

namespace {
// Destroys proxy with its destructor request, where the version bound has
// one, else on our side alone.
template <typename T>
void Let(T*& proxy, std::uint32_t since, void (*request)(T*), void (*local)(T*)) {
    // The request exists only from version `since` on, and sending it to an older object is a
    // protocol error that ends the connection. A keyboard of version 2 is therefore freed on our
    // side only, one of version 3 is released. Taking the pointer by reference lets it be cleared
    // here, so a second call does nothing.
    if (!proxy) return;
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(proxy)) >= since) request(proxy);
    else local(proxy);
    proxy = nullptr;
}

// For objects whose destroy function fits every version that can be bound, so no version has to be
// compared.
template <typename T>
void Drop(T*& proxy, void (*destroy)(T*)) {
    if (proxy) destroy(proxy);
    proxy = nullptr;
}
}  // namespace

// Objects go before the manager or seat they were made from. The windows must be gone already:
// destroying xdg_wm_base while one of its surfaces lives is a protocol error. Null pointers are
// skipped, so it also serves after an Open that failed halfway.
void WaylandDriver::DestroyGlobals() {
    Drop(textInputObject, zwp_text_input_v3_destroy);
    Drop(textInputManager, zwp_text_input_manager_v3_destroy);
    Drop(cursorShapeDevice, wp_cursor_shape_device_v1_destroy);
    Drop(cursorShapeManager, wp_cursor_shape_manager_v1_destroy);
    Drop(exporter, zxdg_exporter_v2_destroy);
    Drop(importer, zxdg_importer_v2_destroy);
    Let(keyboard, 3, wl_keyboard_release, wl_keyboard_destroy);
    Let(pointer, 3, wl_pointer_release, wl_pointer_destroy);
    Let(dataDevice, 2, wl_data_device_release, wl_data_device_destroy);
    Drop(dataDeviceManager, wl_data_device_manager_destroy);
    Drop(primaryDevice, zwp_primary_selection_device_v1_destroy);
    Drop(primaryManager, zwp_primary_selection_device_manager_v1_destroy);
    // After the keyboard, the pointer and the data devices, all of which were obtained from it.
    Let(seat, 5, wl_seat_release, wl_seat_destroy);
    // Before outputManager, which made the xdgOutput objects.
    for (auto& output : outputs) {
        Drop(output->xdgOutput, zxdg_output_v1_destroy);
        Let(output->output, 3, wl_output_release, wl_output_destroy);
    }
    outputs.clear();
    Drop(outputManager, zxdg_output_manager_v1_destroy);
    Drop(decorationManager, zxdg_decoration_manager_v1_destroy);
    Drop(viewporter, wp_viewporter_destroy);
    Drop(fractionalScaleManager, wp_fractional_scale_manager_v1_destroy);
    Drop(activation, xdg_activation_v1_destroy);
    Drop(wmBase, xdg_wm_base_destroy);
    Drop(subcompositor, wl_subcompositor_destroy);
    Drop(shm, wl_shm_destroy);
    Drop(compositor, wl_compositor_destroy);
    Drop(registry, wl_registry_destroy);
}

// Does not return, so callers need no path for going on after it.
void WaylandDriver::LostConnection() {
    // The windows are gone with the compositor, and the pane that would show
    // why with them: the user hears of it on the standard error the program
    // was started with, as of a lost X display.
    const std::string line = std::string(ProgramName()) + ": lost the connection to the compositor " + displayName;
    WriteStartupStderr(line.c_str());
    // Close is not called: with the connection broken, no request to destroy anything would reach
    // the compositor.
    std::exit(1);
}

// The largest width, not the sum, and independent of ScreenHeight: monitors of 2560 by 1440 and
// 1200 by 1920 together give 2560 by 1920. The fixed number stands in when no output has told its
// mode.
int WaylandDriver::ScreenWidth() const {
    int width = 0;
    for (const auto& output : outputs) width = std::max(width, output->pixelWidth);
    return width > 0 ? width : 1920;
}

int WaylandDriver::ScreenHeight() const {
    int height = 0;
    for (const auto& output : outputs) height = std::max(height, output->pixelHeight);
    return height > 0 ? height : 1080;
}

// 96 is the density at scale 1, so 1.5 gives 144. Open passes it to gpi, which makes text grow
// along with the window.
int WaylandDriver::Dpi() const { return int(std::lround(96.0 * scale)); }

// Wayland gives clients no bell to ring.
void WaylandDriver::Beep() {}

}  // namespace host::wayland
