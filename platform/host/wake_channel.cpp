#include "platform/host/wake_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace host {

WakeChannel::WakeChannel() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd < 0) {
        // Without it no wait could be woken; nothing sensible can continue.
        std::perror("eventfd");
        std::abort();
    }
}

WakeChannel::~WakeChannel() { close(fd); }

void WakeChannel::Notify() const noexcept {
    const int savedErrno = errno;  // a signal handler must not disturb the code it interrupted
    const std::uint64_t one = 1;
    // The only failure is a full counter (EAGAIN), which is already readable.
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
    errno = savedErrno;
}

void WakeChannel::WaitReadable(int timeoutMs) const noexcept {
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, timeoutMs);  // EINTR too means "look again"
}

void WakeChannel::Drain() const noexcept {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
}

}  // namespace host
