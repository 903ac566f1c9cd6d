// Listening for the desktop to switch accessibility on after the program
// started (a screen reader started later sets ScreenReaderEnabled), and for
// the accessibility bus's launcher coming (back) onto the session bus (the
// bus was killed and started again).  A thread of its own holds a private
// session-bus connection with two match rules and sleeps in poll until one
// of them matches or the program ends: an idle window pays no wake-up for
// it.  What it hears goes to the window thread (hooks.wake), which starts
// or reconnects the bridge there (TakeDesktopNews).
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/access/reports.h"

namespace a11y {

namespace {

constexpr const char* kLauncherName = "org.a11y.Bus";
constexpr const char* kStatusRule =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'";
constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.a11y.Bus'";
constexpr int kHelloTimeoutMs = 5000;  // the watch's own thread waits, nobody else
// How long the window thread waits for the watch to end; a watch caught in
// a call to a bus that hangs is left to end by itself.
constexpr auto kStopWait = std::chrono::milliseconds(200);

// One watch's state, shared by its thread and the window thread; a watch
// left behind keeps its own.
struct Watch {
    int stopFd = -1;                     // eventfd: the thread ends
    std::mutex lock;                     // hooks, ended
    std::condition_variable endedNow;    // ended became true
    bool ended = false;                  // the thread is done with everything
    Hooks hooks;                         // wake, for the window thread; cleared when stopped
    std::atomic<bool> wanted{false};     // the desktop wants accessibility, as last asked
    std::atomic<unsigned> comebacks{0};  // times the launcher came onto the bus
    std::atomic<bool> news{false};       // wanted or comebacks changed, not yet taken
    // The thread's alone:
    DBusConnection* bus = nullptr;  // private to the thread
    bool heardStatus = false;       // a status change came in
    bool heardComeback = false;     // the launcher took its name

    ~Watch() {
        if (stopFd >= 0) close(stopFd);
    }
};

std::shared_ptr<Watch> current;  // the window thread's

DBusHandlerResult Heard(DBusConnection*, DBusMessage* message, void* data) {
    auto* w = static_cast<Watch*>(data);
    if (dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged")) {
        w->heardStatus = true;
    } else if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char *name = nullptr, *was = nullptr, *now = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &was, DBUS_TYPE_STRING,
                                  &now, DBUS_TYPE_INVALID) &&
            std::strcmp(name, kLauncherName) == 0 && now && *now)
            w->heardComeback = true;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void Tell(Watch& w) {
    w.news.store(true, std::memory_order_release);
    // Under the lock, so no wake reaches a window system that stopped.
    std::lock_guard g(w.lock);
    if (w.hooks.wake) w.hooks.wake();
}

// Asks again whatever was heard; a status signal is taken as a reason to
// ask, not read, so one that names other properties costs one question.
void AskAfterHearing(Watch& w, bool always) {
    const bool comeback = w.heardComeback;
    if (!always && !w.heardStatus && !comeback) return;
    w.heardStatus = w.heardComeback = false;
    const bool wanted = StatusSaysWanted(w.bus);
    if (comeback) w.comebacks.fetch_add(1, std::memory_order_relaxed);
    if (always || comeback || wanted != w.wanted.load(std::memory_order_relaxed)) {
        w.wanted.store(wanted, std::memory_order_relaxed);
        Tell(w);
    }
}

void Listen(Watch& w) {
    // Asked once the rules are in place, so a change between the start-up
    // check and now is not missed.
    AskAfterHearing(w, true);
    int fd = -1;
    if (!dbus_connection_get_unix_fd(w.bus, &fd)) return;
    for (;;) {
        while (dbus_connection_dispatch(w.bus) == DBUS_DISPATCH_DATA_REMAINS) {}
        AskAfterHearing(w, false);
        // A question's reply may have brought signals in with it.
        if (dbus_connection_get_dispatch_status(w.bus) == DBUS_DISPATCH_DATA_REMAINS) continue;
        pollfd fds[2] = {{fd, POLLIN, 0}, {w.stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        // A session bus that went away ends the watch.
        if (!dbus_connection_read_write(w.bus, 0)) return;
    }
}

void Run(const std::shared_ptr<Watch>& w, const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (bus) {
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
        if (SayHello(bus, kHelloTimeoutMs) && dbus_connection_add_filter(bus, Heard, w.get(), nullptr)) {
            // Without waiting for the bus to confirm: the question asked
            // next comes after them on the same connection.
            dbus_bus_add_match(bus, kStatusRule, nullptr);
            dbus_bus_add_match(bus, kOwnerRule, nullptr);
            w->bus = bus;
            Listen(*w);
            w->bus = nullptr;
        }
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    std::lock_guard g(w->lock);
    w->ended = true;
    w->endedNow.notify_all();
}

}  // namespace

void WatchDesktop(const Hooks& hooks) {
    if (current) return;
    if (const char* no = std::getenv("NO_AT_BRIDGE"); no && std::strcmp(no, "1") == 0) return;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    auto w = std::make_shared<Watch>();
    w->hooks = hooks;
    w->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w->stopFd < 0) return;
    // The connection is made on the thread, so start-up never waits for it.
    std::thread(Run, w, std::string(address)).detach();
    current = std::move(w);
}

void StopWatching() {
    if (!current) return;
    std::shared_ptr<Watch> w = std::move(current);
    const std::uint64_t one = 1;
    if (write(w->stopFd, &one, sizeof one) < 0) {
        // One write cannot fill an eventfd; there is nothing else to fail.
    }
    std::unique_lock g(w->lock);
    w->hooks = Hooks{};
    w->endedNow.wait_for(g, kStopWait, [&] { return w->ended; });
}

bool DesktopNews(bool* wanted, unsigned* comebacks) {
    Watch* w = current.get();
    if (!w || !w->news.load(std::memory_order_acquire) || !w->news.exchange(false, std::memory_order_acq_rel))
        return false;
    *wanted = w->wanted.load(std::memory_order_relaxed);
    *comebacks = w->comebacks.load(std::memory_order_relaxed);
    return true;
}

}  // namespace a11y
