// libdbus, loaded at the first call into it.  Most windows never talk to a
// bus: there may be no session bus at all, accessibility is off, nothing is
// notified.  Linked at start, the library and what it pulls in (libsystemd
// and its compression and cryptography libraries, eight objects) cost every
// start their loading, relocation and pages.  So the program is not linked
// against it: each function of it that the platform calls is defined here,
// and finds the library's own the first time it runs.  Without the library
// the calls fail as they do without a bus: no connection, no message.
//
// These definitions are hidden (see CMakeLists.txt), so a module loaded
// later that brings the real library (the accessibility bridge) binds to it,
// not to them.  A call of a function not listed here fails to link.
#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

constexpr const char* kLibrary = "libdbus-1.so.3";

void* Library() {
    static void* const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class Function>
Function* Find(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

// The library's function of this name, looked up once; failed when it cannot be loaded.
#define FORWARD(result, name, params, args, failed)            \
    extern "C" result name params {                            \
        static auto* const real = Find<decltype(name)>(#name); \
        if (!real) return failed;                              \
        return real args;                                      \
    }

FORWARD(dbus_bool_t, dbus_threads_init_default, (void), (), FALSE)

FORWARD(DBusConnection*, dbus_connection_open_private, (const char* address, DBusError* error), (address, error),
        nullptr)
FORWARD(DBusConnection*, dbus_bus_get_private, (DBusBusType type, DBusError* error), (type, error), nullptr)
FORWARD(dbus_bool_t, dbus_bus_register, (DBusConnection * connection, DBusError* error), (connection, error), FALSE)
FORWARD(void, dbus_bus_add_match, (DBusConnection * connection, const char* rule, DBusError* error),
        (connection, rule, error), )
FORWARD(void, dbus_connection_close, (DBusConnection * connection), (connection), )
FORWARD(void, dbus_connection_unref, (DBusConnection * connection), (connection), )
FORWARD(void, dbus_connection_set_exit_on_disconnect, (DBusConnection * connection, dbus_bool_t exit),
        (connection, exit), )
FORWARD(dbus_bool_t, dbus_connection_get_is_connected, (DBusConnection * connection), (connection), FALSE)
FORWARD(dbus_bool_t, dbus_connection_get_unix_fd, (DBusConnection * connection, int* fd), (connection, fd), FALSE)
FORWARD(dbus_bool_t, dbus_connection_read_write, (DBusConnection * connection, int timeoutMs), (connection, timeoutMs),
        FALSE)
FORWARD(DBusMessage*, dbus_connection_pop_message, (DBusConnection * connection), (connection), nullptr)
FORWARD(DBusDispatchStatus, dbus_connection_get_dispatch_status, (DBusConnection * connection), (connection),
        DBUS_DISPATCH_COMPLETE)
FORWARD(DBusDispatchStatus, dbus_connection_dispatch, (DBusConnection * connection), (connection),
        DBUS_DISPATCH_COMPLETE)
FORWARD(dbus_bool_t, dbus_connection_add_filter,
        (DBusConnection * connection, DBusHandleMessageFunction function, void* data, DBusFreeFunction freeData),
        (connection, function, data, freeData), FALSE)
FORWARD(DBusMessage*, dbus_connection_send_with_reply_and_block,
        (DBusConnection * connection, DBusMessage* message, int timeoutMs, DBusError* error),
        (connection, message, timeoutMs, error), nullptr)

FORWARD(DBusMessage*, dbus_message_new_method_call,
        (const char* destination, const char* path, const char* iface, const char* method),
        (destination, path, iface, method), nullptr)
FORWARD(void, dbus_message_unref, (DBusMessage * message), (message), )
FORWARD(void, dbus_message_set_auto_start, (DBusMessage * message, dbus_bool_t autoStart), (message, autoStart), )
FORWARD(dbus_bool_t, dbus_message_is_signal, (DBusMessage * message, const char* iface, const char* name),
        (message, iface, name), FALSE)
FORWARD(dbus_bool_t, dbus_message_get_args_valist, (DBusMessage * message, DBusError* error, int type, va_list args),
        (message, error, type, args), FALSE)
FORWARD(dbus_bool_t, dbus_message_append_args_valist, (DBusMessage * message, int type, va_list args),
        (message, type, args), FALSE)
FORWARD(dbus_bool_t, dbus_message_iter_init, (DBusMessage * message, DBusMessageIter* iter), (message, iter), FALSE)
FORWARD(void, dbus_message_iter_init_append, (DBusMessage * message, DBusMessageIter* iter), (message, iter), )
FORWARD(int, dbus_message_iter_get_arg_type, (DBusMessageIter * iter), (iter), DBUS_TYPE_INVALID)
FORWARD(void, dbus_message_iter_get_basic, (DBusMessageIter * iter, void* value), (iter, value), )
FORWARD(dbus_bool_t, dbus_message_iter_next, (DBusMessageIter * iter), (iter), FALSE)
FORWARD(void, dbus_message_iter_recurse, (DBusMessageIter * iter, DBusMessageIter* sub), (iter, sub), )
FORWARD(dbus_bool_t, dbus_message_iter_append_basic, (DBusMessageIter * iter, int type, const void* value),
        (iter, type, value), FALSE)
FORWARD(dbus_bool_t, dbus_message_iter_open_container,
        (DBusMessageIter * iter, int type, const char* signature, DBusMessageIter* sub), (iter, type, signature, sub),
        FALSE)
FORWARD(dbus_bool_t, dbus_message_iter_close_container, (DBusMessageIter * iter, DBusMessageIter* sub), (iter, sub),
        FALSE)

// The variadic two, through the library's va_list forms.
extern "C" dbus_bool_t dbus_message_get_args(DBusMessage* message, DBusError* error, int type, ...) {
    va_list args;
    va_start(args, type);
    const dbus_bool_t got = dbus_message_get_args_valist(message, error, type, args);
    va_end(args);
    return got;
}

extern "C" dbus_bool_t dbus_message_append_args(DBusMessage* message, int type, ...) {
    va_list args;
    va_start(args, type);
    const dbus_bool_t appended = dbus_message_append_args_valist(message, type, args);
    va_end(args);
    return appended;
}

// Errors are made before anything is connected, so they work without the
// library too: an error nothing could set stays unset.
extern "C" void dbus_error_init(DBusError* error) {
    static auto* const real = Find<decltype(dbus_error_init)>("dbus_error_init");
    if (real) return real(error);
    error->name = nullptr;
    error->message = nullptr;
}

FORWARD(void, dbus_error_free, (DBusError * error), (error), )
extern "C" dbus_bool_t dbus_error_is_set(const DBusError* error) {
    static auto* const real = Find<decltype(dbus_error_is_set)>("dbus_error_is_set");
    if (real) return real(error);
    return error->name != nullptr;
}
