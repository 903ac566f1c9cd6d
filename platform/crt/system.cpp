// system(): runs "/c COMMAND" through the command processor and waits for it.
// This definition takes the place of the C library's in programs linked with
// the platform, and this file's start-up code comes with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/api/crt.h"
#include "platform/crt/children.h"
#include "platform/crt/command_processor.h"
#include "platform/crt/default_comspec.h"
#include "platform/crt/hangup.h"
#include "platform/crt/watcher.h"

namespace {

constexpr std::string_view kReportVariable = "CMDPROC_REPORT_FD";
constexpr std::string_view kWatchVariable = "CMDPROC_WATCH_FD";

// One line on standard error, which is the user's output pane.
void TellUser(const std::string& message) {
    std::string line = message + "\n";
    while (write(STDERR_FILENO, line.data(), line.size()) < 0 && errno == EINTR) {}
}

bool IsEntryOf(std::string_view entry, std::string_view variable) {
    return entry.size() > variable.size() && entry.starts_with(variable) && entry[variable.size()] == '=';
}

// Our environment, with the report variable set to reportFd and, when a
// watcher runs, the watch variable to watchFd.
struct ChildEnvironment {
    ChildEnvironment(int reportFd, int watchFd)
        : reportEntry(std::string(kReportVariable) + "=" + std::to_string(reportFd)),
          watchEntry(std::string(kWatchVariable) + "=" + std::to_string(watchFd)) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            if (IsEntryOf(*entry, kReportVariable) || IsEntryOf(*entry, kWatchVariable)) continue;
            entries.push_back(*entry);
        }
        entries.push_back(reportEntry.data());
        if (watchFd >= 0) entries.push_back(watchEntry.data());
        entries.push_back(nullptr);
    }
    std::string reportEntry;     // CMDPROC_REPORT_FD=n
    std::string watchEntry;      // CMDPROC_WATCH_FD=n
    std::vector<char*> entries;  // null-terminated, as execve wants it
};

