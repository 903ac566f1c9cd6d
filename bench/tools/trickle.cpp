// trickle GO COUNT PERIOD_MS DONE: writes COUNT numbered lines to standard
// output, one every PERIOD_MS milliseconds on the monotonic clock (so a late
// wake-up does not stretch the run), the way a build or a log trickles.  It
// starts when GO, a named pipe, is opened for writing by the benchmark, which
// reads the window's CPU time just before; DONE is created after the last line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: trickle GO COUNT PERIOD_MS DONE\n");
        return 2;
    }
    const long count = std::atol(argv[2]);
    const long periodNs = std::atol(argv[3]) * 1000000L;
    const int go = open(argv[1], O_RDONLY | O_CLOEXEC);  // blocks until the benchmark opens it
    if (go < 0) {
        std::perror(argv[1]);
        return 1;
    }
    close(go);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long i = 0; i < count; i++) {
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%08ld a line that trickles out of a build or a log\n", i);
        if (write(1, line, size_t(length)) != length) return 1;
        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec += 1;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {}
    }
    std::FILE* done = std::fopen(argv[4], "w");
    if (!done || std::fclose(done) != 0) return 1;
    return 0;
}
