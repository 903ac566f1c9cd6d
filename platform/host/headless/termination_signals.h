// SIGINT and SIGTERM as a Terminate event of the headless host, so a program
// run without a display closes its windows (and keeps its settings) on them
// instead of dying.
#pragma once

namespace host::headless {

class EventInbox;

// Installs the handlers; each signal then asks inbox for a Terminate.
// The handlers found before are kept for RestoreTerminationSignals.
void CatchTerminationSignals(EventInbox& inbox);
void RestoreTerminationSignals();

}  // namespace host::headless
