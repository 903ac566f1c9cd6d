// The Wayland host: each top-level window is an xdg-shell toplevel whose
// pixels go to the compositor in shared memory.  The whole driver lives on
// the thread that opened it; only WakeUp and the termination signal come
// from elsewhere, through an eventfd polled beside the connection.
//
// Sizes are pixels, as everywhere in the platform.  The compositor speaks
// in logical units: a window is drawn at the scale the outputs have when
// the host opens (exactly, through a viewport, when the compositor can
// scale by fractions; else at the outputs' whole scale).
#pragma once

#include "platform/host/host.h"
#include "platform/host/wake_channel.h"

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include "cursor-shape-v1.h"
#include "fractional-scale-v1.h"
#include "primary-selection-unstable-v1.h"
#include "text-input-unstable-v3.h"
#include "viewporter.h"
#include "xdg-activation-v1.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-foreign-unstable-v2.h"
#include "xdg-output-unstable-v1.h"
#include "xdg-shell.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::wayland {

// A rectangle of a buffer: pixels, from its top left.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// Adds area to areas, which stay few: many become their bounding box.
void AddArea(std::vector<Area>& areas, const Area& area);

// One buffer of shared memory the compositor reads a window's pixels from.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;      // the compositor's handle; nullptr while there is none
    std::uint32_t* pixels = nullptr;  // the mapping, rows top first, opaque ARGB8888
    std::size_t bytes = 0;            // the mapping's length
    int width = 0, height = 0;        // pixels
    bool busy = false;                // attached and not released: the compositor may read it
    bool allStale = true;             // holds nothing of the window yet
    std::vector<Area> stale;          // areas presented since it last took them
};

// Makes buffer a new shared-memory buffer of that size, released through
// OnBufferReleased; false when memory or the compositor refuses.
bool MakeShmBuffer(wl_shm* shm, ShmBuffer& buffer, int width, int height);
void DropShmBuffer(ShmBuffer& buffer);

// What the compositor tells a window's xdg_surface, toplevel or pop-up
// alike: its configure, acknowledged once the window has taken it.
extern const xdg_surface_listener kXdgSurfaceListener;

// An output (a monitor), for the scale and the screen's size.
struct Output {
    std::uint32_t name = 0;                   // its global's name
    wl_output* output = nullptr;              // bound
    zxdg_output_v1* xdgOutput = nullptr;      // its logical size, when the compositor tells it
    int scale = 1;                            // whole scale the compositor gives it
    int pixelWidth = 0, pixelHeight = 0;      // its current mode
    int logicalWidth = 0, logicalHeight = 0;  // its size in logical units, 0 when untold
};

