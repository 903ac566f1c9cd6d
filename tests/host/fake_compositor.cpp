/*
 * Runs a small Wayland server on its own thread inside the test process, so a real client can
 * connect to it over a socket while the test drives it and looks at what it drew. Client requests
 * arrive through static tables of handlers, which keep the newest objects and the last committed
 * image in one shared State. Calls from the test don't touch that State directly: they queue a
 * function, wake the server's event loop through an eventfd and block until the function has run
 * there. Start must succeed before such a call, since nothing else drains the queue. Requests with
 * no bearing on the tests are accepted and ignored.
 */
#include "fake_compositor.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "text-input-unstable-v3-server.h"
#include "xdg-shell-server.h"

namespace host_test {

namespace {
// Bytes offered to the pipe per write in an endless paste.
constexpr int kEndlessChunk = 65536;

struct SurfaceData;
}  // namespace

// Once the thread runs, this is read and written on that thread only, which is why it has no lock
// of its own. The destructor touches it again only after joining. Resource handlers reach it
// through their user data, so it must outlive the clients' resources.
struct FakeCompositor::State {
    FakeOptions options;
    wl_display* display = nullptr;
    // One counter for the events that carry a serial here, raised after each use, so a later event
    // has a higher serial than an earlier one.
    std::uint32_t serial = 1;
    wl_resource* surface = nullptr;     // the newest surface given the toplevel role
    wl_resource* xdgSurface = nullptr;  // its role objects
    wl_resource* toplevel = nullptr;
    bool configured = false;  // its first configure went out
    wl_resource* keyboard = nullptr;
    wl_resource* dataDevice = nullptr;
    wl_resource* textInput = nullptr;        // the client's text input, when it asked for one
    wl_resource* toplevelSurface = nullptr;  // the surface of the newest toplevel
    struct Popup {
        wl_resource* popup;       // its xdg_popup
        wl_resource* xdgSurface;  // its xdg_surface
        wl_resource* surface;     // and its wl_surface
        wl_resource* parent;      // the xdg_surface it hangs from
    };
    // The last entry is the one that placing and keyboard grabs act on. An entry leaves when its
    // xdg_popup resource is destroyed, not when the popup is merely told it is done.
    std::vector<Popup> popups;  // oldest first
    Committed committed;
    std::vector<int> heldFds;  // silent pastes' pipes, held open
};

namespace {
using State = FakeCompositor::State;

// One per wl_surface, allocated on the heap and freed by the surface's resource destructor. It
// must not be copied or moved: heldGone is linked by address into the held buffer's list of
// destroy listeners.
struct SurfaceData {
    State* state = nullptr;
    wl_resource* pendingBuffer = nullptr;
    // Tells an attach of a null buffer apart from no attach at all since the last commit.
    bool hasPendingBuffer = false;
    std::vector<std::array<int, 4>> damage;  // since the last commit
    std::vector<wl_resource*> frames;
    wl_resource* held = nullptr;  // the buffer shown, with holdBuffers: let go at the next commit
    wl_listener heldGone{};       // forgets it when the client destroys it
};

// Makes the given buffer the held one and releases the one before it. With buffers A then B,
// committing B sends A's release; committing A twice releases it and holds it again.
void HoldBuffer(SurfaceData& data, wl_resource* buffer) {
    if (data.held) {
        // The listener can sit in one list at a time, so it must be unlinked from the old buffer
        // before it is added to the new one.
        wl_list_remove(&data.heldGone.link);
        wl_buffer_send_release(data.held);
    }
    data.held = buffer;
    if (!buffer) return;
    data.heldGone.notify = [](wl_listener* listener, void*) {
        // The callback gets only the listener's address; the surrounding SurfaceData is found by
        // stepping back from that member.
        SurfaceData* owner = wl_container_of(listener, owner, heldGone);
        wl_list_remove(&owner->heldGone.link);
        owner->held = nullptr;
    };
    wl_resource_add_destroy_listener(buffer, &data.heldGone);
}

// Serves as the handler for the plain destroy and release requests. Cleanup of shared state is
// left to the destructor given with each resource, which also runs when the client disconnects
// without asking.
void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Copies the client's shared memory into the committed image as tightly packed rows of four bytes
// per pixel. The pixel format is not looked at. A buffer that isn't shared memory leaves the
// previous image and the commit count as they were.
void ReadBuffer(State& state, wl_resource* buffer) {
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) return;
    const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
    const int stride = wl_shm_buffer_get_stride(shm);
    // Reads of the client's memory must stay between begin and end: libwayland uses the pair to
    // survive a client that shrinks the file behind the pool, which would otherwise raise SIGBUS.
    wl_shm_buffer_begin_access(shm);
    const auto* data = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
    state.committed.width = width, state.committed.height = height;
    state.committed.pixels.resize(std::size_t(width) * std::size_t(height));
    // Row by row, because the stride may be longer than the pixels. With width 100 and stride 512,
    // row 1 is read from byte 512, stored from pixel 100 on, and is 400 bytes long.
    for (int y = 0; y < height; ++y)
        std::memcpy(state.committed.pixels.data() + std::size_t(y) * std::size_t(width),
                    data + std::size_t(y) * std::size_t(stride), std::size_t(width) * 4);
    wl_shm_buffer_end_access(shm);
    ++state.committed.commits;
}

// The toplevel event only states the size; the xdg_surface event that follows completes the set
// and carries the serial to acknowledge, so it has to come last. A size of 0 by 0 leaves the
// choice to the client. Without a toplevel nothing is sent.
void SendConfigure(State& state, int width, int height) {
    if (!state.toplevel) return;
    // An empty list of states: the window is told it is neither maximized, fullscreen nor
    // activated.
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(state.toplevel, width, height, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(state.xdgSurface, state.serial++);
}

// libwayland calls straight through these tables, so a request the client may send needs an entry
// even when it is ignored: a null one would crash the server. The generic empty lambda converts to
// whichever signature the field has.
const struct wl_region_interface kRegion = {
    .destroy = DestroyResource,
    .add = [](auto...) {},
    .subtract = [](auto...) {},
};

const struct wl_surface_interface kSurface = {
    .destroy = DestroyResource,
    .attach =
        [](wl_client*, wl_resource* surface, wl_resource* buffer, int, int) {
            auto* data = static_cast<SurfaceData*>(wl_resource_get_user_data(surface));
            // Only noted here; the pixels are read at commit, since the client may go on drawing
            // until then.
            data->pendingBuffer = buffer;
            data->hasPendingBuffer = true;
        },
    .damage = [](auto...) {},
    .frame =
        [](wl_client* client, wl_resource* surface, std::uint32_t id) {
            auto* data = static_cast<SurfaceData*>(wl_resource_get_user_data(surface));
            // Kept until the next commit, which answers it. It has no requests, hence no table of
            // handlers.
            wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
            wl_resource_set_implementation(callback, nullptr, nullptr, nullptr);
            data->frames.push_back(callback);
        },
    .set_opaque_region = [](auto...) {},
    .set_input_region = [](auto...) {},
    .commit =
        [](wl_client*, wl_resource* surface) {
            auto* data = static_cast<SurfaceData*>(wl_resource_get_user_data(surface));
            State& state = *data->state;
            // xdg-shell has the client commit once without a buffer and wait for a configure
            // before it draws. This answers that first commit, and the flag keeps later commits
            // from triggering another.
            if (surface == state.surface && state.toplevel && !state.configured) {
                state.configured = true;
                SendConfigure(state, 0, 0);
            }
            // A commit with no attach, or with a null buffer, leaves the last image, its damage
            // and its count alone, so the count rises only for content that was read.
            if (data->hasPendingBuffer && data->pendingBuffer) {
                ReadBuffer(state, data->pendingBuffer);
                state.committed.damage = data->damage;
                // Read at once: the client may have it back, or, as real
                // compositors do, once the next one has come.
                if (state.options.holdBuffers) HoldBuffer(*data, data->pendingBuffer);
                else wl_buffer_send_release(data->pendingBuffer);
            }
            data->hasPendingBuffer = false;
            data->pendingBuffer = nullptr;
            data->damage.clear();
            // There is no refresh cycle: frame callbacks finish within the commit itself, with a
            // time of 0, so a client that draws on them is never kept waiting. Each is good for
            // one event and is destroyed after it.
            for (wl_resource* callback : data->frames) {
                wl_callback_send_done(callback, 0);
                wl_resource_destroy(callback);
            }
            data->frames.clear();
        },
    .set_buffer_transform = [](auto...) {},
    .set_buffer_scale = [](auto...) {},
    .damage_buffer =
        [](wl_client*, wl_resource* surface, int x, int y, int width, int height) {
            // Only damage in buffer coordinates is recorded, as x, y, width, height in the order
            // received; the older surface-coordinate request is dropped above.
            static_cast<SurfaceData*>(wl_resource_get_user_data(surface))->damage.push_back({x, y, width, height});
        },
    .offset = [](auto...) {},
};

const struct wl_compositor_interface kCompositor = {
    .create_surface =
        [](wl_client* client, wl_resource* compositor, std::uint32_t id) {
            wl_resource* surface = wl_resource_create(client, &wl_surface_interface, 4, id);
            auto* data = new SurfaceData;
            data->state = static_cast<State*>(wl_resource_get_user_data(compositor));
            wl_resource_set_implementation(surface, &kSurface, data, [](wl_resource* r) {
                auto* gone = static_cast<SurfaceData*>(wl_resource_get_user_data(r));
                if (gone->state->surface == r) gone->state->surface = nullptr;
                // Without this the buffer would keep a listener inside freed memory and call it
                // when it is destroyed later.
                if (gone->held) wl_list_remove(&gone->heldGone.link);
                delete gone;
            });
        },
    .create_region =
        [](wl_client* client, wl_resource*, std::uint32_t id) {
            wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
            wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
        },
};

const struct xdg_toplevel_interface kToplevel = {
    .destroy = DestroyResource,
    .set_parent = [](auto...) {},
    .set_title = [](auto...) {},
    .set_app_id = [](auto...) {},
    .show_window_menu = [](auto...) {},
    .move = [](auto...) {},
    .resize = [](auto...) {},
    .set_max_size = [](auto...) {},
    .set_min_size = [](auto...) {},
    .set_maximized = [](auto...) {},
    .unset_maximized = [](auto...) {},
    .set_fullscreen = [](auto...) {},
    .unset_fullscreen = [](auto...) {},
    .set_minimized = [](auto...) {},
};

const struct xdg_popup_interface kPopup = {
    .destroy = DestroyResource,
    .grab = [](auto...) {},
    .reposition = [](auto...) {},
};

const struct xdg_surface_interface kXdgSurface = {
    .destroy = DestroyResource,
    .get_toplevel =
        [](wl_client* client, wl_resource* xdgSurface, std::uint32_t id) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(xdgSurface));
            wl_resource* toplevel = wl_resource_create(client, &xdg_toplevel_interface, 1, id);
            wl_resource_set_implementation(toplevel, &kToplevel, &state, [](wl_resource* r) {
                State& s = *static_cast<State*>(wl_resource_get_user_data(r));
                // A newer toplevel may already have taken the place of this one, so only the
                // current one is forgotten. Both pointers go together because SendConfigure tests
                // the first and then uses the second.
                if (s.toplevel == r) s.toplevel = nullptr, s.xdgSurface = nullptr;
            });
            state.toplevel = toplevel;
            state.xdgSurface = xdgSurface;
            // The request names no wl_surface, so the one from the latest get_xdg_surface is
            // taken. The client must therefore give a surface its role before making another
            // xdg_surface; get_popup relies on the same order.
            state.toplevelSurface = state.surface;
            // Makes the new window's first commit earn its own configure, even if an earlier
            // window already had one.
            state.configured = false;
        },
    .get_popup =
        [](wl_client* client, wl_resource* xdgSurface, std::uint32_t id, wl_resource* parent, wl_resource*) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(xdgSurface));
            wl_resource* popup = wl_resource_create(client, &xdg_popup_interface, 1, id);
            wl_resource_set_implementation(popup, &kPopup, &state, [](wl_resource* gone) {
                State& s = *static_cast<State*>(wl_resource_get_user_data(gone));
                std::erase_if(s.popups, [gone](const State::Popup& p) { return p.popup == gone; });
            });
            // No configure is sent here: the popup waits until the test calls PlacePopup.
            state.popups.push_back(State::Popup{popup, xdgSurface, state.surface, parent});
        },
    .set_window_geometry = [](auto...) {},
    .ack_configure = [](auto...) {},
};

