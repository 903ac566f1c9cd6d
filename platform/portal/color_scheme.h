// The desktop's colour scheme as its portal tells it (the appearance
// namespace's color-scheme), read once and then followed on a thread of
// its own over the session bus.  Without a session bus or a portal it
// stays unknown, and nothing waits for it.
#pragma once

#include <functional>

namespace portal {

enum class Scheme { Unknown = -1, NoPreference = 0, Dark = 1, Light = 2 };

// Starts following: onChange runs on the portal's thread once the first
// answer came (or it is known that none comes) and after every change;
// it must only note and wake.  A second call first stops the first.
void FollowColorScheme(std::function<void()> onChange);
// Waits at most timeoutMs for the first answer; true when it came.
bool AwaitFirstAnswer(int timeoutMs);
// What the portal said last.
Scheme ColorScheme();
// Ends following: onChange is not called after this returns.
void StopFollowing();

}  // namespace portal
