// line_clock FILE: reads standard input and appends to FILE the
// CLOCK_MONOTONIC time in nanoseconds at which each line feed arrived, one
// number per line.  The keystroke benchmark runs it as the command, so the
// time from a key event to its line's arrival is what a program reading its
// standard input would see.  FILE exists (empty) as soon as we are reading.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

static long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: line_clock FILE\n");
        return 2;
    }
    int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) {
        std::perror(argv[1]);
        return 1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const long long arrived = MonotonicNs();
        // One stamp per line feed: two lines in one read arrived together.
        for (ssize_t i = 0; i < got; i++) {
            if (buffer[i] != '\n') continue;
            char stamp[32];
            int length = std::snprintf(stamp, sizeof stamp, "%lld\n", arrived);
            if (write(out, stamp, size_t(length)) != length) return 1;
        }
    }
    close(out);
    return 0;
}
