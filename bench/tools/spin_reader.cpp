// spin_reader: reads standard input to its end and throws it away, never
// sleeping: when the pipe is empty it asks again at once.  The flood
// benchmark puts it behind a pipe with the window's buffer size, so its
// figure is the most any reader of such a pipe could take from a writer.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main() {
    const int flags = fcntl(0, F_GETFL);
    if (flags < 0 || fcntl(0, F_SETFL, flags | O_NONBLOCK) < 0) {
        std::perror("spin_reader: standard input");
        return 1;
    }
    static char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got > 0) continue;
        if (got == 0) return 0;
        if (errno != EAGAIN && errno != EINTR) {
            std::perror("spin_reader");
            return 1;
        }
    }
}
