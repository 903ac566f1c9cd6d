// A stand-in command processor.  Writes to $FAKE_PROCESSOR_LOG the file it
// was started from, its arguments, whether the report handle is open and
// whether the terminal and pipe signals are handled by default and not
// blocked, one item a line, then exits with $FAKE_PROCESSOR_STATUS.
#include <fcntl.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
bool signals_default() {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
        struct sigaction action;
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler != SIG_DFL || sigismember(&blocked, signal_number)) return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    const char* log = std::getenv("FAKE_PROCESSOR_LOG");
    if (log == nullptr) return 100;
    const char* report = std::getenv("CMDPROC_REPORT_FD");
    const bool report_open = report != nullptr && fcntl(std::atoi(report), F_GETFD) >= 0;

    std::ofstream out(log);
    std::error_code failed;
    out << "exe " << std::filesystem::read_symlink("/proc/self/exe", failed).string() << "\n";
    for (int i = 0; i < argc; ++i) out << "argv " << argv[i] << "\n";
    out << "report " << (report_open ? "open" : "closed") << "\n";
    out << "signals " << (signals_default() ? "default" : "changed") << "\n";
    const char* status = std::getenv("FAKE_PROCESSOR_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
