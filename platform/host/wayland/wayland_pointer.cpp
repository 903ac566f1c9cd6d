// The pointer: where it is over our windows, its buttons with double and
// triple clicks counted, the wheel in notches (high-resolution wheels and
// touchpads add up to them), and the cursor shown over us.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
constexpr std::uint32_t kDoubleClickMs = 500;  // the desktops' usual double-click time
constexpr int kDoubleClickSlop = 5;            // and how far the pointer may move in between, pixels
constexpr int kStep120 = 120;                  // a notch, in a high-resolution wheel's units
constexpr double kContinuousStep = 10.0;       // a notch's worth of touchpad scrolling, logical units
constexpr int kMostNotches = 20;               // notches one frame of scrolling may bring

// The entries are matched by position, so they must keep the order of the listener's members. The
// axis entries only add to sums; OnPointerFrame, which ends a group of events, turns those sums
// into notches.
const wl_pointer_listener kPointerListener = {
    [](void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Instance().OnPointerEnter(serial, surface, x, y);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface* surface) { Instance().OnPointerLeave(surface); },
    [](void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) { Instance().OnPointerMotion(x, y); },
    [](void*, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button, std::uint32_t state) {
        Instance().OnPointerButton(serial, time, button, state);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
        Instance().OnPointerAxis(axis, value);
    },
    [](void*, wl_pointer*) { Instance().OnPointerFrame(); },
    [](void*, wl_pointer*, std::uint32_t) {},                 // the axis' source
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},  // a touchpad's scrolling stopped
    [](void*, wl_pointer*, std::uint32_t axis, int discrete) { Instance().OnPointerAxisDiscrete(axis, discrete); },
    [](void*, wl_pointer*, std::uint32_t axis, int value120) { Instance().OnPointerAxisValue120(axis, value120); },
};
}  // namespace

// Called from OnSeatCapabilities while pointer is null. Without a shape manager cursorShapeDevice
// stays null, which is what sends ShowCursor to the cursor theme instead.
void WaylandDriver::StartPointer() {
    pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer, &kPointerListener, this);
    if (cursorShapeManager) cursorShapeDevice = wp_cursor_shape_manager_v1_get_pointer(cursorShapeManager, pointer);
}

// Needs a live pointer. The shape device was made from that pointer, so it goes first.
void WaylandDriver::StopPointer() {
    if (cursorShapeDevice) wp_cursor_shape_device_v1_destroy(cursorShapeDevice);
    cursorShapeDevice = nullptr;
    wl_pointer_release(pointer);
    pointer = nullptr;
    pointerFocus = nullptr;
}

// The serial must be that of the enter event: a compositor may ignore a cursor set with another.
// Each failure on the theme path returns early and leaves the cursor as it was.
void WaylandDriver::ShowCursor(std::uint32_t serial) {
    if (cursorShapeDevice) {
        wp_cursor_shape_device_v1_set_shape(cursorShapeDevice, serial, WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
        return;
    }
    // The user's cursor theme, at its size and our scale, loaded when the
    // pointer first comes over us.
    const int whole = int(std::ceil(scale));
    if (!cursorTheme) {
        const char* sizeText = std::getenv("XCURSOR_SIZE");
        // Unset gives 24; text that is no number reads as 0 and is raised to 8. At scale 1.5 whole
        // is 2, so a size of 24 is loaded as 48 pixels.
        const int size = std::clamp(sizeText ? std::atoi(sizeText) : 24, 8, 256);
        cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * whole, shm);
    }
    if (!cursorTheme) return;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
    if (!cursor) cursor = wl_cursor_theme_get_cursor(cursorTheme, "default");
    if (!cursor || cursor->image_count == 0) return;
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return;
    if (!cursorSurface) cursorSurface = wl_compositor_create_surface(compositor);
    wl_surface_set_buffer_scale(cursorSurface, whole);
    wl_surface_attach(cursorSurface, buffer, 0, 0);
    // Damage is given in buffer pixels, so the image's size goes in undivided.
    wl_surface_damage_buffer(cursorSurface, 0, 0, int(image->width), int(image->height));
    wl_surface_commit(cursorSurface);
    // The hotspot is wanted in the surface's logical units, the image's is in pixels: 9 at whole 2
    // becomes 4.
    wl_pointer_set_cursor(pointer, serial, cursorSurface, int(image->hotspot_x) / whole, int(image->hotspot_y) / whole);
}

// The surface is looked up both as a window's content and as a title bar. An enter brings a
// position of its own, so it is passed on as a motion and the program learns the place before the
// pointer moves again.
void WaylandDriver::OnPointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    pointerFocus = FindBySurface(surface);
    pointerTitle = FindByTitle(surface);
    pointerSerial = serial;
    if (pointerTitle) {
        ShowCursor(serial);
        pointerX = wl_fixed_to_double(x), pointerY = wl_fixed_to_double(y);
        OnTitleBarMotion(*pointerTitle);
    }
    if (!pointerFocus) return;
    ShowCursor(serial);
    OnPointerMotion(x, y);
}

void WaylandDriver::OnPointerLeave(wl_surface* surface) {
    // A leave for a surface that is no longer the current one changes nothing and tells nothing.
    if (WaylandWindow* left = FindBySurface(surface); left && left == pointerFocus) {
        Event event;
        event.kind = Event::PointerLeft;
        event.window = left->id;
        Push(event);
        pointerFocus = nullptr;
    }
    if (WaylandWindow* title = FindByTitle(surface); title && title == pointerTitle) {
        pointerTitle = nullptr;
        // The hover mark is cleared and the bar redrawn, as no further motion will come to do it.
        title->closeHovered = false;
        DrawTitleBar(*title);
    }
}

