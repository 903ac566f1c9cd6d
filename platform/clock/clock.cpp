#include "platform/clock/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace timing {

namespace {
std::atomic<bool> stopped{false};            // moved by hand only
std::atomic<unsigned long long> handUs{0};   // the reading while stopped
std::atomic<unsigned long long> aheadUs{0};  // how far running time is ahead of the real clock, after a stop

unsigned long long RealUs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<unsigned long long>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

// Moves the stopped clock on to atUs unless it is there already.
void MoveHandTo(unsigned long long atUs) {
    unsigned long long now = handUs.load();
    while (now < atUs && !handUs.compare_exchange_weak(now, atUs)) {}
}
}  // namespace

unsigned long long ClockUs() { return stopped.load() ? handUs.load() : RealUs() + aheadUs.load(); }

unsigned long ClockMs() { return static_cast<unsigned long>(ClockUs() / 1000); }

void StopClock() {
    if (stopped.load()) return;
    handUs.store(RealUs() + aheadUs.load());
    stopped.store(true);
}

void RunClock() {
    if (!stopped.load()) return;
    aheadUs.store(handUs.load() - RealUs());  // never behind: the hand reading only grew
    stopped.store(false);
}

bool ClockStopped() { return stopped.load(); }

void AdvanceClock(unsigned long ms) { handUs.fetch_add(static_cast<unsigned long long>(ms) * 1000); }

void SleepUntilUs(unsigned long long atUs) {
    for (;;) {
        if (stopped.load()) {
            MoveHandTo(atUs);
            return;
        }
        const unsigned long long now = ClockUs();
        if (now >= atUs) return;
        std::this_thread::sleep_for(std::chrono::microseconds(atUs - now));  // a stop meanwhile is seen after it
    }
}

}  // namespace timing
