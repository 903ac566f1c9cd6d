// WakeUp for the SDL host.  SDL_PushEvent wakes SDL's event wait and is
// thread-safe, but it takes locks and may allocate, so a signal handler must
// not call it.  WakeUp therefore only notifies a WakeChannel (safe anywhere);
// a small thread of ours waits on that channel and pushes the SDL event.
#pragma once

#include <SDL.h>

#include <atomic>
#include <thread>

#include "platform/host/wake_channel.h"

namespace host::sdl {

class WakeBridge {
public:
    // Starts the thread that pushes events of eventType; SDL must be initialised.
    void Start(Uint32 eventType);
    // Stops the thread; before SDL_Quit.
    void Stop();
    // Asks for one event of the type (coalesced with one not yet taken).
    // Safe from any thread and from a signal handler.
    void Wake() noexcept;
    // The event has been taken from SDL's queue: the next Wake pushes again.
    void Taken() noexcept { wakePending.store(false); }

private:
    void Run();

    WakeChannel channel;                  // WakeUp's signal to the thread
    std::thread thread;                   // pushes SDL events while running
    Uint32 type = 0;                      // the SDL event type pushed
    std::atomic<bool> stopping{false};    // asks the thread to end
    std::atomic<bool> wakePending{false}; // an event is on its way or queued
};

}  // namespace host::sdl
