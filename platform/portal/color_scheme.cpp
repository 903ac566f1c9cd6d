// The portal's thread: a private connection to the session bus, one
// ReadOne (Read for portals older than it) of the colour scheme, then its
// SettingChanged signals until it is told to stop.  It sleeps in poll on the
// bus and on a stop descriptor of its own, so an idle window costs no wake-ups.
#include "platform/portal/color_scheme.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace portal {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kCallTimeoutMs = 3000;  // a portal being started by the bus may take this long

// One following: shared by the thread and the callers, so that a thread
// that outlives StopFollowing finds it still there.
struct Follower {
    std::mutex lock;                   // guards onChange and stopped, and the first answer
    std::condition_variable answered;  // the first answer came
    std::function<void()> onChange;    // the caller's note-and-wake
    bool stopped = false;              // StopFollowing was called
    bool firstAnswer = false;          // the first read is done, with or without a value
    int stopFd = -1;                   // an eventfd written to stop the thread's poll, closed with the last holder

    ~Follower() {
        if (stopFd >= 0) close(stopFd);
    }
};

std::atomic<int> scheme{int(Scheme::Unknown)};
std::mutex currentLock;
std::shared_ptr<Follower> current;  // the following in progress, or none

// The number inside a value, through any variants around it (Read wraps twice).
bool NumberIn(DBusMessageIter* it, long long* out) {
    for (int depth = 0; depth < 4; ++depth) {
        switch (dbus_message_iter_get_arg_type(it)) {
        case DBUS_TYPE_VARIANT: {
            DBusMessageIter inner;
            dbus_message_iter_recurse(it, &inner);
            *it = inner;
            continue;
        }
        case DBUS_TYPE_UINT32: {
            dbus_uint32_t v = 0;
            dbus_message_iter_get_basic(it, &v);
            *out = v;
            return true;
        }
        case DBUS_TYPE_INT32: {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic(it, &v);
            *out = v;
            return true;
        }
        default: return false;
        }
    }
    return false;
}

Scheme FromNumber(long long v) { return v >= 0 && v <= 2 ? Scheme(v) : Scheme::NoPreference; }

void Tell(Follower& f, Scheme s) {
    std::lock_guard g(f.lock);
    if (f.stopped) return;
    const bool changed = scheme.exchange(int(s)) != int(s);
    const bool first = !f.firstAnswer;
    f.firstAnswer = true;
    f.answered.notify_all();
    if ((changed || first) && f.onChange) f.onChange();
}

// Asks method (ReadOne or Read) for the scheme; Unknown when it cannot say.
Scheme Read(DBusConnection* bus, const char* method, bool* noSuchMethod) {
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, method);
    if (!call) return Scheme::Unknown;
    const char* ns = kNamespace;
    const char* key = kKey;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    *noSuchMethod = dbus_error_is_set(&error) && std::strcmp(error.name, DBUS_ERROR_UNKNOWN_METHOD) == 0;
    dbus_error_free(&error);
    if (!reply) return Scheme::Unknown;
    Scheme s = Scheme::Unknown;
    DBusMessageIter it;
    long long v = 0;
    if (dbus_message_iter_init(reply, &it) && NumberIn(&it, &v)) s = FromNumber(v);
    dbus_message_unref(reply);
    return s;
}

// A SettingChanged(namespace, key, value) about the scheme: its value.
bool Changed(DBusMessage* m, Scheme* out) {
    if (!dbus_message_is_signal(m, kInterface, "SettingChanged")) return false;
    DBusMessageIter it;
    if (!dbus_message_iter_init(m, &it)) return false;
    const char* text = nullptr;
    for (const char* want : {kNamespace, kKey}) {
        if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
        dbus_message_iter_get_basic(&it, &text);
        if (!text || std::strcmp(text, want) != 0) return false;
        if (!dbus_message_iter_next(&it)) return false;
    }
    long long v = 0;
    if (!NumberIn(&it, &v)) return false;
    *out = FromNumber(v);
    return true;
}

// A private connection to the bus at address, registered on it; nullptr when that fails.
DBusConnection* Connect(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    if (bus && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    return bus;
}

void Run(const std::shared_ptr<Follower>& f, const std::string& address) {
    DBusConnection* bus = Connect(address);
    if (!bus) {
        Tell(*f, Scheme::Unknown);
        return;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Asked for before the read, so that no change falls between them.
    const std::string rule = std::string("type='signal',interface='") + kInterface +
                             "',member='SettingChanged',path='" + kPath + "',arg0='" + kNamespace + "'";
    dbus_bus_add_match(bus, rule.c_str(), nullptr);
    bool noSuchMethod = false;
    Scheme first = Read(bus, "ReadOne", &noSuchMethod);
    if (first == Scheme::Unknown && noSuchMethod) first = Read(bus, "Read", &noSuchMethod);
    Tell(*f, first);
    int busFd = -1;
    if (!dbus_connection_get_unix_fd(bus, &busFd)) busFd = -1;
    while (busFd >= 0) {
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            Scheme s;
            if (Changed(m, &s)) Tell(*f, s);
            dbus_message_unref(m);
        }
        pollfd fds[2] = {{busFd, POLLIN, 0}, {f->stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (!dbus_connection_read_write(bus, 0) || !dbus_connection_get_is_connected(bus)) break;
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

}  // namespace

void FollowColorScheme(std::function<void()> onChange) {
    StopFollowing();
    auto f = std::make_shared<Follower>();
    f->onChange = std::move(onChange);
    // No session bus named: nothing to ask, and no bus is started for it.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    f->stopFd = address && *address ? eventfd(0, EFD_CLOEXEC) : -1;
    if (f->stopFd < 0) {
        f->firstAnswer = true;
        return;
    }
    dbus_threads_init_default();
    {
        std::lock_guard g(currentLock);
        current = f;
    }
    // The address as it is now: the library's own reading of it is made once a process.
    std::thread([f, bus = std::string(address)] { Run(f, bus); }).detach();
}

bool AwaitFirstAnswer(int timeoutMs) {
    std::shared_ptr<Follower> f;
    {
        std::lock_guard g(currentLock);
        f = current;
    }
    if (!f) return true;
    std::unique_lock g(f->lock);
    return f->answered.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return f->firstAnswer; });
}

Scheme ColorScheme() { return Scheme(scheme.load()); }

void StopFollowing() {
    std::shared_ptr<Follower> f;
    {
        std::lock_guard g(currentLock);
        f.swap(current);
    }
    if (!f) return;
    std::lock_guard g(f->lock);
    f->stopped = true;
    f->onChange = nullptr;
    scheme = int(Scheme::Unknown);
    const std::uint64_t one = 1;
    if (write(f->stopFd, &one, sizeof one) < 0) {
        // the thread has ended already
    }
}

}  // namespace portal
