// Between the reports (access.h, in the program) and the bridge module
// (atk/, loaded with dlopen only when the accessibility bus is enabled).
// The module runs a thread of its own; it takes what changed, in order and
// in characters (not bytes), from a Source, and asks the Source about
// geometry, which the window thread answers or lets time out.  Nothing the
// module does waits on the window thread for longer than kAskTimeoutMs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/access.h"

namespace a11y {

constexpr int kAskTimeoutMs = 200;

// One thing that happened, for the bridge thread.  Texts are valid UTF-8;
// offsets and lengths count characters (code points).
struct Change {
    enum Kind : std::uint8_t {
        Added,        // id, parent, role, text (the name), states
        Removed,      // id
        Named,        // id, text
        Described,    // id, text (the description)
        RoleIs,       // id, role
        StatesAre,    // id, states
        Inserted,     // id, offset, text (length: its characters)
        Deleted,      // id, offset, text (what went)
        CaretMoved,   // id, offset (the caret), length (the anchor)
        Activated,    // id: the frame is the active window
        Deactivated,  // id
        Focused,      // id: has the focus, whether or not its states changed
        Key,          // offset: the serial; states: modifiers; length: keysym; parent: keycode; text; role unused
        KeyUp,        // the same, a release
    };
    Kind kind = Added;
    Id id = 0;
    Id parent = 0;
    Role role = Role::Panel;
    std::uint32_t states = 0;
    long offset = 0;
    long length = 0;
    std::string text;
};

class Source {
public:
    virtual ~Source() = default;
    // Everything that happened since the last call, oldest first, into
    // out.  Returns in how many milliseconds to call again (something is
    // held back: a flood is presented by its last lines), -1 for no need.
    virtual int Take(std::vector<Change>* out) = 0;
    // Asks the window thread; false when it does not answer in time or the
    // object is gone.  offset: characters of the object's text, -1 for the
    // object itself.
    virtual bool AskBox(Id id, long offset, Box* box) = 0;
    // The character offset shown at a point of the screen, -1 for none.
    virtual long AskOffsetAt(Id id, int x, int y) = 0;
    // Has the window thread do what a click on the object does, in its
    // own time; false when there is no such object.
    virtual bool Press(Id id) = 0;
    // Whether the accessibility bus hears keys first (it listens for them).
    virtual void HearKeys(bool hear) = 0;
    // What became of a key (Change::Key): taken by a screen reader or not.
    virtual void KeyAnswered(unsigned long serial, bool taken) = 0;
};

class Bridge {
public:
    virtual ~Bridge() = default;
    // Any thread: something is waiting in the source.
    virtual void Changed() = 0;
    // Any thread: leave the accessibility bus and join it anew (it was
    // started again); the objects stay.
    virtual void Reconnect() = 0;
    // Ends the bridge's thread (it leaves the bus first).
    virtual void Stop() = 0;
};

}  // namespace a11y

// The one symbol the module exports.  Returns nullptr when the bridge
// cannot start.
extern "C" a11y::Bridge* PmAccessBridgeStart(a11y::Source* source);
