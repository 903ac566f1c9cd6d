#include "platform/host/termination_signals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = int(std::size(kSignals));

std::atomic<TerminationHandler> handler{nullptr};  // what our signal handler calls
static_assert(std::atomic<TerminationHandler>::is_always_lock_free, "read in a signal handler");
struct sigaction previous[kSignalCount];  // the handlers before ours, by kSignals index
bool caught = false;                      // ours are installed

void OnTerminationSignal(int) {
    if (TerminationHandler onSignal = handler.load()) onSignal();
}

}  // namespace

void CatchTerminationSignals(TerminationHandler onSignal) {
    handler.store(onSignal);
    if (caught) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the program's own reads and writes go on undisturbed
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start (nohup, a background job of a script) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
    caught = true;
}

void RestoreTerminationSignals() {
    if (!caught) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    caught = false;
    handler.store(nullptr);
}

}  // namespace host
