// A session bus of the test's own (a private dbus-daemon, no services to
// start) with a desktop portal of the test's own on it: its Settings
// interface answers the colour scheme as the test says, and sends
// SettingChanged when the test changes it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class FakePortal {
public:
    enum class Answer {
        Number,    // ReadOne gives the scheme (a variant of uint32), Read the same wrapped once more
        OldOnly,   // ReadOne is unknown (a portal older than it): only Read answers
        NotFound,  // the key is not there (the portal's NotFound error)
        Text,      // the value is a string, not a number
        Silent,    // no answer at all (a portal that hangs)
    };

    // Starts the bus and, unless withPortal is false, the portal on it.
    explicit FakePortal(bool withPortal = true);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool Running() const { return !address.empty(); }
    const std::string& Address() const { return address; }

    void Answer(Answer how, unsigned scheme);
    // Sets the scheme and sends SettingChanged(namespace, key, value) with it.
    void Change(unsigned scheme);
    // Sends a change of another key and of another namespace (which must be let be).
    void ChangeOthers();
    int Reads() const { return reads.load(); }

private:
    void Serve();

    pid_t daemon = -1;
    std::string address, configPath;
    void* connection = nullptr;  // the portal's DBusConnection
    std::thread server;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::mutex lock;  // guards what follows
    enum Answer how = Answer::Number;
    unsigned scheme = 0;
    std::vector<std::pair<std::string, std::string>> signals;  // (namespace, key) to send, with scheme
    std::vector<unsigned> signalValues;
};

}  // namespace test
