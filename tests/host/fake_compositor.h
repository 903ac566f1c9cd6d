// A small Wayland compositor for the Wayland host's tests, in a thread of
// its own: it offers the globals a test asks for, and says what a test
// tells it to (configures of any size, a keymap, a clipboard offer that
// never ends), so the host can be shown what no real compositor sends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_event_source;
struct wl_resource;

namespace host_test {

// What a clipboard offer does when the host asks for its text.
enum class Paste {
    Text,     // writes text and ends
    Endless,  // writes without end, as fast as the reader takes it
    Silent,   // writes nothing and never ends
};

struct FakeOptions {
    bool seat = true;          // a seat with a keyboard
    bool dataDevice = true;    // the clipboard
    bool output = true;        // one output of 1280 x 800
    bool textInput = true;     // an input method's text input
    bool holdBuffers = false;  // a buffer is let go when the next is committed (else at once)
    std::string keymap;        // the keymap text sent (empty: none is sent)
    Paste paste = Paste::Text;
    std::string pasteText;  // for Paste::Text
};

// The newest buffer a surface committed, as the compositor read it.
struct Committed {
    int width = 0, height = 0;               // 0 before any commit with a buffer
    std::vector<std::uint32_t> pixels;       // rows top first
    int commits = 0;                         // commits with a buffer so far
    std::vector<std::array<int, 4>> damage;  // that commit's damage: buffer x, y, width, height
};

class FakeCompositor {
public:
    // Starts serving on socket name in runtimeDir; false when it could not.
    bool Start(const std::string& runtimeDir, const std::string& name, const FakeOptions& options);
    ~FakeCompositor();

    // Runs fn on the compositor's thread, between its events, and waits for it.
    void Run(const std::function<void()>& fn);
    // Sends the newest toplevel a configure of that size (logical units, 0: the client's).
    void Configure(int width, int height);
    // Gives the newest surface the keyboard focus, then presses and releases evdev key code.
    void Key(std::uint32_t code);
    // Gives the newest surface the keyboard and the input method, which
    // commits commit and goes on composing preedit (its caret a byte offset).
    void Compose(const std::string& preedit, int caret, const std::string& commit);
    // Pop-ups: places the newest (logical units, from its parent's top
    // left); for each pop-up, oldest first, the index of the pop-up it
    // hangs from (-1: the toplevel); moves the keyboard from the toplevel
    // to the newest pop-up, as a grab does; takes every pop-up down.
    void PlacePopup(int x, int y, int width, int height);
    std::vector<int> PopupParents();
    void GrabKeyboardForPopup();
    void DismissPopups();
    // Offers the clipboard to the client (what it is follows options.paste).
    void OfferClipboard();
    Committed LastCommit();
    bool HasToplevel();

    // Compositor-side state; touched on its thread only (through Run).
    struct State;

private:
    void Serve();

    wl_display* display = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    int wakeFd = -1;
    wl_event_source* wakeSource = nullptr;     // wakeFd in the event loop
    std::mutex mutex;                          // guards queue
    std::vector<std::function<void()>> queue;  // work for the compositor's thread
    State* state = nullptr;
};

}  // namespace host_test
