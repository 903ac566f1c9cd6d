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
#include <cstdlib>
#include <cstring>
#include <mutex>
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

struct Watch {
    std::thread thread;                  // sleeps on the connection
    int stopFd = -1;                     // eventfd: the thread ends
    DBusConnection* bus = nullptr;       // the thread's own, private
    bool heardStatus = false;            // the thread: a status change came in
    bool heardComeback = false;          // the thread: the launcher took its name
    std::atomic<bool> wanted{false};     // the desktop wants accessibility, as last asked
    std::atomic<unsigned> comebacks{0};  // times the launcher came onto the bus
    std::atomic<bool> news{false};       // wanted or comebacks changed, not yet taken
    std::mutex lock;                     // hooks
    Hooks hooks;                         // wake, for the window thread
};

Watch watch;

DBusHandlerResult Heard(DBusConnection*, DBusMessage* message, void*) {
    if (dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged")) {
        watch.heardStatus = true;
    } else if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char *name = nullptr, *was = nullptr, *now = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &was, DBUS_TYPE_STRING,
                                  &now, DBUS_TYPE_INVALID) &&
            std::strcmp(name, kLauncherName) == 0 && now && *now)
            watch.heardComeback = true;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void Tell() {
    watch.news.store(true, std::memory_order_release);
    Hooks hooks;
    {
        std::lock_guard g(watch.lock);
        hooks = watch.hooks;
    }
    if (hooks.wake) hooks.wake();
}

// Asks again whatever was heard; a status signal is taken as a reason to
// ask, not read, so one that names other properties costs one question.
void AskAfterHearing(bool always) {
    const bool comeback = watch.heardComeback;
    if (!always && !watch.heardStatus && !comeback) return;
    watch.heardStatus = watch.heardComeback = false;
    const bool wanted = StatusSaysWanted(watch.bus);
    if (comeback) watch.comebacks.fetch_add(1, std::memory_order_relaxed);
    if (always || comeback || wanted != watch.wanted.load(std::memory_order_relaxed)) {
        watch.wanted.store(wanted, std::memory_order_relaxed);
        Tell();
    }
}

void Run() {
    DBusConnection* bus = watch.bus;
    // Asked once the rules are in place, so a change between the start-up
    // check and now is not missed.
    AskAfterHearing(true);
    int fd = -1;
    if (!dbus_connection_get_unix_fd(bus, &fd)) return;
    for (;;) {
        // What already came in is dispatched before sleeping again.
        while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {}
        AskAfterHearing(false);
        // A question's reply may have brought signals in with it.
        if (dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS) continue;
        pollfd fds[2] = {{fd, POLLIN, 0}, {watch.stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        // A session bus that went away ends the watch.
        if (!dbus_connection_read_write(bus, 0)) return;
    }
}

}  // namespace

void WatchDesktop(const Hooks& hooks) {
    if (watch.thread.joinable()) return;
    if (const char* no = std::getenv("NO_AT_BRIDGE"); no && std::strcmp(no, "1") == 0) return;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    {
        std::lock_guard g(watch.lock);
        watch.hooks = hooks;
    }
    watch.stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watch.stopFd < 0) return;
    // The connection is made on the thread, so start-up never waits for it.
    watch.thread = std::thread([address = std::string(address)] {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
        dbus_error_free(&error);
        if (!bus) return;
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
        dbus_error_init(&error);
        if (dbus_bus_register(bus, &error)) dbus_bus_add_match(bus, kStatusRule, &error);
        if (!dbus_error_is_set(&error)) dbus_bus_add_match(bus, kOwnerRule, &error);
        const bool ok = !dbus_error_is_set(&error) && dbus_connection_add_filter(bus, Heard, nullptr, nullptr);
        dbus_error_free(&error);
        if (ok) {
            watch.bus = bus;
            Run();
            watch.bus = nullptr;
        }
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    });
}

void StopWatching() {
    if (!watch.thread.joinable()) return;
    const std::uint64_t one = 1;
    if (write(watch.stopFd, &one, sizeof one) < 0) {
        // The eventfd cannot be full after one write; nothing else can fail.
    }
    watch.thread.join();
    close(watch.stopFd);
    watch.stopFd = -1;
    std::lock_guard g(watch.lock);
    watch.hooks = Hooks{};
}

bool DesktopNews(bool* wanted, unsigned* comebacks) {
    if (!watch.news.load(std::memory_order_acquire) || !watch.news.exchange(false, std::memory_order_acq_rel))
        return false;
    *wanted = watch.wanted.load(std::memory_order_relaxed);
    *comebacks = watch.comebacks.load(std::memory_order_relaxed);
    return true;
}

}  // namespace a11y