const struct xdg_positioner_interface kPositioner = {
    .destroy = DestroyResource,
    .set_size = [](auto...) {},
    .set_anchor_rect = [](auto...) {},
    .set_anchor = [](auto...) {},
    .set_gravity = [](auto...) {},
    .set_constraint_adjustment = [](auto...) {},
    .set_offset = [](auto...) {},
    .set_reactive = [](auto...) {},
    .set_parent_size = [](auto...) {},
    .set_parent_configure = [](auto...) {},
};

const struct xdg_wm_base_interface kWmBase = {
    .destroy = DestroyResource,
    .create_positioner =
        [](wl_client* client, wl_resource*, std::uint32_t id) {
            // Exists so that the client has a valid object to pass along; the geometry set on it
            // is dropped, since the test itself decides where a popup lands.
            wl_resource* positioner = wl_resource_create(client, &xdg_positioner_interface, 1, id);
            wl_resource_set_implementation(positioner, &kPositioner, nullptr, nullptr);
        },
    .get_xdg_surface =
        [](wl_client* client, wl_resource* base, std::uint32_t id, wl_resource* surface) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(base));
            wl_resource* xdgSurface = wl_resource_create(client, &xdg_surface_interface, 1, id);
            wl_resource_set_implementation(xdgSurface, &kXdgSurface, &state, nullptr);
            // Recorded before the role is known, so a popup's surface replaces the toplevel's
            // here. That is why the toplevel's own surface is kept separately.
            state.surface = surface;
        },
    .pong = [](auto...) {},
};

