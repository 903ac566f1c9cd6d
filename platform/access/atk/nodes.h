// The toolkit objects of the bridge module: one per reported window, kept
// on the bridge's own thread, answering the accessibility bus from what the
// reports said (text, caret, states) and asking the window thread only for
// geometry.
#pragma once

#include <atk/atk.h>

#include <string>
#include <vector>

#include "platform/access/bridge.h"

namespace a11y::atk {

// What one object knows; owned by its AtkObject.
struct Node {
    Id id = 0;                         // the reported window
    Role role = Role::Panel;           // as reported
    std::uint32_t states = 0;          // as reported
    AtkObject* parent = nullptr;       // not owned
    std::vector<AtkObject*> children;  // owned (one reference each)
    std::string text;                  // valid UTF-8
    long caret = 0;                    // characters
    long anchor = 0;                   // characters: the selection's other end
    bool defunct = false;              // removed: answers nothing more
};

// The application, root of the tree, and its children (the frames).
AtkObject* Application();
std::vector<AtkObject*>& ApplicationChildren();
// A new object for a role: with the text interfaces where it has text,
// the editable one too when asked.
AtkObject* MakeObject(Role role, bool editable);
// The object is now of another role (of the same kind of object).
void SetRole(AtkObject* object, Role role);
// The top left of the frame or dialog an object is in, on the screen.
void WindowOrigin(AtkObject* object, Box* origin);
Node* NodeOf(AtkObject* object);  // nullptr for the application
Source* TheSource();
void SetSource(Source* source);
// Makes the toolkit's utility answer with our application.
void InstallUtility();
// Tells the toolkit's key listeners (the bus bridge's) of a key; true when
// one of them took it.
bool DeliverKey(AtkKeyEventStruct* key);

}  // namespace a11y::atk
