// SIGINT, SIGTERM, SIGHUP (the launching terminal went away) and every other
// signal that would end the process silently, as an event
// of the host, so a program closes its windows (and keeps its settings) on
// them instead of dying.  Both drivers use this
// rather than SDL's own handlers: SDL only notes the signal and sends its
// SDL_QUIT at the next event pump, which never comes when the signal lands on
// another thread than the one blocked waiting for X.
#pragma once

namespace host {

// Called in the signal handler: must be async-signal-safe.
typedef void (*TerminationHandler)() noexcept;

// Installs handlers for these signals that call onSignal, except for a signal
// the process was started ignoring.  The handlers found before are kept for
// RestoreTerminationSignals.
void CatchTerminationSignals(TerminationHandler onSignal);
void RestoreTerminationSignals();

}  // namespace host
