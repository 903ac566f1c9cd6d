/*
 * Runs a private dbus-daemon and plays the settings portal on it, so a test can script each
 * answer. The constructor writes a config, forks the daemon, reads its address from a pipe, takes
 * the portal's bus name and only then starts the thread running Serve. Answer, Change and
 * ChangeOthers, called from the test's thread, only alter state or queue signals under the lock.
 * Serve does the talking on the bus: it replies from that state and then sends what is queued. The
 * destructor undoes this in reverse, thread first, then connection, daemon and files.
 */
#include "tests/portal/fake_portal.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace test {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// A bus that starts no services, so that only our portal is there.
constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One line from fd, waiting at most timeoutMs in all.
std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The wait is cut into polls of 100 ms so that the deadline is looked at again between them.
    // End of file, as when the daemon dies, leaves the loop at once, and a line without its
    // newline counts as none.
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

}  // namespace

FakePortal::FakePortal(bool withPortal) {
    char dir[] = "/tmp/fake-portal-XXXXXX";
    // On failure configPath stays empty and daemon stays -1, which the destructor takes to mean
    // there is nothing to remove or stop.
    if (!mkdtemp(dir)) return;
    configPath = std::string(dir) + "/bus.conf";
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before the daemon reads it.
    std::ofstream(configPath) << kConfig;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the daemon; the copy that dup2 makes as descriptor
    // 1 does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    daemon = fork();
    if (daemon == 0) {
        dup2(out[1], 1);
        const int quiet = open("/dev/null", O_WRONLY);  // its complaints of fd limits are not ours
        if (quiet >= 0) dup2(quiet, 2);
        const std::string config = "--config-file=" + configPath;
        execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--print-address=1", nullptr);
        // Reached only when exec fails. _exit skips the exit handlers copied from the test
        // program, and the closing pipe ends the parent's ReadLine early.
        _exit(127);
    }
    // The parent must drop its own write end, or ReadLine would see no end of file when the child
    // dies and would wait out the full ten seconds.
    close(out[1]);
    address = daemon > 0 ? ReadLine(out[0], 10000) : std::string();
    close(out[0]);
    if (address.empty() || !withPortal) return;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    if (bus && !dbus_bus_register(bus, &error)) {
        // A private connection must be closed before its last reference is dropped, here and in
        // the branches below.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    // Without queueing, the reply is either ownership now or a refusal, so the portal never starts
    // while another client holds the name.
    if (bus && dbus_bus_request_name(bus, kService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                   DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    if (!bus) {
        // An empty address makes Running() false. The daemon itself still runs until the
        // destructor ends it.
        address.clear();
        return;
    }
    connection = bus;
    // Started last, because Serve reads connection without taking the lock.
    server = std::thread([this] { Serve(); });
}

FakePortal::~FakePortal() {
    stop = true;
    // Serve uses the connection until its loop sees stop, so the join has to come before the
    // close.
    if (server.joinable()) server.join();
    if (auto* bus = static_cast<DBusConnection*>(connection)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    // The check matters: kill with -1 would signal every process this user may signal. The waitpid
    // then reaps the daemon so no zombie is left.
    if (daemon > 0) {
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    }
    if (!configPath.empty()) {
        // rmdir removes only an empty directory, so the file goes first.
        unlink(configPath.c_str());
        rmdir(configPath.substr(0, configPath.rfind('/')).c_str());
    }
}

void FakePortal::Answer(enum Answer newHow, unsigned newScheme) {
    std::lock_guard g(lock);
    how = newHow;
    scheme = newScheme;
}

// Each call queues its own value, so Change(1) followed by Change(2) sends two signals, 1 and then
// 2, though a read answered in between may already give 2. Serve sends them on its next round,
// whatever kind of answer is set.
void FakePortal::Change(unsigned newScheme) {
    std::lock_guard g(lock);
    scheme = newScheme;
    signals.emplace_back("org.freedesktop.appearance", "color-scheme");
    signalValues.push_back(newScheme);
}

void FakePortal::ChangeOthers() {
    std::lock_guard g(lock);
    // A value that differs from the current one, so a listener that wrongly took it would show:
    // with scheme 1 it sends 2, otherwise 1. The scheme itself is left alone.
    const unsigned other = scheme == 1 ? 2 : 1;
    signals.emplace_back("org.freedesktop.appearance", "accent-color");
    signalValues.push_back(other);
    signals.emplace_back("org.gnome.desktop.interface", "color-scheme");
    signalValues.push_back(other);
}

namespace {

// The value as a variant (twice for Read: a variant holding the variant).
void AppendValue(DBusMessage* m, bool asText, unsigned scheme, bool wrapTwice) {
    DBusMessageIter args, outer, inner;
    dbus_message_iter_init_append(m, &args);
    const char* signature = asText ? "s" : "u";
    const char* text = "prefer-dark";
    dbus_uint32_t number = scheme;
    // For scheme 1, ReadOne carries a variant holding uint32 1, while Read carries a variant
    // holding a variant holding uint32 1. Containers are closed innermost first.
    if (wrapTwice) {
        dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "v", &outer);
        dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, signature, &inner);
        if (asText) dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &text);
        else dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &number);
        dbus_message_iter_close_container(&outer, &inner);
        dbus_message_iter_close_container(&args, &outer);
        return;
    }
    dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, signature, &outer);
    if (asText) dbus_message_iter_append_basic(&outer, DBUS_TYPE_STRING, &text);
    else dbus_message_iter_append_basic(&outer, DBUS_TYPE_UINT32, &number);
    dbus_message_iter_close_container(&args, &outer);
}

}  // namespace

