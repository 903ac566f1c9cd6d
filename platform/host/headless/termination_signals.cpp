#include "platform/host/headless/termination_signals.h"

#include <signal.h>

#include <atomic>

#include "platform/host/headless/event_inbox.h"

namespace host::headless {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

std::atomic<EventInbox*> target{nullptr};  // where the handler sends the request
static_assert(std::atomic<EventInbox*>::is_always_lock_free, "read in a signal handler");
struct sigaction previous[2];              // the handlers before ours, by kSignals index
bool caught = false;                       // our handlers are installed

void OnTerminationSignal(int) {
    if (EventInbox* inbox = target.load()) inbox->RequestTerminate();
}

}  // namespace

void CatchTerminationSignals(EventInbox& inbox) {
    target.store(&inbox);
    if (caught) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the program's own reads and writes go on undisturbed
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &previous[i]);
    caught = true;
}

void RestoreTerminationSignals() {
    if (!caught) return;
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    caught = false;
    target.store(nullptr);
}

}  // namespace host::headless
