// The headless host's event queue: events injected from any thread, plus
// wake-ups and termination requests that may come from a signal handler.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/host/host.h"
#include "platform/host/wake_channel.h"

namespace host::headless {

class EventInbox {
public:
    // Queues an event; safe from any thread (not from a signal handler).
    void Push(const Event& event);
    // Asks for a Wake event (coalesced with one not yet taken).  Async-signal-safe.
    void RequestWake() noexcept;
    // Asks for a Terminate event (coalesced likewise).  Async-signal-safe.
    void RequestTerminate() noexcept;
    // Takes the oldest event, waiting up to timeoutMs (-1: for ever).
    bool Take(Event& event, int timeoutMs);
    // Forgets everything queued.
    void Clear();

private:
    // Turns the flags into queued events, so they line up behind what came before.
    void QueueRequests();

    std::mutex lock;                           // guards events
    std::deque<Event> events;                  // injected, oldest first
    std::atomic<bool> wakeWanted{false};       // WakeUp called since the last Wake was queued
    std::atomic<bool> terminateWanted{false};  // a termination signal since the last Terminate was queued
    WakeChannel channel;                       // readable whenever something above changed
};

}  // namespace host::headless