void FakePortal::Serve() {
    auto* bus = static_cast<DBusConnection*>(connection);
    while (!stop) {
        // Waits at most 20 ms for traffic, which bounds how long a queued signal or a stop request
        // goes unnoticed on a quiet bus.
        dbus_connection_read_write(bus, 20);
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            const bool readOne = dbus_message_is_method_call(m, kInterface, "ReadOne");
            const bool readOld = dbus_message_is_method_call(m, kInterface, "Read");
            if (readOne || readOld) {
                // Counted before the kind of answer is chosen, so refused and silent reads count
                // too. Under OldOnly, a caller that tries ReadOne and falls back to Read makes 2.
                ++reads;
                std::lock_guard g(lock);
                const char *ns = nullptr, *key = nullptr;
                dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
                const bool ours =
                    ns && key && !std::strcmp(ns, "org.freedesktop.appearance") && !std::strcmp(key, "color-scheme");
                DBusMessage* reply = nullptr;
                if (how == Answer::Silent) {
                    // no reply: the caller's time limit ends its wait
                } else if (readOne && how == Answer::OldOnly) {
                    reply = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "No such method ReadOne");
                } else if (!ours || how == Answer::NotFound) {
                    reply = dbus_message_new_error(m, "org.freedesktop.portal.Error.NotFound",
                                                   "Requested setting not found");
                } else {
                    reply = dbus_message_new_method_return(m);
                    AppendValue(reply, how == Answer::Text, scheme, readOld);
                }
                if (reply) {
                    dbus_connection_send(bus, reply, nullptr);
                    // Sending takes its own reference to the message, so ours is dropped here.
                    dbus_message_unref(reply);
                }
            }
            dbus_message_unref(m);
        }
        // The lock is held until both lists are cleared; they run in step by index, and a change
        // queued halfway would otherwise be lost or mismatched.
        std::lock_guard g(lock);
        for (std::size_t i = 0; i < signals.size(); ++i) {
            DBusMessage* s = dbus_message_new_signal(kPath, kInterface, "SettingChanged");
            const char* ns = signals[i].first.c_str();
            const char* key = signals[i].second.c_str();
            dbus_message_append_args(s, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
            DBusMessageIter args, value;
            dbus_message_iter_init_append(s, &args);
            dbus_uint32_t number = signalValues[i];
            dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "u", &value);
            dbus_message_iter_append_basic(&value, DBUS_TYPE_UINT32, &number);
            dbus_message_iter_close_container(&args, &value);
            dbus_connection_send(bus, s, nullptr);
            dbus_message_unref(s);
        }
        signals.clear();
        signalValues.clear();
        dbus_connection_flush(bus);
    }
}

}  // namespace test