const struct wl_keyboard_interface kKeyboard = {.release = DestroyResource};
const struct wl_pointer_interface kPointer = {.set_cursor = [](auto...) {}, .release = DestroyResource};

// Hands the keymap over as an in-memory file, which the client maps. The size counts the closing
// zero byte: a keymap of 10 characters is sent as 11. With an empty keymap option, or if the file
// can't be made or filled, no keymap event goes out.
void SendKeymap(State& state, wl_resource* keyboard) {
    if (state.options.keymap.empty()) return;
    const int fd = memfd_create("fake-keymap", MFD_CLOEXEC);
    const std::string& text = state.options.keymap;
    if (fd < 0 || write(fd, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1)) {
        if (fd >= 0) close(fd);
        return;
    }
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, std::uint32_t(text.size() + 1));
    // libwayland duplicates a descriptor when it queues the event, so this copy can be closed even
    // though nothing has been flushed yet.
    close(fd);
}

const struct wl_seat_interface kSeat = {
    .get_pointer =
        [](wl_client* client, wl_resource* seat, std::uint32_t id) {
            wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
            wl_resource_set_implementation(pointer, &kPointer, nullptr, nullptr);
        },
    .get_keyboard =
        [](wl_client* client, wl_resource* seat, std::uint32_t id) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(seat));
            wl_resource* keyboard =
                wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
            wl_resource_set_implementation(keyboard, &kKeyboard, &state, nullptr);
            // The newest keyboard is the one that later key and focus events go to.
            state.keyboard = keyboard;
            SendKeymap(state, keyboard);
        },
    .get_touch = [](auto...) {},
    .release = DestroyResource,
};