void WaylandDriver::OnPointerMotion(wl_fixed_t x, wl_fixed_t y) {
    pointerX = wl_fixed_to_double(x), pointerY = wl_fixed_to_double(y);
    if (pointerTitle) OnTitleBarMotion(*pointerTitle);
    if (!pointerFocus) return;
    Event event;
    event.kind = Event::MouseMove;
    event.window = pointerFocus->id;
    event.x = int(std::floor(pointerX * scale));
    // The program counts y upwards from the bottom row. With cy 600 and scale 1.5, a pointerY of
    // 10.5 is 15.75 pixels, floored to 15, and gives 584; the top row gives 599.
    event.y = pointerFocus->cy - 1 - int(std::floor(pointerY * scale));
    ModifiersInto(event);
    // Only where the pointer is now matters: a move still queued is replaced.
    if (!pending.empty() && pending.back().kind == Event::MouseMove && pending.back().window == event.window)
        pending.back() = event;
    else Push(event);
}

void WaylandDriver::OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                                    std::uint32_t state) {
    // Kept before any return, since a pop-up's grab (MakePopupRole) hands this serial to the
    // compositor whatever the press meant here.
    inputSerial = serial;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (pointerTitle && button == BTN_LEFT) {
        OnTitleBarButton(*pointerTitle, serial, time, pressed);
        return;
    }
    if (!pointerFocus) return;
    // A press that starts a resize is used up here; the program does not see it.
    if (pressed && button == BTN_LEFT && ResizeFromEdge(*pointerFocus, serial)) return;
    Event event;
    event.kind = Event::MouseButton;
    event.window = pointerFocus->id;
    event.x = int(std::floor(pointerX * scale));
    event.y = pointerFocus->cy - 1 - int(std::floor(pointerY * scale));
    ModifiersInto(event);
    switch (button) {
    case BTN_LEFT: event.button = 1; break;
    case BTN_RIGHT: event.button = 2; break;
    case BTN_MIDDLE: event.button = 3; break;
    default: return;  // side buttons mean nothing here
    }
    event.down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (event.down) {
        // Each press is compared with the one before it, not with the first: presses of one button
        // in one place at 1000, 1400 and 1850 ms count 1, 2, 3. Side buttons returned above, so
        // one pressed in between does not break the count.
        const bool again = lastClick.button == event.button && time - lastClick.time <= kDoubleClickMs &&
                           std::abs(event.x - lastClick.x) <= kDoubleClickSlop &&
                           std::abs(event.y - lastClick.y) <= kDoubleClickSlop;
        lastClick = LastClick{event.button, time, event.x, event.y, again ? lastClick.clicks + 1 : 1};
        event.clicks = lastClick.clicks;
    } else {
        // A release carries the count of its press, so both halves of a double click say 2. If
        // another button was pressed since, it says 1.
        event.clicks = lastClick.button == event.button ? lastClick.clicks : 1;
    }
    Push(event);
}

void WaylandDriver::OnPointerAxis(std::uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;  // sideways scrolling means nothing here
    wheelContinuous += wl_fixed_to_double(value);
}

void WaylandDriver::OnPointerAxisValue120(std::uint32_t axis, int value120) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    // Set even when the sum is still short of a notch, so that the frame does not fall back to the
    // continuous value.
    wheelHadValue120 = true;
    wheel120 = std::clamp(wheel120 + value120, -1200000, 1200000);
}

void WaylandDriver::OnPointerAxisDiscrete(std::uint32_t axis, int discrete) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    wheelDiscrete = std::clamp(wheelDiscrete + discrete, -10000, 10000);
}

void WaylandDriver::OnPointerFrame() {
    // One frame's scrolling, in the finest units it came in.  Positive is
    // down here and up for the program.
    int notches = 0;
    if (wheelHadValue120) {
        // Division cuts towards zero and the rest is kept with its sign: 150 gives one notch and
        // leaves 30, -150 gives -1 and leaves -30.
        notches = wheel120 / kStep120;
        wheel120 -= notches * kStep120;
        // The same turn may also have come as a continuous value; left standing, it would be
        // counted again later.
        wheelContinuous = 0;
    } else if (wheelDiscrete) {
        notches = wheelDiscrete;
        wheelContinuous = 0;
    } else if (std::abs(wheelContinuous) >= kContinuousStep) {
        // 25.0 gives two notches and leaves 5.0 for later frames, so slow scrolling adds up.
        notches = int(wheelContinuous / kContinuousStep);
        wheelContinuous -= notches * kContinuousStep;
    }
    // These two belong to a single frame; the remainders in wheel120 and wheelContinuous live on.
    wheelHadValue120 = false;
    wheelDiscrete = 0;
    if (notches) Wheel(-notches);
}

// The frame has already taken these notches off its sums, so those beyond the limit, or made with
// no window under the pointer, are dropped and not saved up.
void WaylandDriver::Wheel(int notches) {
    if (!pointerFocus) return;
    // A notch an event, as from a wheel on X; a flick of a touchpad makes a few.
    notches = std::clamp(notches, -kMostNotches, kMostNotches);
    Event event;
    event.kind = Event::MouseWheel;
    event.window = pointerFocus->id;
    event.x = int(std::floor(pointerX * scale));
    event.y = pointerFocus->cy - 1 - int(std::floor(pointerY * scale));
    event.wheel = notches > 0 ? 1 : -1;
    ModifiersInto(event);
    for (int i = 0; i < std::abs(notches); ++i) Push(event);
}

}  // namespace host::wayland
