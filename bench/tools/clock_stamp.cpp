// clock_stamp FILE: writes the CLOCK_MONOTONIC time in nanoseconds to FILE.
// The start-up benchmark runs it as the command, so the time between the
// terminal's exec and this stamp is the time until a command really runs.
// The file appears whole (written aside, then renamed), so a reader that
// polls for it never sees half a number.
#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

int main(int argc, char* argv[]) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc != 2) {
        std::fprintf(stderr, "usage: clock_stamp FILE\n");
        return 2;
    }
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    const std::string aside = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(aside.c_str(), "w");
    if (!out) {
        std::perror(aside.c_str());
        return 1;
    }
    std::fprintf(out, "%lld\n", ns);
    if (std::fclose(out) != 0 || std::rename(aside.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