// Event loop callback that fills the pipe until it is full, then returns and is called again when
// there is room. Partial writes need no bookkeeping because the bytes are all the same. Another
// failure than a full pipe ends the paste and frees the event source, its holder and the
// descriptor.
int WriteEndlessly(int fd, std::uint32_t, void* data) {
    static const std::string chunk(kEndlessChunk, 'x');
    for (;;) {
        const ssize_t wrote = write(fd, chunk.data(), chunk.size());
        if (wrote > 0) continue;
        if (wrote < 0 && errno == EAGAIN) return 0;
        // The reader went: done.
        auto* source = static_cast<wl_event_source**>(data);
        wl_event_source_remove(*source);
        delete source;
        close(fd);
        return 0;
    }
}

const struct wl_data_offer_interface kOffer = {
    .accept = [](auto...) {},
    .receive =
        [](wl_client*, wl_resource* offer, const char*, int fd) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(offer));
            // The requested type is ignored; the test's paste option alone decides what the reader
            // gets.
            switch (state.options.paste) {
            case Paste::Text: {
                const std::string& text = state.options.pasteText;
                if (write(fd, text.data(), text.size()) < 0) {}
                // Closing the write end is what tells the reader that the text is complete.
                close(fd);
                break;
            }
            case Paste::Endless: {
                // On a blocking pipe the write would stall the server thread once the pipe is
                // full, and with it the test calls waiting on that thread.
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                // The callback has to remove its own source, whose handle exists only after it is
                // registered. So it is given a heap cell that is filled in by the assignment
                // below.
                auto* source = new wl_event_source*;
                *source = wl_event_loop_add_fd(wl_display_get_event_loop(state.display), fd, WL_EVENT_WRITABLE,
                                               WriteEndlessly, source);
                break;
            }
            // Kept open and unwritten, so the reader sees neither data nor an end of file until
            // the compositor is destroyed.
            case Paste::Silent: state.heldFds.push_back(fd); break;
            }
        },
    .destroy = DestroyResource,
    .finish = [](auto...) {},
    .set_actions = [](auto...) {},
};

