// WakeUp and termination signals for the SDL host.  SDL_PushEvent wakes
// SDL's event wait and is thread-safe, but it takes locks and may allocate,
// so a signal handler must not call it.  Both therefore only set a flag and
// notify a WakeChannel (safe anywhere); a small thread of ours waits on that
// channel and pushes the SDL events.
#pragma once

#include <SDL.h>

#include <atomic>
#include <thread>

#include "platform/host/wake_channel.h"

namespace host::sdl {

class WakeBridge {
public:
    // Starts the thread that pushes events of wakeType and SDL_QUIT; SDL must be initialised.
    void Start(Uint32 wakeType);
    // Stops the thread; before SDL_Quit.
    void Stop();
    // Asks for one event of the type (coalesced with one not yet taken).
    // Safe from any thread and from a signal handler.
    void Wake() noexcept;
    // The event has been taken from SDL's queue: the next Wake pushes again.
    void Taken() noexcept { wakePending.store(false); }
    // Asks for an SDL_QUIT.  Async-signal-safe.
    void Terminate() noexcept;

private:
    void Run();

    WakeChannel channel;                       // WakeUp's signal to the thread
    std::thread thread;                        // pushes SDL events while running
    Uint32 type = 0;                           // the SDL event type of a wake-up
    std::atomic<bool> stopping{false};         // asks the thread to end
    std::atomic<bool> wakePending{false};      // a wake-up event is on its way or queued, not taken
    std::atomic<bool> wakeToPush{false};       // the thread still has to push that event
    std::atomic<bool> terminateWanted{false};  // a termination signal came, its SDL_QUIT not pushed yet
};

}  // namespace host::sdl
