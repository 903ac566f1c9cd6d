/*
 * Queues events for one consumer loop in Take, which sleeps on a channel until something arrives
 * or its timeout ends. Push appends under the lock, while wake and terminate requests only set an
 * atomic flag, which Take later turns into an event. Producers store first and notify afterwards,
 * so a woken Take finds what it was woken for.
 */
#include "platform/host/headless/event_inbox.h"

#include <chrono>

namespace host::headless {

void EventInbox::Push(const Event& event) {
    {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(event);
    }
    channel.Notify();
}

void EventInbox::RequestWake() noexcept {
    wakeWanted.store(true);
    channel.Notify();
}

void EventInbox::RequestTerminate() noexcept {
    terminateWanted.store(true);
    channel.Notify();
}

void EventInbox::QueueRequests() {
    // Exchange clears the flag as it reads it, so repeated requests before the next look become
    // one event. Terminate is queued ahead of a wake.
    if (terminateWanted.exchange(false)) {
        Event terminate;
        terminate.kind = Event::Terminate;
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(terminate);
    }
    if (wakeWanted.exchange(false)) {
        Event wake;
        wake.kind = Event::Wake;
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(wake);
    }
}

bool EventInbox::Take(Event& event, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // Drain first, then look: a notification after the look keeps the channel readable.
        channel.Drain();
        QueueRequests();
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!events.empty()) {
                event = std::move(events.front());
                events.pop_front();
                return true;
            }
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits. A timeout
            // of 0 looks once and returns false; a negative one waits without limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            waitMs = int(left);
        }
        channel.WaitReadable(waitMs);
    }
}

void EventInbox::Clear() {
    std::lock_guard<std::mutex> hold(lock);
    events.clear();
    wakeWanted.store(false);
    terminateWanted.store(false);
}

}  // namespace host::headless
