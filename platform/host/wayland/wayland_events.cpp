// Waiting for the compositor's events and turning them into the host's.
// The wait polls the connection, the wake-up channel and the pastes being
// written together, so an idle program sleeps in one poll; a held key's
// repeats and a paste's deadline bound the sleep.
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock/clock.h"
#include "platform/clock/frame_clock.h"
#include "platform/host/clock.h"
#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
// How long a send waits for a compositor that reads nothing; what is left
// stays queued for the next.
constexpr int kFlushWaitMs = 100;

// Milliseconds left until deadline (the clock's µs), rounded up: a wait for
// what is left of a millisecond must not end at once, again and again until
// it has passed.
int MillisecondsUntil(unsigned long long deadline) {
    const unsigned long long now = timing::ClockUs();
    return deadline > now ? int((deadline - now + 999) / 1000) : 0;
}

// The shorter of two waits, -1 being for ever.
int Sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }
}  // namespace

void WaylandDriver::Flush() {
    if (!display) return;
    while (wl_display_flush(display) < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) LostConnection();
        pollfd fd{wl_display_get_fd(display), POLLOUT, 0};
        if (poll(&fd, 1, kFlushWaitMs) <= 0) return;
    }
}

bool WaylandDriver::Poll(Event& event) { return Wait(event, 0); }

bool WaylandDriver::Wait(Event& event, int timeoutMs) {
    const unsigned long long deadline = timing::ClockUs() + 1000ull * unsigned(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (terminateWanted.exchange(false)) {
            event = Event{};
            event.kind = Event::Terminate;
            return true;
        }
        if (!pending.empty()) {
            event = std::move(pending.front());
            pending.pop_front();
            return true;
        }
        if (!display) return false;
        if (wl_display_dispatch_pending(display) < 0) LostConnection();
        SettleFocus();
        RepeatDue();
        if (!pending.empty()) continue;
        // A look without waiting this soon after the connection was found
        // with nothing to read does not read it again: a busy loop looks
        // several times per message it handles, and each read is a system
        // call.
        if (timeoutMs == 0 && timing::ClockUs() - quietAt < timing::kInputLookUs) return false;
        Flush();
        int wait = timeoutMs < 0 ? -1 : timeoutMs == 0 ? 0 : MillisecondsUntil(deadline);
        wait = Sooner(wait, MsUntilRepeat());
        const unsigned long now = ClockMs();
        for (const Transfer& transfer : transfers)
            wait = Sooner(wait, transfer.deadline > now ? int(std::min(transfer.deadline - now, 60000UL)) : 0);
        // Events read by another round trip since are dispatched before the
        // wait, or it would sleep on them.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) LostConnection();
            SettleFocus();
        }
        if (!pending.empty()) {
            wl_display_cancel_read(display);
            continue;
        }
        std::vector<pollfd> fds = {{wl_display_get_fd(display), POLLIN, 0}, {wake.Descriptor(), POLLIN, 0}};
        for (const Transfer& transfer : transfers) fds.push_back({transfer.fd, POLLOUT, 0});
        const int ready = poll(fds.data(), nfds_t(fds.size()), wait);
        if (ready > 0 && fds[0].revents) {
            if (wl_display_read_events(display) < 0) LostConnection();
        } else {
            wl_display_cancel_read(display);
            quietAt = timing::ClockUs();
        }
        if (wl_display_dispatch_pending(display) < 0) LostConnection();
        SettleFocus();
        std::vector<short> written;
        for (std::size_t i = 2; i < fds.size(); ++i) written.push_back(fds[i].revents);
        ServeTransfers(written);
        RepeatDue();
        if (fds[1].revents & POLLIN) {
            wake.Drain();
            Event woken;
            woken.kind = Event::Wake;
            Push(woken);
        }
        if (!pending.empty()) continue;
        if (timeoutMs == 0) return false;
        // A stopped clock never reaches the deadline: poll's own time was the wait.
        if (ready == 0 && timeoutMs > 0 && (MillisecondsUntil(deadline) == 0 || timing::ClockStopped())) return false;
        // Else a signal broke the poll, a key repeated, or a paste went on: look again.
    }
}

}  // namespace host::wayland
