// A wake-up that any thread, and a signal handler, can give to the thread
// that waits for host events: an eventfd the waiting side polls.  Condition
// variables cannot be used for this, since notifying one is not
// async-signal-safe.
#pragma once

namespace host {

class WakeChannel {
public:
    WakeChannel();
    ~WakeChannel();
    WakeChannel(const WakeChannel&) = delete;
    WakeChannel& operator=(const WakeChannel&) = delete;

    // Makes the channel readable.  Async-signal-safe; keeps errno.
    void Notify() const noexcept;
    // Blocks until the channel is readable, timeoutMs passes (-1: for ever)
    // or a signal arrives; the caller looks at what it waits for and decides.
    // Does not consume the wake-up.
    void WaitReadable(int timeoutMs) const noexcept;
    // Consumes every wake-up given so far.
    void Drain() const noexcept;
    // The descriptor to poll beside others (readable while a wake-up is pending).
    int Descriptor() const noexcept { return fd; }

private:
    int fd;  // the eventfd; its counter is the number of wake-ups not yet drained
};

}  // namespace host
