// Writing our selection to the clients that paste it, a piece whenever
// their pipe takes one, beside everything else the window does.  A reader
// that stops reading is given up after a while.
#include <unistd.h>

#include <cerrno>

#include "platform/host/clock.h"
#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

void WaylandDriver::ServeTransfers(const std::vector<short>& revents) {
    const unsigned long now = ClockMs();
    for (std::size_t i = transfers.size(); i > 0; --i) {
        Transfer& transfer = transfers[i - 1];
        const bool writable = i - 1 >= revents.size() || revents[i - 1] != 0;
        bool done = false;
        while (writable && !done) {
            const std::string& text = *transfer.text;
            if (transfer.sent >= text.size()) {
                done = true;
                break;
            }
            const ssize_t wrote = write(transfer.fd, text.data() + transfer.sent, text.size() - transfer.sent);
            if (wrote > 0) transfer.sent += std::size_t(wrote);
            else if (wrote < 0 && errno == EINTR) continue;
            else if (wrote < 0 && errno == EAGAIN) break;
            else done = true;  // the reader went away
        }
        if (done || now >= transfer.deadline) DropTransfer(i - 1);
    }
}

void WaylandDriver::DropTransfer(std::size_t index) {
    close(transfers[index].fd);
    transfers.erase(transfers.begin() + std::ptrdiff_t(index));
}

}  // namespace host::wayland