const struct wl_data_source_interface kSource = {
    .offer = [](auto...) {},
    .destroy = DestroyResource,
    .set_actions = [](auto...) {},
};

const struct wl_data_device_interface kDataDevice = {
    .start_drag = [](auto...) {},
    .set_selection = [](auto...) {},
    .release = DestroyResource,
};

const struct wl_data_device_manager_interface kDataDeviceManager = {
    .create_data_source =
        [](wl_client* client, wl_resource* manager, std::uint32_t id) {
            wl_resource* source =
                wl_resource_create(client, &wl_data_source_interface, wl_resource_get_version(manager), id);
            wl_resource_set_implementation(source, &kSource, nullptr, nullptr);
        },
    .get_data_device =
        [](wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
            State& state = *static_cast<State*>(wl_resource_get_user_data(manager));
            wl_resource* device =
                wl_resource_create(client, &wl_data_device_interface, wl_resource_get_version(manager), id);
            wl_resource_set_implementation(device, &kDataDevice, &state, nullptr);
            // Clipboard offers go to the newest device, so OfferClipboard does nothing until a
            // client has asked for one.
            state.dataDevice = device;
        },
};

const struct wl_output_interface kOutput = {.release = DestroyResource};

const struct zwp_text_input_v3_interface kTextInput = {
    .destroy = DestroyResource,
    .enable = [](auto...) {},
    .disable = [](auto...) {},
    .set_surrounding_text = [](auto...) {},
    .set_text_change_cause = [](auto...) {},
    .set_content_type = [](auto...) {},
    .set_cursor_rectangle = [](auto...) {},
    .commit = [](auto...) {},
};

const struct zwp_text_input_manager_v3_interface kTextInputManager = {
    .destroy = DestroyResource,
    .get_text_input =
        [](wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
            auto* state = static_cast<State*>(wl_resource_get_user_data(manager));
            wl_resource* input = wl_resource_create(client, &zwp_text_input_v3_interface, 1, id);
            wl_resource_set_implementation(input, &kTextInput, state, [](wl_resource* gone) {
                auto* state = static_cast<State*>(wl_resource_get_user_data(gone));
                if (state->textInput == gone) state->textInput = nullptr;
            });
            state->textInput = input;
        },
};

// Creates the client's end of a global when it binds and attaches its handlers. The data pointer
// becomes the resource's user data, which the handlers that need it cast back to State, so callers
// must pass exactly that. Bind callbacks are plain function pointers, so the lambdas in Start
// can't capture and name their interface and table themselves.
template <typename Implementation>
void BindWith(wl_client* client, void* data, std::uint32_t version, std::uint32_t id, const wl_interface* interface,
              const Implementation* implementation) {
    wl_resource* resource = wl_resource_create(client, interface, int(version), id);
    wl_resource_set_implementation(resource, implementation, data, nullptr);
}
}  // namespace