// One host window.
struct WaylandWindow {
    WindowId id = 0;                                    // our name for it
    wl_surface* surface = nullptr;                      // its surface, for its whole life
    xdg_surface* xdgSurface = nullptr;                  // its role, while shown
    xdg_toplevel* toplevel = nullptr;                   // likewise
    zxdg_toplevel_decoration_v1* decoration = nullptr;  // asks for the compositor's decorations, when offered
    wp_viewport* viewport = nullptr;                    // scales its pixels to its logical size, when offered
    wl_callback* frame = nullptr;                       // the frame callback awaited: no commit until it comes
    std::array<ShmBuffer, 3> buffers;                   // presented in turn
    int drawing = -1;                                   // the buffer holding pixels not committed yet, -1 none
    int last = -1;                                      // the buffer committed last: the whole picture, -1 none
    bool idle = false;                                  // the program is idle: only the last picture is kept
    std::vector<Area> uncommitted;                      // what of it differs from what the compositor shows
    bool damageAll = true;                              // the compositor shows nothing of ours yet: all is damage
    bool lostPresent = false;                           // a present found every buffer busy: present all again
    std::string title;                                  // as shown
    int toldX = 0, toldY = 0;                       // the place the program set: kept, since no client places itself
    int cx = 1, cy = 1;                             // size in pixels, as the program knows it
    bool shown = false;                             // the program shows it (its role exists)
    bool configured = false;                        // the first configure came: buffers may be attached
    bool maximized = false, fullscreen = false;     // the compositor's state, as last configured
    bool activated = false;                         // the compositor says it is the active window
    bool focused = false;                           // it has the keyboard focus
    bool textInput = false;                         // the program wants typed text from it
    int configuredWidth = 0, configuredHeight = 0;  // the size the newest configure asks for, logical (0: ours)
    bool configuredMaximized = false;               // its maximized state
    bool configuredActivated = false;               // and whether it is active
    bool configuredFullscreen = false;              // and full screen
    bool maximizeOnShow = false;                    // maximized before it was shown: asked for with its role
    xdg_activation_token_v1* token = nullptr;       // a token being made to activate it with
    wl_surface* titleSurface = nullptr;             // our own title bar, when the compositor draws none
    wl_subsurface* titleSubsurface = nullptr;       // its place above the window
    wp_viewport* titleViewport = nullptr;           // its scaling, as the window's
    ShmBuffer titleBuffer;                          // its pixels
    bool closeHovered = false;                      // the pointer is over its close button
    std::uint32_t lastTitleClick = 0;               // the time of the last press on it, for double clicks
    WindowId owner = 0;                             // the window it is a dialog of, kept below it (0: none)
    WindowId popupOf = 0;                  // a pop-up's window, whose coordinates it is placed in (0: a toplevel)
    xdg_popup* popup = nullptr;            // a pop-up's role, while shown
    WindowId popupParent = 0;              // the surface its role hangs from: its window or an older pop-up
    unsigned long popupOrder = 0;          // when its role was made, to find the newest pop-up
    int placedLeft = 0, placedTop = 0;     // where the compositor put it: its top left, pixels from its window's
    zxdg_exported_v2* exported = nullptr;  // its toplevel, exported for other programs to name (while it has a role)
    std::string exportedHandle;            // the handle the compositor gave that, "" until it comes
    std::string foreignParent;             // the handle of another program's window it stands above, "" none
    zxdg_imported_v2* imported = nullptr;  // that window, imported while this one has a role
};

// What the press of a key reported, so its release can say the same.
struct PressedKey {
    unsigned vk = 0;         // its virtual key
    unsigned character = 0;  // its character code
    bool down = false;       // pressed and not released yet
};

// The last press of a mouse button, for counting double and triple clicks.
struct LastClick {
    int button = 0;          // 1 left, 2 right, 3 middle; 0 none yet
    std::uint32_t time = 0;  // the compositor's time of that press, ms
    int x = 0, y = 0;        // where, in window coordinates
    int clicks = 0;          // its click count
};

// Text another client offers through a selection.
struct Offer {
    void* offer = nullptr;           // wl_data_offer or zwp_primary_selection_offer_v1
    std::vector<std::string> types;  // the MIME types it offers (a few at most)
};

// Text we offer through a selection, and whether it is still ours.
struct OwnSelection {
    void* source = nullptr;  // wl_data_source or zwp_primary_selection_source_v1, nullptr when none
    std::string text;        // what we hand out, UTF-8
};

// Bytes on their way to a client that pasted our selection.
struct Transfer {
    int fd = -1;                              // the write end of its pipe, non-blocking
    std::shared_ptr<const std::string> text;  // what goes
    std::size_t sent = 0;                     // how much went
    unsigned long deadline = 0;               // the clock's ms after which the reader is given up
};

class WaylandDriver final : public Driver {
public:
    bool Open() override;
    std::string Error() const override { return error; }
    void Close() override;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int Dpi() const override;

