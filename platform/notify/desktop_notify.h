// Desktop notifications through the session bus's notification server
// (org.freedesktop.Notifications), for a program that wants the user's eye
// while its window is elsewhere.
#pragma once

#include <functional>
#include <string>

namespace notify {

// Shows a notification with one action, "Show"; when the user takes it,
// onShow runs (on a thread of its own: it may only post).  Nothing here
// waits: the bus is spoken to on that thread, which ends once the
// notification is gone.  Without a session bus or a server, nothing shows.
void Post(const std::string& appName, const std::string& summary, const std::string& body,
          std::function<void()> onShow);

// Notifications whose thread still runs (for tests that end them).
int Pending();

}  // namespace notify