// Sets everything up on the calling thread and starts serving last, so the globals need no locking
// and a client that connects early just waits. On a false return the display and state made so far
// stay for the destructor to free.
bool FakeCompositor::Start(const std::string& runtimeDir, const std::string& name, const FakeOptions& options) {
    // libwayland creates the socket in this directory, so it must be set before the socket is
    // added. It changes the environment of the whole process.
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    display = wl_display_create();
    if (!display) return false;
    state = new State;
    state->options = options;
    state->display = display;
    if (wl_display_add_socket(display, name.c_str()) != 0) return false;
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, state,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                         BindWith(c, d, v, id, &wl_compositor_interface, &kCompositor);
                     });
    wl_global_create(display, &xdg_wm_base_interface, 1, state,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                         BindWith(c, d, v, id, &xdg_wm_base_interface, &kWmBase);
                     });
    // The optional globals are left out altogether when switched off, so a client meets a
    // compositor that lacks the feature.
    if (options.seat)
        wl_global_create(display, &wl_seat_interface, 5, state,
                         [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                             wl_resource* seat = wl_resource_create(c, &wl_seat_interface, int(v), id);
                             wl_resource_set_implementation(seat, &kSeat, d, nullptr);
                             // Only a keyboard is announced, though a client that asks for a
                             // pointer still gets an object that stays silent.
                             wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
                         });
    if (options.dataDevice)
        wl_global_create(display, &wl_data_device_manager_interface, 3, state,
                         [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                             BindWith(c, d, v, id, &wl_data_device_manager_interface, &kDataDeviceManager);
                         });
    if (options.textInput)
        wl_global_create(display, &zwp_text_input_manager_v3_interface, 1, state,
                         [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                             BindWith(c, d, v, id, &zwp_text_input_manager_v3_interface, &kTextInputManager);
                         });
    if (options.output)
        wl_global_create(display, &wl_output_interface, 3, state,
                         [](wl_client* c, void*, std::uint32_t v, std::uint32_t id) {
                             wl_resource* output = wl_resource_create(c, &wl_output_interface, int(v), id);
                             wl_resource_set_implementation(output, &kOutput, nullptr, nullptr);
                             wl_output_send_geometry(output, 0, 0, 300, 200, 0, "fake", "fake", 0);
                             wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1280, 800, 60000);
                             wl_output_send_scale(output, 1);
                             wl_output_send_done(output);
                         });
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeSource = wl_event_loop_add_fd(
        wl_display_get_event_loop(display), wakeFd, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void* data) {
            std::uint64_t count = 0;
            // Resets the counter to zero, or the descriptor would stay readable and the loop would
            // spin. Several wake-ups may merge into one read, so the whole queue is taken each
            // time.
            if (read(fd, &count, sizeof count) < 0) {}
            auto& self = *static_cast<FakeCompositor*>(data);
            std::vector<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> lock(self.mutex);
                // Swapped out so that the functions run without the lock, and other threads can
                // queue more meanwhile.
                work.swap(self.queue);
            }
            for (auto& fn : work) fn();
            return 0;
        },
        this);
    thread = std::thread([this] { Serve(); });
    return true;
}

// Sending an event only buffers it, so replies are flushed before each wait. The wait ends after
// 20 ms at the latest, which bounds how long a stop request can go unnoticed.
void FakeCompositor::Serve() {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    while (!stop.load()) {
        wl_display_flush_clients(display);
        wl_event_loop_dispatch(loop, 20);
    }
}

// Tears down in order of dependence: the thread first, then the event source while its loop still
// exists, then clients and display. The state goes last because resource destructors run by the
// client teardown still use it. The checks let it follow a Start that failed partway.
FakeCompositor::~FakeCompositor() {
    if (thread.joinable()) {
        stop.store(true);
        const std::uint64_t one = 1;
        if (write(wakeFd, &one, sizeof one) < 0) {}
        thread.join();
    }
    if (state)
        for (int fd : state->heldFds) close(fd);
    if (wakeSource) wl_event_source_remove(wakeSource);
    // A client whose hang-up was not read yet is still there: it goes first.
    if (display) wl_display_destroy_clients(display);
    if (display) wl_display_destroy(display);
    if (wakeFd >= 0) close(wakeFd);
    delete state;
}

// Runs the function on the server thread and returns once it is done. That wait is what makes
// capturing locals by reference valid, here and in the callers below. It must not be called from
// the server thread, which would then wait for itself.
void FakeCompositor::Run(const std::function<void()>& fn) {
    std::promise<void> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back([&] {
            fn();
            // Flushed before the caller is released, so events sent by the function are on their
            // way to the client when Run returns.
            wl_display_flush_clients(display);
            done.set_value();
        });
    }
    const std::uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {}
    done.get_future().wait();
}

void FakeCompositor::Configure(int width, int height) {
    Run([&] { SendConfigure(*state, width, height); });
}

