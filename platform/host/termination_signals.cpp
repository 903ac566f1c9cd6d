#include "platform/host/termination_signals.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace host {
namespace {

// Every signal whose default is to end the process and that a handler may
// take, but for the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT), after which the program cannot go on; the real-time
// signals follow, from SIGRTMIN (the C library keeps the ones below it).
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT, SIGPIPE};
constexpr int kSignalCount = int(std::size(kSignals));
constexpr int kMostRealTime = 64;  // SIGRTMIN..SIGRTMAX fit in this many

std::atomic<TerminationHandler> handler{nullptr};  // what our signal handler calls
static_assert(std::atomic<TerminationHandler>::is_always_lock_free, "read in a signal handler");
struct sigaction previous[kSignalCount];           // the handlers before ours, by kSignals index
struct sigaction previousRealTime[kMostRealTime];  // the same, by number above SIGRTMIN
bool caught = false;                               // ours are installed

void OnTerminationSignal(int) {
    if (TerminationHandler onSignal = handler.load()) onSignal();
}

int RealTimeCount() { return std::min(SIGRTMAX - SIGRTMIN + 1, kMostRealTime); }

void Catch(int signalNumber, const struct sigaction& action, struct sigaction* before) {
    sigaction(signalNumber, nullptr, before);
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    if (before->sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals(TerminationHandler onSignal) {
    handler.store(onSignal);
    if (caught) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the program's own reads and writes go on undisturbed
    for (int i = 0; i < kSignalCount; ++i) Catch(kSignals[i], action, &previous[i]);
    for (int i = 0; i < RealTimeCount(); ++i) Catch(SIGRTMIN + i, action, &previousRealTime[i]);
    caught = true;
}

void RestoreTerminationSignals() {
    if (!caught) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    for (int i = 0; i < RealTimeCount(); ++i) sigaction(SIGRTMIN + i, &previousRealTime[i], nullptr);
    caught = false;
    handler.store(nullptr);
}

}  // namespace host
