// map_probe [--timeout-ms N] -- PROGRAM ARG...: starts PROGRAM and tells
// how long it took until its window was mapped.
//
// It watches the root window for SubstructureNotify before it forks, so no
// map can be missed, then forks and execs PROGRAM in a process group of its
// own.  The first MapNotify of a top-level window that is not
// override-redirect and whose _NET_WM_PID is PROGRAM's (or that has no
// _NET_WM_PID at all: then it is taken as the new program's, since nothing
// else starts on the benchmark's X server) ends the wait.  One line goes to
// standard output:
//
//   pid=P window=0xW exec_ns=E map_ns=M map_ms=D owner=pid|any
//
// (window=none when PROGRAM ended or the timeout passed first).  Times are
// CLOCK_MONOTONIC nanoseconds, E taken just before the fork.  After that the
// probe stays PROGRAM's parent until it ends, passes SIGTERM, SIGINT and
// SIGHUP on to it, and exits with its status, so whoever started the probe
// can wait for the program through it.  PROGRAM's standard output goes to
// the probe's standard error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

static volatile sig_atomic_t program_pid = 0;  // set once the fork is done

static long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void PassSignalOn(int signal_number) {
    if (program_pid > 0) kill(program_pid, signal_number);
}

// A window may be gone again by the time we ask about it; that is no error.
static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The _NET_WM_PID of window, or 0 when it has none.
static long WindowPid(Display* display, Window window) {
    static Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

static int ExitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int main(int argc, char* argv[]) {
    long timeout_ms = 30000;
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--") != 0) {
        if (std::strcmp(argv[first], "--timeout-ms") == 0 && first + 1 < argc) {
            timeout_ms = std::atol(argv[first + 1]);
            first += 2;
        } else {
            break;
        }
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) first++;
    if (first >= argc) {
        std::fprintf(stderr, "usage: map_probe [--timeout-ms N] -- PROGRAM ARG...\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    struct sigaction pass_on {};
    pass_on.sa_handler = PassSignalOn;
    sigemptyset(&pass_on.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &pass_on, nullptr);

    const long long exec_ns = MonotonicNs();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("map_probe: fork");
        return 2;
    }
    if (pid == 0) {
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) signal(signal_number, SIG_DFL);
        setpgid(0, 0);
        dup2(2, 1);  // our standard output carries the one result line only
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    program_pid = pid;

    Window mapped = None;
    long long map_ns = 0;
    bool owner_known = false;
    int status = 0;
    bool ended = false;
    const long long deadline = exec_ns + timeout_ms * 1000000LL;
    while (mapped == None && !ended && MonotonicNs() < deadline) {
        while (XPending(display) && mapped == None) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect) continue;
            const long long seen_ns = MonotonicNs();
            long owner = WindowPid(display, event.xmap.window);
            if (owner != 0 && owner != pid) continue;
            mapped = event.xmap.window;
            map_ns = seen_ns;
            owner_known = owner == pid;
        }
        if (mapped != None) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
    XCloseDisplay(display);

    if (mapped != None)
        std::printf("pid=%d window=0x%lx exec_ns=%lld map_ns=%lld map_ms=%.3f owner=%s\n", int(pid), mapped, exec_ns,
                    map_ns, double(map_ns - exec_ns) / 1e6, owner_known ? "pid" : "any");
    else std::printf("pid=%d window=none exec_ns=%lld\n", int(pid), exec_ns);
    std::fflush(stdout);

    while (!ended) {
        pid_t got = waitpid(pid, &status, 0);
        if (got == pid) ended = true;
        else if (got < 0 && errno != EINTR) return 1;
    }
    return ExitStatus(status);
}
