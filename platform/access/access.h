// What the window system tells assistive technology (screen readers,
// magnifiers): which windows there are, what they are, what they show and
// what happens to them.  The windows and controls report here and know
// nothing of how it reaches the desktop; a bridge module, loaded only when
// the desktop's accessibility bus is enabled, turns the reports into the
// accessibility toolkit's objects and events (see bridge.h).
//
// Every report is a cheap no-op until the bridge runs: nothing is kept,
// nothing is loaded.  Reports come from the thread that owns the windows.
// Texts are given as the controls hold them (bytes, UTF-8 or not); what
// reaches the bridge is always valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace a11y {

typedef std::uintptr_t Id;  // the window's handle; 0 is the application

enum class Role : std::uint8_t {
    Frame,
    Terminal,  // a console's output, or the line that talks to its command
    Text,      // any other multi-line text
    Entry,     // any other one-line field
    Dialog,
    PushButton,
    Label,
    Menu,
    MenuItem,
    CheckMenuItem,
    RadioMenuItem,  // one of a set of choices
    Panel,
};

// States, as bits.
enum : std::uint32_t {
    kFocusable = 1u << 0,
    kFocused = 1u << 1,
    kEditable = 1u << 2,
    kReadOnly = 1u << 3,
    kSingleLine = 1u << 4,
    kMultiLine = 1u << 5,
    kShowing = 1u << 6,
    kVisible = 1u << 7,
    kActive = 1u << 8,
    kChecked = 1u << 9,
    kEnabled = 1u << 10,
    kSelectable = 1u << 11,
    kSelected = 1u << 12,
    kModal = 1u << 13,
    kCheckable = 1u << 14,
};

// A rectangle on the screen: from its top left, y growing downwards, as the
// desktop's accessibility interfaces count.
struct Box {
    int x = 0, y = 0, cx = 0, cy = 0;
};

// What the window thread answers about an object's geometry.  offset is a
// byte offset of the object's text, or -1 for the object as a whole.
// False when there is no such object (any more).
typedef bool (*GeometryFn)(Id id, long offset, Box* box);
// The byte offset of the text shown at a point of the screen, -1 for none.
typedef long (*OffsetAtFn)(Id id, int x, int y);

// True while a bridge runs.  Reports may skip work of their own when false.
bool On();

// What the window system lends the bridge.
struct Hooks {
    void (*wake)() = nullptr;              // any thread: the window thread calls AnswerQueries soon
    unsigned long (*clockMs)() = nullptr;  // the platform's clock, any thread
    GeometryFn geometry = nullptr;         // window thread
    OffsetAtFn offsetAt = nullptr;         // window thread
    void (*announce)() = nullptr;          // window thread: report every window there is (a late start)
    void (*press)(Id id) = nullptr;        // window thread: do what a click on the object does
};

// Whether the desktop asks for accessibility: busAdvertised is what the
// host found on its display (the accessibility bus named on the root
// window); the environment can also say so, or forbid it.
bool Wanted(bool busAdvertised);
// Loads the bridge module and starts it; false when there is none or it
// could not start.  Call only when Wanted.
bool Start(const Hooks& hooks);
// Starts the bridge now when Wanted, and from then on watches the desktop
// (when there is a session bus): accessibility switched on later starts
// the bridge then, and hooks.announce reports the windows that are there;
// the accessibility bus coming back makes the bridge join it again.
void Begin(const Hooks& hooks, bool busAdvertised);
// Ends the bridge and the watch; reports are no-ops again.
void Stop();

// The window thread: answers what the bridge asked (geometry, a press),
// and starts or reconnects the bridge when the watch heard the desktop.
void AnswerQueries();
// The window thread, once a frame: what was reported since goes to the bridge.
void Flush();

// Keys.  A screen reader hears each key before the window does and may
// take it for itself (its own commands, its review keys): the window
// holds a key until the bridge says, and drops it when it was taken.
struct KeyPress {
    bool up = false;         // a release
    unsigned keysym = 0;     // the desktop's symbol for it (an X keysym)
    unsigned keycode = 0;    // the desktop's code for the key
    unsigned modifiers = 0;  // the desktop's modifier and lock bits
    std::string text;        // what it types, UTF-8; may be empty
};
// True while the bridge hears keys first.
bool HearsKeys();
// Hands a key to the bridge; its serial, 0 when it is not taken (go on
// with it now).
unsigned long HandKey(const KeyPress& key);
// The window thread: the keys answered since, by serial, and whether a
// screen reader took each.  hooks.wake comes when there are some.
void TakeKeyAnswers(std::vector<std::pair<unsigned long, bool>>* out);

// The tree.  An object's place among its siblings is the order of Add.
void Add(Id id, Id parent, Role role, std::string_view name, std::uint32_t states);
void Remove(Id id);
void SetName(Id id, std::string_view name);
// What more the object says of itself (empty: nothing).
void SetDescription(Id id, std::string_view description);
// What the object is, changed (a frame that runs as a dialog).
void SetRole(Id id, Role role);
void SetStates(Id id, std::uint32_t states);
// A frame became the active window, or stopped being it.
void SetActiveFrame(Id id, bool active);
// The object has the focus (again): told after a frame's activation, so a
// screen reader that heard of the window learns where the keys go.
void Focused(Id id);

// Text.  TextChanged: `removed` bytes at byte `position` were replaced by
// `inserted`.  TextIs: the whole text is now `text` (a short text whose
// changes are not known one by one).
void TextChanged(Id id, std::size_t position, std::size_t removed, std::string_view inserted);
void TextIs(Id id, std::string_view text);
void CaretIs(Id id, std::size_t anchor, std::size_t cursor);
// How many lines a screenful of the object shows (flood presentation).
void PageLinesAre(Id id, std::size_t lines);
// The line an object reads from: a console's input line speaks the output
// of its pane (see docs/architecture.md, "Accessibility").
void ConsoleOf(Id line, Id pane);

}  // namespace a11y
