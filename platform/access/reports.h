// The reports kept for the bridge, seen from inside: the Source the bridge
// module reads, and a way for tests to put a bridge of their own behind it.
#pragma once

#include "platform/access/bridge.h"

namespace a11y {

typedef struct DBusConnection DBusConnection;

// Asks the session bus whether assistive technology is wanted.
bool SessionBusWantsAccessibility();
// The same on a connection already open (the watch's).
bool StatusSaysWanted(DBusConnection* bus);
// Registers a new connection with its bus; false when the bus does not
// answer within timeoutMs.
bool SayHello(DBusConnection* bus, int timeoutMs);

// Watching the session bus for accessibility switched on later and for the
// accessibility bus coming back (bus_watch.cpp).  WatchDesktop starts the
// watch's thread when there is a session bus; StopWatching ends it.
void WatchDesktop(const Hooks& hooks);
void StopWatching();
// The window thread: true when the watch heard something since the last
// call; then `wanted` is whether the desktop wants accessibility and
// `comebacks` counts the launcher's arrivals on the session bus.
bool DesktopNews(bool* wanted, unsigned* comebacks);
// The window thread: acts on what DesktopNews says (start.cpp).
void TakeDesktopNews();
// Has the running bridge join the accessibility bus anew.
void Reconnect();

// What the reports feed; the bridge thread reads it.
Source& Reported();
// Runs the reports into `bridge` (a test's) instead of a loaded module.
void StartWith(Bridge* bridge, const Hooks& hooks);

}  // namespace a11y
