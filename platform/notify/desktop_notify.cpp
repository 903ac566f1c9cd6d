// The notification's thread: a private connection to the session bus, the
// Notify call, then the server's signals about that notification until it
// is closed or its action is taken.  The server may not answer at all: every
// wait has an end.
#include "platform/notify/desktop_notify.h"

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace notify {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 2000;                   // for the server to take the notification
constexpr auto kLongestWait = std::chrono::hours(24);  // a notification nobody closes is let go then
constexpr int kReadMs = 1000;                          // one wait for the server's signals

std::atomic<int> pending{0};

struct Request {
    std::string appName, summary, body;
    std::function<void()> onShow;
};

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout) -> id
DBusMessage* NotifyCall(const Request& r) {
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
    if (!call) return nullptr;
    const char* app = r.appName.c_str();
    const char* icon = "";
    const char* summary = r.summary.c_str();
    const char* body = r.body.c_str();
    dbus_uint32_t replaces = 0;
    dbus_int32_t expires = -1;
    DBusMessageIter args, actions, hints;
    dbus_message_iter_init_append(call, &args);
    bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    if (ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions)) {
        // "default" is what a click on the notification itself takes.
        for (const char* word : {"show", "Show", "default", "Show"})
            ok = ok && dbus_message_iter_append_basic(&actions, DBUS_TYPE_STRING, &word);
        ok = dbus_message_iter_close_container(&args, &actions) && ok;
    } else {
        ok = false;
    }
    if (ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints))
        ok = dbus_message_iter_close_container(&args, &hints);
    else ok = false;
    ok = ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);
    if (!ok) {
        dbus_message_unref(call);
        return nullptr;
    }
    return call;
}

// Waits for ActionInvoked or NotificationClosed about id; runs onShow for the action.
void Follow(DBusConnection* bus, dbus_uint32_t id, const Request& r) {
    const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (!dbus_connection_read_write(bus, kReadMs)) return;  // the bus went away
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            dbus_uint32_t about = 0;
            const char* action = nullptr;
            bool done = false;
            if (dbus_message_is_signal(m, kService, "ActionInvoked") &&
                dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &about, DBUS_TYPE_STRING, &action,
                                      DBUS_TYPE_INVALID) &&
                about == id) {
                if (r.onShow && action && (!std::strcmp(action, "show") || !std::strcmp(action, "default"))) r.onShow();
                done = true;
            } else if (dbus_message_is_signal(m, kService, "NotificationClosed") &&
                       dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &about, DBUS_TYPE_INVALID) && about == id) {
                done = true;
            }
            dbus_message_unref(m);
            if (done) return;
        }
    }
}

void Run(const Request& r) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!bus) return;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // The signals are asked for before the call, so none comes unseen.
    const char* rule = "type='signal',interface='org.freedesktop.Notifications',path='/org/freedesktop/Notifications'";
    dbus_bus_add_match(bus, rule, nullptr);
    dbus_uint32_t id = 0;
    if (DBusMessage* call = NotifyCall(r)) {
        dbus_message_set_auto_start(call, TRUE);
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, &error);
        dbus_error_free(&error);
        dbus_message_unref(call);
        if (reply) {
            if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) id = 0;
            dbus_message_unref(reply);
        }
    }
    if (id) Follow(bus, id, r);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

}  // namespace

void Post(const std::string& appName, const std::string& summary, const std::string& body,
          std::function<void()> onShow) {
    // No session bus named: nothing to start a thread for.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    dbus_threads_init_default();
    Request r{appName, summary, body, std::move(onShow)};
    ++pending;
    std::thread([r = std::move(r)] {
        Run(r);
        --pending;
    }).detach();
}

int Pending() { return pending.load(); }

}  // namespace notify