// What the processor reports, read as it comes: a group is remembered (and
// so hung up should the program end) the moment the processor tells it, not
// only once the processor has ended.  The first group it reports is led by
// the command it started.
class ReportReader {
public:
    explicit ReportReader(int readEnd) : readEnd(readEnd) {
        if (pipe2(stopPipe, O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
        fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    }
    // Once the processor runs: a processor that could not be started starts
    // no thread, which a caller forked from a program with threads may not.
    void StartReading() {
        if (stopPipe[0] >= 0 && !thread.joinable()) thread = std::thread([this] { ReadUntilStopped(); });
    }
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;
    ~ReportReader() {
        Stop();
        if (stopPipe[0] >= 0) close(stopPipe[0]);
        if (stopPipe[1] >= 0) close(stopPipe[1]);
    }
    // The processor has ended, so whatever it reported is in the pipe; some
    // descendant may still hold the write end, so the end of the pipe is
    // not waited for.
    void Finish() {
        Stop();
        ReadWhatIsThere();
        crt::SetStartedCommand(first);
    }

private:
    void Stop() {
        if (!thread.joinable()) return;
        while (write(stopPipe[1], "", 1) < 0 && errno == EINTR) {}
        thread.join();
    }
    void ReadUntilStopped() {
        for (;;) {
            pollfd looks[] = {{readEnd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
            if (poll(looks, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (looks[1].revents != 0) return;
            if (!ReadWhatIsThere()) return;
        }
    }
    // False at the end of the pipe.
    bool ReadWhatIsThere() {
        char buffer[512];
        for (;;) {
            const ssize_t got = read(readEnd, buffer, sizeof buffer);
            if (got > 0) {
                TakeLines(std::string_view(buffer, static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return got < 0;
        }
    }
    void TakeLines(std::string_view more) {
        pending.append(more);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string_view line(pending.data(), end);
            long group = 0;
            bool digitsOnly = !line.empty() && line.size() < 12;
            for (char c : line) {
                if (c < '0' || c > '9') digitsOnly = false;
                else group = group * 10 + (c - '0');
            }
            if (!digitsOnly) continue;
            crt::RememberStartedGroup(static_cast<pid_t>(group));
            if (first == 0) first = static_cast<pid_t>(group);
        }
    }

    int readEnd;                 // the report pipe, not ours to close
    int stopPipe[2] = {-1, -1};  // a byte in it ends the thread
    std::thread thread;          // reads while the processor runs
    std::string pending;         // a line not ended yet
    pid_t first = 0;             // the first group reported
};

// Starts the processor with default signal handling and nothing blocked, so
// that commands do not inherit the program's ignored or blocked signals;
// reportWriteEnd and the watcher's pipe are made inheritable in the child only.
int SpawnProcessor(const crt::CommandProcessor& processor, const char* command, int reportWriteEnd, pid_t* child) {
    std::string argument = std::string("/c ") + command;
    std::string argv0 = processor.argv0;
    char* argv[] = {argv0.data(), argument.data(), nullptr};
    const int watchFd = crt::WatcherWriteEnd();
    ChildEnvironment environment(reportWriteEnd, watchFd);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, reportWriteEnd, reportWriteEnd);  // clears close-on-exec
    if (watchFd >= 0) posix_spawn_file_actions_adddup2(&actions, watchFd, watchFd);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaulted;
    sigemptyset(&defaulted);
    for (int signalNumber : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&defaulted, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    sigset_t nothingBlocked;
    sigemptyset(&nothingBlocked);
    posix_spawnattr_setsigmask(&attributes, &nothingBlocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    int error = posix_spawn(child, processor.path.c_str(), &actions, &attributes, argv, environment.entries.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

int ExitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);  // as shells report it
    return -1;
}

int ExitStatusOf(const crt::ChildEnd& end) { return end.signalled ? 128 + end.value : end.value; }

// Starts the processor and waits for it: through the reaper when one runs,
// which would otherwise collect it first.
int RunProcessor(const crt::CommandProcessor& processor, const char* command, int reportWriteEnd, ReportReader& reports,
                 int* status) {
    if (crt::IsReaping()) {
        int error = 0;
        crt::ChildEnd end;
        const bool ended = crt::SpawnAndWait(
            [&] {
                pid_t child = -1;
                error = SpawnProcessor(processor, command, reportWriteEnd, &child);
                close(reportWriteEnd);
                if (error == 0) reports.StartReading();
                return error == 0 ? child : -1;
            },
            &end);
        *status = ended ? ExitStatusOf(end) : -1;
        return error;
    }
    pid_t child = -1;
    const int error = SpawnProcessor(processor, command, reportWriteEnd, &child);
    close(reportWriteEnd);
    if (error != 0) return error;
    reports.StartReading();
    int waitStatus = 0;
    int waited;
    while ((waited = waitpid(child, &waitStatus, 0)) < 0 && errno == EINTR) {}
    *status = waited < 0 ? -1 : ExitStatusOf(waitStatus);
    return 0;
}

// Start-up of every program that uses system().
const struct CrtStartUp {
    CrtStartUp() {
        crt::PointComspecAtBundledProcessor();
        std::atexit(crt::HangUpStartedCommands);
    }
} crtStartUp;

}  // namespace

extern "C" int system(const char* command) {
    const auto processor = crt::FindCommandProcessor();
    if (command == nullptr) return processor ? 1 : 0;
    if (!processor) {
        TellUser("system: no command processor found (COMSPEC, cmd.exe in the current directory, PATH)");
        return -1;
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        TellUser("system: cannot start " + processor->path + ": " + std::generic_category().message(errno));
        return -1;
    }
    int status = -1;
    int error;
    {
        ReportReader reports(report[0]);
        error = RunProcessor(*processor, command, report[1], reports, &status);
        if (error == 0) reports.Finish();
    }
    close(report[0]);
    if (error != 0) {
        TellUser("system: cannot start " + processor->path + ": " + std::generic_category().message(error));
        return -1;
    }
    return status;
}
