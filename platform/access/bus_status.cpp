// Whether the session bus says assistive technology is wanted: the
// accessibility bus's launcher answers org.a11y.Status (IsEnabled, and
// ScreenReaderEnabled, which a screen reader sets).  Asked on a private
// connection that is closed at once, without starting the launcher when it
// does not run, and with a short timeout for each question, so a hanging
// bus costs little.
#include <dbus/dbus.h>

#include <cstdlib>

#include "platform/access/reports.h"

namespace a11y {

namespace {

constexpr int kStatusTimeoutMs = 250;

bool StatusProperty(DBusConnection* bus, const char* property) {
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
    if (!call) return false;
    const char* iface = "org.a11y.Status";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    dbus_message_set_auto_start(call, FALSE);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kStatusTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return false;
    bool value = false;
    DBusMessageIter args, variant;
    if (dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&args, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t b = FALSE;
            dbus_message_iter_get_basic(&variant, &b);
            value = b != FALSE;
        }
    }
    dbus_message_unref(reply);
    return value;
}

}  // namespace

bool SayHello(DBusConnection* bus, int timeoutMs) {
    // The bus's Hello by hand: dbus_bus_register would wait its default
    // 25 s for a bus that does not answer.
    DBusMessage* hello =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!hello) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, hello, timeoutMs, &error);
    dbus_message_unref(hello);
    dbus_error_free(&error);
    if (!reply) return false;
    dbus_message_unref(reply);
    return true;
}

bool StatusSaysWanted(DBusConnection* bus) {
    return StatusProperty(bus, "IsEnabled") || StatusProperty(bus, "ScreenReaderEnabled");
}

bool SessionBusWantsAccessibility() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    dbus_error_free(&error);
    if (!bus) return false;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const bool wanted = SayHello(bus, kStatusTimeoutMs) && StatusSaysWanted(bus);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return wanted;
}

}  // namespace a11y
