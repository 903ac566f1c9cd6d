#include "platform/host/sdl/wake_bridge.h"

namespace host::sdl {

static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void WakeBridge::Start(Uint32 wakeType) {
    type = wakeType;
    stopping.store(false);
    // A wake-up asked for while no SDL was running starts the first wait at once.
    thread = std::thread([this] { Run(); });
}

void WakeBridge::Stop() {
    if (!thread.joinable()) return;
    stopping.store(true);
    channel.Notify();
    thread.join();
    // Any event pushed is lost with SDL's queue.
    wakePending.store(false);
    wakeToPush.store(false);
    terminateWanted.store(false);
}

void WakeBridge::Wake() noexcept {
    if (!wakePending.exchange(true)) {
        wakeToPush.store(true);
        channel.Notify();
    }
}

void WakeBridge::Terminate() noexcept {
    terminateWanted.store(true);
    channel.Notify();
}

void WakeBridge::Run() {
    for (;;) {
        channel.WaitReadable(-1);
        channel.Drain();
        if (stopping.load()) return;
        if (terminateWanted.exchange(false)) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (wakeToPush.exchange(false)) {
            SDL_Event wake{};
            wake.type = type;
            SDL_PushEvent(&wake);
        }
    }
}

}  // namespace host::sdl