    WindowId CreateWindow(const Geometry& where, const std::string& title) override;
    void DestroyWindow(WindowId w) override;
    void SetTitle(WindowId w, const std::string& title) override;
    void SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) override;
    void SetGeometry(WindowId w, const Geometry& where) override;
    Geometry QueryGeometry(WindowId w) override;
    void Show(WindowId w, bool show, bool activate) override;
    void SetMinimized(WindowId w) override;
    void SetMaximized(WindowId w) override;
    WindowId CreatePopup(WindowId parent, const Geometry& where) override;
    void SetOwner(WindowId w, WindowId owner) override;
    std::string DesktopHandle(WindowId w) override;
    void SetTransientForHandle(WindowId w, const std::string& handle) override;
    void Present(WindowId w, const Frame& frame) override;
    void SetTextInput(WindowId w, bool on) override;

    bool Wait(Event& event, int timeoutMs) override;
    bool Poll(Event& event) override;
    void WakeUp() override { wake.Notify(); }

    void SetClipboardText(const std::string& text, bool primary) override;
    Paste ReadClipboard(bool primary) override;
    void Beep() override;
    void SetUrgent(WindowId w, bool urgent) override;

    // A termination signal came: a Terminate event follows.  Async-signal-safe.
    void Terminate() noexcept {
        terminateWanted.store(true);
        wake.Notify();
    }

    // The listeners' way in (they are plain C callbacks with this as data).
    void OnGlobal(wl_registry* from, std::uint32_t name, const char* interface, std::uint32_t version);
    void OnGlobalRemoved(std::uint32_t name);
    void OnSeatCapabilities(std::uint32_t capabilities);
    void OnToplevelConfigure(WaylandWindow& window, int width, int height, wl_array* states);
    void OnSurfaceConfigure(WaylandWindow& window, std::uint32_t serial);
    void OnClose(WaylandWindow& window);
    void OnFrameDone(WaylandWindow& window);
    void OnBufferReleased(wl_buffer* released);
    void OnKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void OnKeyboardEnter(std::uint32_t serial, wl_surface* surface);
    void OnKeyboardLeave(wl_surface* surface);
    void OnKey(std::uint32_t serial, std::uint32_t time, std::uint32_t key, std::uint32_t state);
    void OnModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void OnRepeatInfo(int rate, int delay);
    void OnPointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void OnPointerLeave(wl_surface* surface);
    void OnPointerMotion(wl_fixed_t x, wl_fixed_t y);
    void OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t button, std::uint32_t state);
    void OnPointerAxis(std::uint32_t axis, wl_fixed_t value);
    void OnPointerAxisValue120(std::uint32_t axis, int value120);
    void OnPointerAxisDiscrete(std::uint32_t axis, int discrete);
    void OnPointerFrame();
    void OnDataOffer(void* offer, bool primary);
    void OnOfferType(void* offer, const char* type);
    void OnSelection(void* offer, bool primary);
    void OnSourceSend(void* source, const char* type, int fd);
    void OnSourceCancelled(void* source, bool primary);
    void OnDragEnter(wl_data_offer* offer);
    void OnPing(std::uint32_t serial);
    void OnTextInputEnter(wl_surface* surface);
    void OnTextInputLeave(wl_surface* surface);
    void OnTextInputCommit(const char* text);
    void OnTextInputPreedit(const char* text, int caret);
    void OnTextInputDone();
    void OnDecorationMode(WaylandWindow& window, std::uint32_t mode);
    void OnPopupConfigure(WaylandWindow& window, int x, int y);
    void OnPopupDone(WaylandWindow& window);
    void OnImportedGone(WaylandWindow& window);
    Output* FindOutput(void* output);

private:
    WaylandWindow* Find(WindowId w);
    WaylandWindow* FindBySurface(wl_surface* surface);
    void Push(Event event) { pending.push_back(std::move(event)); }
    // The connection failed: says so on the standard error and ends the program.
    [[noreturn]] void LostConnection();
    void DestroyGlobals();
    // Sends what is queued for the compositor; a full socket is waited on.
    void Flush();
    // Reads the compositor's events into pending; waits up to timeoutMs for them.
    void ReadEvents(int timeoutMs);

    // The scale windows are drawn at, decided once at Open.
    void ChooseScale();
    int Logical(int pixels) const;  // pixels as logical units
    int Pixels(int logical) const;  // and back
    // The largest size the compositor may make a window, in pixels.
    int LargestSide() const;

    void MakeRole(WaylandWindow& window);
    void DropRole(WaylandWindow& window);
    void Unmap(WaylandWindow& window);
    // Pop-ups (wayland_popups.cpp): xdg_popup roles hung from the window
    // or from the newest pop-up shown over it, placed by a positioner.
    void MakePopupRole(WaylandWindow& window);
    void DropPopupRole(WaylandWindow& window);
    void DropPopupsOver(const WaylandWindow& window);  // those hung from it, newest first
    WaylandWindow* NewestPopupOver(WindowId frame, const WaylandWindow* besides);
    // The window whose keyboard a surface's keys are: a pop-up's is its window's.
    WaylandWindow* KeyboardWindow(wl_surface* surface);
    // A keyboard leave not followed by an enter to the same window (a
    // pop-up's grab moves the keys between our own surfaces) is told now.
    // While a pop-up of the window is open, or until the compositor has
    // answered after the last one went, it waits (force: it is told now).
    void SettleFocus(bool force = false);

