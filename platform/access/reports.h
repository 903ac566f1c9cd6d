// The reports kept for the bridge, seen from inside: the Source the bridge
// module reads, and a way for tests to put a bridge of their own behind it.
#pragma once

#include "platform/access/bridge.h"

namespace a11y {

// Asks the session bus whether assistive technology is wanted.
bool SessionBusWantsAccessibility();

// What the reports feed; the bridge thread reads it.
Source& Reported();
// Runs the reports into `bridge` (a test's) instead of a loaded module.
void StartWith(Bridge* bridge, const Hooks& hooks);

}  // namespace a11y
