#include "platform/host/clock.h"

#include <atomic>
#include <chrono>

namespace host {

namespace {
std::atomic<bool> stopped{false};       // moved by hand only
std::atomic<unsigned long> handMs{0};   // the reading while stopped
std::atomic<unsigned long> aheadMs{0};  // how far running time is ahead of the real clock, after a stop

unsigned long RealMs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<unsigned long>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
}  // namespace

unsigned long ClockMs() { return stopped.load() ? handMs.load() : RealMs() + aheadMs.load(); }

void StopClock() {
    if (stopped.load()) return;
    handMs.store(RealMs() + aheadMs.load());
    stopped.store(true);
}

void RunClock() {
    if (!stopped.load()) return;
    aheadMs.store(handMs.load() - RealMs());  // never behind: the hand reading only grew
    stopped.store(false);
}

bool ClockStopped() { return stopped.load(); }

void AdvanceClock(unsigned long ms) { handMs.fetch_add(ms); }

}  // namespace host