public:
    void OnFocusSync();

private:
    void SetMinSize(WaylandWindow& window);
    // Names the owner's toplevel as the window's parent, or none while either has no role.
    void SetParentToplevel(WaylandWindow& window);
    // Another program's window as its parent (wayland_foreign.cpp), once it has a role.
    void ImportParent(WaylandWindow& window);
    void DropImported(WaylandWindow& window);
    void DropExported(WaylandWindow& window);
    // Focus through activation (wayland_activation.cpp): with the token the
    // launcher gave us, or one made from the user's newest input.
    void ActivateAtStart(WaylandWindow& window);
    void Activate(WaylandWindow& window);
    void MakeToken(WaylandWindow& window, bool fromInput);

public:
    void OnActivationToken(WaylandWindow& window, xdg_activation_token_v1* token, const char* text);

private:
    // The window's pixels at its size: buffers of another size are dropped.
    void Resize(WaylandWindow& window, int cx, int cy);

    // Presenting (wayland_present.cpp).
    int FreeBuffer(WaylandWindow& window);   // a buffer the compositor does not hold, -1 none
    int PatchBuffer(WaylandWindow& window);  // one holding the last picture, to draw a patch into; -1 none
    static void Copy(ShmBuffer& buffer, const Frame& frame, const Area& area);
    void LosePresent(WaylandWindow& window);  // the program presents all again (an Exposed)
    void Commit(WaylandWindow& window);
    void DropBuffers(WaylandWindow& window, bool busyToo);

    // Keyboard (wayland_keyboard.cpp).
    void KeyEvent(WaylandWindow& window, std::uint32_t code, bool up, bool repeat);
    void ModifiersInto(Event& event) const;
    bool UseKeymap(xkb_keymap* compiled);
    void UseDefaultKeymap();
    void OpenCompose();
    std::string ComposedText(std::uint32_t code, bool& composing);
    void RepeatDue();
    int MsUntilRepeat() const;  // -1 when no key repeats

    // The input method (wayland_text_input.cpp).
    void StartTextInput();
    // Enables text input while a window that takes text has the focus, else disables it.
    void UpdateTextInput();

    // Our own decorations (wayland_decorations.cpp).
    static constexpr int kTitleLogical = 24;  // the title bar's height, logical units
    void StartOwnDecorations(WaylandWindow& window);
    void StopOwnDecorations(WaylandWindow& window);
    void DrawTitleBar(WaylandWindow& window);
    int TitleHeight(const WaylandWindow& window) const;  // pixels, 0 without a bar of ours
    static int TitleLogical(const WaylandWindow& window);
    WaylandWindow* FindByTitle(wl_surface* surface);
    bool OnTitleBarButton(WaylandWindow& window, std::uint32_t serial, std::uint32_t time, bool down);
    void OnTitleBarMotion(WaylandWindow& window);
    void ToggleMaximized(WaylandWindow& window);
    // A press near an edge of a window with our decorations resizes it; true when it did.
    bool ResizeFromEdge(WaylandWindow& window, std::uint32_t serial);

    // Pointer (wayland_pointer.cpp).
    void StartPointer();
    void StopPointer();
    void ShowCursor(std::uint32_t serial);
    void Wheel(int notches);

    // Selections (wayland_clipboard.cpp, wayland_transfer.cpp).
    void StartDataDevice();
    Paste Receive(const Offer& offer, bool primary);
    void ServeTransfers(const std::vector<short>& revents);
    void DropTransfer(std::size_t index);
    void ForgetOffer(Offer& offer, bool primary);
    void DropSource(OwnSelection& selection, bool primary);

    wl_display* display = nullptr;  // the connection, between Open and Close
    std::string displayName;        // the socket's name, for the message when it goes
    std::string error;              // why Open failed
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    zwp_text_input_manager_v3* textInputManager = nullptr;
    zwp_text_input_v3* textInputObject = nullptr;  // the seat's text input, when offered
    wl_surface* textInputSurface = nullptr;        // the surface it entered
    bool textInputEnabled = false;                 // enabled for the focus
    std::string committedText;                     // what the input method committed, until its done
    std::string preeditText;                       // what it composes, until its done
    int preeditCaret = 0;                          // its caret in that, bytes
    std::string shownPreedit;                      // the composition the window was last told of
    int shownPreeditCaret = 0;                     // and its caret
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seatName = 0;  // the seat's global's name
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    wl_data_device_manager* dataDeviceManager = nullptr;
    wl_data_device* dataDevice = nullptr;
    zwp_primary_selection_device_manager_v1* primaryManager = nullptr;
    zwp_primary_selection_device_v1* primaryDevice = nullptr;
    zxdg_decoration_manager_v1* decorationManager = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScaleManager = nullptr;
    xdg_activation_v1* activation = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    wp_cursor_shape_manager_v1* cursorShapeManager = nullptr;
    wp_cursor_shape_device_v1* cursorShapeDevice = nullptr;
    zxdg_exporter_v2* exporter = nullptr;          // names our windows to other programs, when offered
    zxdg_importer_v2* importer = nullptr;          // and theirs to us
    std::vector<std::unique_ptr<Output>> outputs;  // the monitors, as the compositor lists them

    double scale = 1.0;       // pixels per logical unit
    bool viewported = false;  // scale goes through viewports (else it is whole, set as the buffers' scale)

    std::map<WindowId, std::unique_ptr<WaylandWindow>> windows;  // by id (stable addresses for listeners)
    WindowId nextId = 1;                                         // the next window's id
    std::deque<Event> pending;                                   // translated events not handed out yet
    unsigned long long quietAt = 0;  // when the connection last had nothing to read (the clock's µs; see Wait)

    // Keyboard.
    xkb_context* xkbContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* xkbState = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* composeState = nullptr;
    bool composeTried = false;               // the compose table was looked for (it may be missing)
    WaylandWindow* keyboardFocus = nullptr;  // the window the keyboard types into
    WaylandWindow* focusLeaving = nullptr;   // left by the keyboard, its FocusLost not told yet (see SettleFocus)
    wl_callback* focusSync = nullptr;        // a round trip after the last pop-up went: the focus is known when it ends
    unsigned long popupsMade = 0;            // pop-up roles made so far, for their order
    std::array<PressedKey, 256> pressedKeys{};  // by key code
    int repeatRate = 25, repeatDelay = 600;     // keys a second and ms before the first repeat; rate 0: none
    std::uint32_t repeatingKey = 0;             // the key code that repeats, 0 none
    unsigned long repeatAt = 0;                 // the clock's ms of its next repeat
    std::uint32_t inputSerial = 0;              // of the newest input event, for selections and requests

    // Pointer.
    WaylandWindow* pointerFocus = nullptr;   // the window under the pointer
    WaylandWindow* pointerTitle = nullptr;   // the window whose title bar of ours is under it
    std::uint32_t pointerSerial = 0;         // of its enter, for the cursor
    double pointerX = 0, pointerY = 0;       // where, logical, from the window's top left
    LastClick lastClick;                     // for click counting
    wl_cursor_theme* cursorTheme = nullptr;  // the theme's arrow, when no cursor shapes are offered
    wl_surface* cursorSurface = nullptr;
    int wheel120 = 0;               // high-resolution wheel motion not yet a whole notch
    double wheelContinuous = 0;     // likewise for touchpads (no notches at all)
    bool wheelHadValue120 = false;  // this frame's motion came in 120ths
    int wheelDiscrete = 0;          // this frame's notches, from older compositors

    // Selections.
    Offer dataOffers[2];                 // offers being described, before their selection event: [primary]
    Offer selections[2];                 // what the compositor says is the clipboard and primary now
    OwnSelection own[2];                 // ours: [primary]
    std::vector<Transfer> transfers;     // pastes of ours being written
    wl_data_offer* dragOffer = nullptr;  // an offer dragged over us, refused

    WakeChannel wake;                          // WakeUp and Terminate wake the wait through this
    std::atomic<bool> terminateWanted{false};  // a termination signal came, its event not handed out yet
};

// The one Wayland driver of the process (made on first use, never destroyed).
WaylandDriver& Instance();

}  // namespace host::wayland
