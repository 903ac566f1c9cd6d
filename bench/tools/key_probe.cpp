// key_probe [options] WINDOW ARRIVALS COUNT: types COUNT lines of one letter
// into WINDOW through XTEST and tells when each Return was pressed and
// released.  ARRIVALS is the file line_clock (the command in WINDOW) appends
// each line's arrival time to; after each Return the probe waits for the next
// arrival before it types the next line, so lines never queue up behind each
// other.  One line per counted keystroke goes to standard output:
//
//   press_ns release_ns arrival_ns      (arrival_ns is -1 when it never came)
//
// all CLOCK_MONOTONIC nanoseconds, each event's time taken just before it is
// sent.  Options:
//   --settle-ms S   quiet between the letter and Return's press (default 20),
//                   so a terminal that sends on the press is as idle when it
//                   comes as one that sends on the release
//   --hold-ms H     time between Return's press and release (default 20),
//                   so it shows which of the two a terminal answers
//   --gap-ms G      pause after an arrival before the next line (default 30)
//   --warmup N      lines typed first and not reported (default 3)
//   --timeout-ms T  how long to wait for one arrival (default 2000)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

static long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void SleepNs(long long ns) {
    timespec pause{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

// Reads the arrival stamps line_clock appends, one whole line at a time.
class ArrivalFile {
public:
    explicit ArrivalFile(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
    bool Open() const { return fd_ >= 0; }

    // The next stamp, or -1 when none arrives before deadline_ns.
    long long Next(long long deadline_ns) {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                long long stamp = std::atoll(pending_.substr(0, end).c_str());
                pending_.erase(0, end + 1);
                return stamp;
            }
            char buffer[256];
            ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                pending_.append(buffer, size_t(got));
                continue;
            }
            if (MonotonicNs() > deadline_ns) return -1;
            SleepNs(200000);  // the stamp is taken by line_clock, so polling late costs no accuracy
        }
    }

private:
    int fd_;
    std::string pending_;
};

struct Keystroke {
    long long press_ns;
    long long release_ns;
    long long arrival_ns;
};

class Typist {
public:
    Typist(Display* display, long settle_ms, long hold_ms, long timeout_ms)
        : display_(display), settle_ns_(settle_ms * 1000000LL), hold_ns_(hold_ms * 1000000LL),
          timeout_ns_(timeout_ms * 1000000LL), letter_(XKeysymToKeycode(display, XK_a)),
          enter_(XKeysymToKeycode(display, XK_Return)) {}

    Keystroke TypeLine(ArrivalFile& arrivals) {
        Key(letter_, True);
        Key(letter_, False);
        SleepNs(settle_ns_);
        Keystroke stroke{};
        stroke.press_ns = MonotonicNs();
        Key(enter_, True);
        SleepNs(hold_ns_);
        stroke.release_ns = MonotonicNs();
        Key(enter_, False);
        stroke.arrival_ns = arrivals.Next(stroke.release_ns + timeout_ns_);
        return stroke;
    }

private:
    void Key(KeyCode code, Bool press) {
        XTestFakeKeyEvent(display_, code, press, CurrentTime);
        XSync(display_, False);
    }

    Display* display_;
    long long settle_ns_;
    long long hold_ns_;
    long long timeout_ns_;
    KeyCode letter_;
    KeyCode enter_;
};

static int Usage() {
    std::fprintf(stderr,
                 "usage: key_probe [--settle-ms S] [--hold-ms H] [--gap-ms G] [--warmup N] [--timeout-ms T] WINDOW "
                 "ARRIVALS COUNT\n");
    return 2;
}

int main(int argc, char* argv[]) {
    long settle_ms = 20, hold_ms = 20, gap_ms = 30, warmup = 3, timeout_ms = 2000;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        long value = std::atol(argv[arg + 1]);
        if (std::strcmp(argv[arg], "--settle-ms") == 0) settle_ms = value;
        else if (std::strcmp(argv[arg], "--hold-ms") == 0) hold_ms = value;
        else if (std::strcmp(argv[arg], "--gap-ms") == 0) gap_ms = value;
        else if (std::strcmp(argv[arg], "--warmup") == 0) warmup = value;
        else if (std::strcmp(argv[arg], "--timeout-ms") == 0) timeout_ms = value;
        else return Usage();
    }
    if (argc - arg != 3) return Usage();
    Window window = Window(std::strtoul(argv[arg], nullptr, 0));
    long count = std::atol(argv[arg + 2]);

    ArrivalFile arrivals(argv[arg + 1]);
    if (!arrivals.Open()) {
        std::perror(argv[arg + 1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_probe: cannot open the display\n");
        return 2;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "key_probe: the X server has no XTEST\n");
        return 2;
    }
    // Without a window manager nobody else gives the window the keyboard.
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);

    Typist typist(display, settle_ms, hold_ms, timeout_ms);
    // Warm-up lines also wait out the window's handling of the focus change.
    for (long i = 0; i < warmup; i++) {
        typist.TypeLine(arrivals);
        SleepNs(gap_ms * 1000000LL);
    }
    int lost = 0;
    for (long i = 0; i < count; i++) {
        Keystroke stroke = typist.TypeLine(arrivals);
        if (stroke.arrival_ns < 0) lost++;
        std::printf("%lld %lld %lld\n", stroke.press_ns, stroke.release_ns, stroke.arrival_ns);
        std::fflush(stdout);
        SleepNs(gap_ms * 1000000LL);
    }
    XCloseDisplay(display);
    return lost ? 1 : 0;
}