// Presses and releases one key, after giving the newest xdg surface the focus. The code is the raw
// kernel one: clients add 8 to find it in an XKB keymap, so 30 is looked up as 38. Without a
// keyboard or surface nothing is sent.
void FakeCompositor::Key(std::uint32_t code) {
    Run([&] {
        if (!state->keyboard || !state->surface) return;
        wl_array keys;
        wl_array_init(&keys);
        wl_keyboard_send_enter(state->keyboard, state->serial++, state->surface, &keys);
        wl_array_release(&keys);
        wl_keyboard_send_key(state->keyboard, state->serial++, 1, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(state->keyboard, state->serial++, 2, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    });
}

// Plays one step of an input method. The client holds the strings back until the done event and
// applies them together. An empty string is not sent, and a done without a preedit clears the one
// shown, so an empty preedit with a commit text ends a composition.
void FakeCompositor::Compose(const std::string& preedit, int caret, const std::string& commit) {
    Run([&] {
        if (!state->keyboard || !state->surface || !state->textInput) return;
        wl_array keys;
        wl_array_init(&keys);
        wl_keyboard_send_enter(state->keyboard, state->serial++, state->surface, &keys);
        wl_array_release(&keys);
        zwp_text_input_v3_send_enter(state->textInput, state->surface);
        if (!commit.empty()) zwp_text_input_v3_send_commit_string(state->textInput, commit.c_str());
        // The same offset for both ends gives a plain caret instead of a highlighted range. The
        // protocol counts it in UTF-8 bytes: after "né" it is 3, not 2.
        if (!preedit.empty()) zwp_text_input_v3_send_preedit_string(state->textInput, preedit.c_str(), caret, caret);
        zwp_text_input_v3_send_done(state->textInput, state->serial++);
    });
}

// Configures the newest popup, with x and y relative to its parent. As with a toplevel, the
// xdg_surface event must follow to make the values take effect.
void FakeCompositor::PlacePopup(int x, int y, int width, int height) {
    Run([&] {
        if (state->popups.empty()) return;
        const State::Popup& newest = state->popups.back();
        xdg_popup_send_configure(newest.popup, x, y, width, height);
        xdg_surface_send_configure(newest.xdgSurface, state->serial++);
    });
}

// Gives, for each open popup from oldest to newest, the index of the popup it hangs from, or -1 if
// its parent is not an open popup. A menu on the window with a submenu on it yields -1, 0.
std::vector<int> FakeCompositor::PopupParents() {
    std::vector<int> parents;
    Run([&] {
        for (const State::Popup& popup : state->popups) {
            int parent = -1;
            for (std::size_t i = 0; i < state->popups.size(); ++i)
                if (state->popups[i].xdgSurface == popup.parent) parent = int(i);
            parents.push_back(parent);
        }
    });
    return parents;
}

// Moves the focus as a popup grab would: the window is left before the newest popup is entered,
// since a keyboard has one focused surface at a time.
void FakeCompositor::GrabKeyboardForPopup() {
    Run([&] {
        if (!state->keyboard || state->popups.empty() || !state->toplevelSurface) return;
        wl_keyboard_send_leave(state->keyboard, state->serial++, state->toplevelSurface);
        wl_array keys;
        wl_array_init(&keys);
        wl_keyboard_send_enter(state->keyboard, state->serial++, state->popups.back().surface, &keys);
        wl_array_release(&keys);
    });
}

void FakeCompositor::DismissPopups() {
    Run([&] {
        // Newest first, so a submenu is told before the menu beneath it. The events are only
        // queued here, so the list doesn't change under the loop; entries go when the client
        // destroys its popups.
        for (auto it = state->popups.rbegin(); it != state->popups.rend(); ++it) xdg_popup_send_popup_done(it->popup);
    });
}

void FakeCompositor::OfferClipboard() {
    Run([&] {
        if (!state->dataDevice) return;
        wl_client* client = wl_resource_get_client(state->dataDevice);
        // An id of 0 makes libwayland pick one from the server's range, as this object is created
        // by the server and not at the client's request.
        wl_resource* offer =
            wl_resource_create(client, &wl_data_offer_interface, wl_resource_get_version(state->dataDevice), 0);
        wl_resource_set_implementation(offer, &kOffer, state, nullptr);
        // The order is fixed by the protocol: the offer is introduced, then its types are listed,
        // and only then is it named as the selection.
        wl_data_device_send_data_offer(state->dataDevice, offer);
        wl_data_offer_send_offer(offer, "text/plain;charset=utf-8");
        wl_data_device_send_selection(state->dataDevice, offer);
    });
}

// The copy is made on the server thread, so a commit can't change the image halfway through, and
// the caller keeps a snapshot that later commits don't touch.
Committed FakeCompositor::LastCommit() {
    Committed copy;
    Run([&] { copy = state->committed; });
    return copy;
}

bool FakeCompositor::HasToplevel() {
    bool has = false;
    Run([&] { has = state->toplevel != nullptr; });
    return has;
}

}  // namespace host_test
