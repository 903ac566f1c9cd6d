// The constants and orders the program is given, read back from the
// platform's call record while the program's real main runs in a child
// process on the headless host.  Each case names the value as given, so a
// change to any of them fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/calls/calls.h"
#include "window/console.h"

int MervolatMain(int argc, char* argv[], char* envp[]);  // process/main.cpp, renamed for this test

namespace {

using calls::Call;

// What the child learnt, sent to the parent as one line per call.
struct ProgramRun {
    int exitCode = -1;
    std::vector<Call> calls;
    std::vector<Call> Named(const std::string& name) const {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.name == name) found.push_back(c);
        return found;
    }
    // Where the first call named name that matches is in the record; calls.size() when none is.
    std::size_t IndexOf(const std::string& name, const std::function<bool(const Call&)>& matches = nullptr) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name && (!matches || matches(calls[i]))) return i;
        return calls.size();
    }
    // The program's settings, not other entries it may keep in the profile.
    std::vector<Call> Settings(const std::string& name) const {
        std::vector<Call> found;
        for (const Call& c : Named(name))
            if (c.scope == "MERVOLAT") found.push_back(c);
        return found;
    }
};

// The child's side: the hook records every call; one chosen call fails.
struct Failure {
    std::string name;  // fail this call...
    std::string text;  // ...with this text (any when empty)...
    int occurrence;    // ...the n-th time it is made, from 1
};
std::mutex recordLock;
std::condition_variable recorded;
std::vector<Call> record;
Failure failure;
int failureSeen = 0;
HWND hwndClient = 0;

bool Hook(const Call& call) {
    bool fail = false;
    bool loaded = false;
    // Which control a call is about, by its id: the text of the record.
    Call kept = call;
    if (call.name == "WinSetPresParam" || call.name == "WinSubclassWindow")
        kept.text = std::to_string(WinQueryWindowULong(HWND(call.args[0]), QWS_ID));
    {
        std::lock_guard lock(recordLock);
        record.push_back(kept);
        if (call.name == failure.name && (failure.text.empty() || call.text == failure.text))
            fail = ++failureSeen == failure.occurrence;
        if (call.name == "_beginthread" && call.args.size() > 1) hwndClient = HWND(call.args[1]);
        // The last read of UM_LOADSETTINGS: the program is up and has applied its settings.
        loaded = call.name == "PrfQueryProfileData" && call.scope == "MERVOLAT" && call.text == "EF_BACKGROUNDCOLOR";
    }
    recorded.notify_all();
    if (loaded) {
        // What only the window itself can tell, then the user closes it.
        LONG valid = LONGFROMMR(WinSendMsg(hwndClient, WM_CALCVALIDRECTS, MPVOID, MPVOID));
        calls::Record("test:WM_CALCVALIDRECTS", {valid});
        calls::Record("test:frame", {WinQueryWindow(hwndClient, QW_PARENT)});
        WinPostMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
    }
    return fail;
}

bool SawRead() {
    for (const Call& c : record)
        if (c.name == "DosRead") return true;
    return false;
}

// An entry of the program's settings stored before it starts.
struct Stored {
    std::string key;
    std::string bytes;
};

[[noreturn]] void RunChild(int fdReport, const std::string& profile, const std::vector<Stored>& stored) {
    setenv("PM_HOST", "headless", 1);
    setenv("USER_INI", profile.c_str(), 1);
    setenv("COMSPEC", "/bin/true", 1);  // the command processor ends at once
    for (const Stored& entry : stored)
        PrfWriteProfileData(HINI_USERPROFILE, "MERVOLAT", entry.key.c_str(), entry.bytes.data(),
                            ULONG(entry.bytes.size()));
    calls::SetHook(Hook);
    char name[] = "mervolat";
    char* argv[] = {name, nullptr};
    int rc = MervolatMain(1, argv, environ);
    std::unique_lock lock(recordLock);
    // The reader is started before the window shows, but its first read may come late.
    if (rc == 0) recorded.wait_for(lock, std::chrono::seconds(60), SawRead);
    record.push_back(Call{"test:handles", "", "", {hfOutRead, hfOutWrite, hfInRead, hfInWrite}});
    std::ostringstream out;
    for (const Call& c : record) {
        out << c.name << '|' << c.text << '|' << c.scope << '|';
        for (long long a : c.args) out << a << ',';
        out << '\n';
    }
    std::string text = out.str();
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fdReport, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    _exit(rc);
}

ProgramRun RunProgram(const Failure& fail = {"", "", 0}, const std::vector<Stored>& stored = {}) {
    char dir[] = "/tmp/mervolat-fidelity-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        failure = fail;
        RunChild(ends[1], std::string(dir) + "/user.ini", stored);
    }
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(ends[0]);
    ProgramRun run;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::filesystem::remove_all(dir);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Call c;
        std::istringstream fields(line);
        std::getline(fields, c.name, '|');
        std::getline(fields, c.text, '|');
        std::getline(fields, c.scope, '|');
        for (std::string arg; std::getline(fields, arg, ',');) c.args.push_back(std::stoll(arg));
        run.calls.push_back(c);
    }
    return run;
}

struct Entry {
    std::string key;
    long long cb;
    bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.key << ':' << e.cb; }

std::vector<Entry> Entries(const std::vector<Call>& calls) {
    std::vector<Entry> entries;
    for (const Call& c : calls) entries.push_back({c.text, c.args.at(0)});
    return entries;
}

TEST(Fidelity, TheMessagesAndTheReadBufferAreNumberedAsGiven) {
    EXPECT_EQ(WM_USER, 0x1000u);
    EXPECT_EQ(UM_OUTPUT, WM_USER + 2000);
    EXPECT_EQ(UM_LOADSETTINGS, WM_USER + 2001);
    EXPECT_EQ(UM_CHECKFONT, WM_USER + 2002);
    EXPECT_EQ(sizeof achOutBuffer, 16385u);
    EXPECT_EQ(CVR_ALIGNBOTTOM | CVR_REDRAW, 0x12u);
    EXPECT_EQ(SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE, 0x8Fu);
}

TEST(Fidelity, AWholeRunAsksThePlatformForWhatItIsGiven) {
    ProgramRun run = RunProgram();
    ASSERT_EQ(run.exitCode, 0);
    const std::vector<long long> handles = run.Named("test:handles").at(0).args;
    const long long hfOutReadRun = handles[0], hfOutWriteRun = handles[1], hfInReadRun = handles[2];

    std::vector<Call> pipes = run.Named("DosCreatePipe");
    ASSERT_EQ(pipes.size(), 2u);
    for (const Call& c : pipes) EXPECT_EQ(c.args[0], 16384) << "both pipes buffer 16384 bytes";
    // Handles are numbered in the order they are made: the output pipe first.
    EXPECT_LT(hfOutReadRun, hfInReadRun) << "the output pipe is created before the input pipe";
    EXPECT_LT(hfOutWriteRun, hfInReadRun) << "the output pipe is created before the input pipe";

    // The first duplicate keeps the standard error the program was started with.
    std::vector<Call> dups = run.Named("DosDupHandle");
    ASSERT_EQ(dups.size(), 4u);
    EXPECT_EQ(dups[1].args, (std::vector<long long>{hfInReadRun, 0}));
    EXPECT_EQ(dups[2].args, (std::vector<long long>{hfOutWriteRun, 1}));
    EXPECT_EQ(dups[3].args, (std::vector<long long>{hfOutWriteRun, 2}));

    ASSERT_EQ(run.Named("WinInitialize").size(), 1u);
    EXPECT_EQ(run.Named("WinInitialize")[0].args[0], 0) << "options 0";
    ASSERT_EQ(run.Named("WinCreateMsgQueue").size(), 1u);
    EXPECT_EQ(run.Named("WinCreateMsgQueue")[0].args[0], 0) << "the default queue size";
    bool registered = false;
    for (const Call& c : run.Named("WinRegisterClass"))
        if (c.text == "Mervolat Class") {
            registered = true;
            EXPECT_EQ(c.args, (std::vector<long long>{0, 0})) << "class style 0, no window words";
        }
    EXPECT_TRUE(registered);
    ASSERT_EQ(run.Named("WinLoadDlg").size(), 1u);
    EXPECT_EQ(run.Named("WinLoadDlg")[0].args[0], 100);

    ASSERT_EQ(run.Named("_beginthread").size(), 1u);
    EXPECT_EQ(run.Named("_beginthread")[0].args[0], 8096) << "the reader's stack: 8096, not 8192";
    ASSERT_FALSE(run.Named("DosRead").empty());
    EXPECT_EQ(run.Named("DosRead")[0].args, (std::vector<long long>{hfOutReadRun, 16384}));

    // The frame is placed once, on top, shown and activated.
    const long long hwndFrame = run.Named("test:frame").at(0).args[0];
    std::vector<Call> frameMoves;
    for (const Call& c : run.Named("WinSetWindowPos"))
        if (c.args[0] == hwndFrame) frameMoves.push_back(c);
    ASSERT_EQ(frameMoves.size(), 1u);
    EXPECT_EQ(frameMoves[0].args[1], (long long)HWND_TOP);
    EXPECT_EQ(frameMoves[0].args[6], 0x8F);
    EXPECT_TRUE(frameMoves[0].args[6] & SWP_ZORDER);
    EXPECT_TRUE(frameMoves[0].args[6] & SWP_ACTIVATE);

    EXPECT_EQ(run.Named("test:WM_CALCVALIDRECTS").at(0).args[0], 0x12);
    // WM_CREATE starts the reader, then posts UM_LOADSETTINGS to the client.
    const std::size_t readerStarted = run.IndexOf("_beginthread");
    const std::size_t loadPosted =
        run.IndexOf("WinPostMsg", [](const Call& c) { return c.args[1] == UM_LOADSETTINGS; });
    ASSERT_NE(loadPosted, run.calls.size()) << "UM_LOADSETTINGS was never posted";
    EXPECT_EQ(run.calls[loadPosted].args,
              (std::vector<long long>{run.Named("_beginthread")[0].args[1], UM_LOADSETTINGS, 0, 0}))
        << "posted to the client, with mp1 and mp2 0";
    EXPECT_LT(readerStarted, loadPosted) << "the reader starts before UM_LOADSETTINGS is posted";
    bool loadedSettings = false;
    for (const Call& c : run.Named("WinDispatchMsg"))
        if (c.args[1] == UM_LOADSETTINGS) {
            loadedSettings = true;
            EXPECT_EQ(c.args[2], 0) << "UM_LOADSETTINGS returns 0";
        }
    EXPECT_TRUE(loadedSettings);

    // The position while the frame initialises, then the fonts and colours.
    EXPECT_EQ(Entries(run.Settings("PrfQueryProfileData")), (std::vector<Entry>{{"POSITION", 36},
                                                                                {"MLE_FONT", 256},
                                                                                {"EF_FONT", 256},
                                                                                {"MLE_FOREGROUNDCOLOR", 4},
                                                                                {"MLE_BACKGROUNDCOLOR", 4},
                                                                                {"EF_FOREGROUNDCOLOR", 4},
                                                                                {"EF_BACKGROUNDCOLOR", 4}}));

    // Saved at close, each control's font and then its colours.  The fonts
    // are the platform's defaults here: their sizes are the strings' and
    // are left out of the comparison.
    std::vector<Entry> written = Entries(run.Settings("PrfWriteProfileData"));
    ASSERT_EQ(written.size(), 7u);
    written[1].cb = written[4].cb = 0;
    EXPECT_EQ(written, (std::vector<Entry>{{"POSITION", 36},
                                           {"MLE_FONT", 0},
                                           {"MLE_FOREGROUNDCOLOR", 3},
                                           {"MLE_BACKGROUNDCOLOR", 3},
                                           {"EF_FONT", 0},
                                           {"EF_FOREGROUNDCOLOR", 3},
                                           {"EF_BACKGROUNDCOLOR", 3}}));
    // The queries that saving makes: those between writing the position and the last colour.
    std::vector<std::vector<long long>> asked;
    bool saving = false;
    for (const Call& c : run.calls) {
        if (c.name == "PrfWriteProfileData" && c.scope == "MERVOLAT") saving = c.text != "EF_BACKGROUNDCOLOR";
        if (saving && c.name == "WinQueryPresParam") asked.push_back({c.args[1], c.args[2], c.args[3], c.args[4]});
    }
    const std::vector<long long> font = {PP_FONTNAMESIZE, 0, 256, 0}, fg = {PP_FOREGROUNDCOLOR, 0, 3, 0},
                                 bg = {PP_BACKGROUNDCOLOR, 0, 3, 0};
    EXPECT_EQ(asked, (std::vector<std::vector<long long>>{font, fg, bg, font, fg, bg}))
        << "one attribute, no second id, the size of its buffer, options 0";
}

// With settings stored: the place is used but not the stored state, and
// the fonts, then the colours, are applied in their order, all before the
// input line's subclass is installed.
TEST(Fidelity, StoredSettingsAreAppliedInTheirOrderBeforeTheInputLineIsSubclassed) {
    SWP place{};
    place.fl = SWP_MINIMIZE | SWP_MAXIMIZE;  // closed minimised or maximised: the next start is neither
    place.x = 100, place.y = 120, place.cx = 640, place.cy = 400;
    const std::string rgb("\x10\x20\x30", 3);
    const std::vector<Stored> stored = {{"POSITION", std::string(reinterpret_cast<const char*>(&place), sizeof place)},
                                        {"MLE_FONT", std::string("10.Courier\0", 11)},
                                        {"EF_FONT", std::string("12.Helvetica\0", 13)},
                                        {"MLE_FOREGROUNDCOLOR", rgb},
                                        {"MLE_BACKGROUNDCOLOR", rgb},
                                        {"EF_FOREGROUNDCOLOR", rgb},
                                        {"EF_BACKGROUNDCOLOR", rgb}};
    ProgramRun run = RunProgram({"", "", 0}, stored);
    ASSERT_EQ(run.exitCode, 0);

    const long long hwndFrame = run.Named("test:frame").at(0).args[0];
    std::vector<Call> frameMoves;
    for (const Call& c : run.Named("WinSetWindowPos"))
        if (c.args[0] == hwndFrame) frameMoves.push_back(c);
    ASSERT_EQ(frameMoves.size(), 1u);
    EXPECT_EQ(frameMoves[0].args, (std::vector<long long>{hwndFrame, (long long)HWND_TOP, 100, 120, 640, 400, 0x8F}))
        << "the stored place with flags 0x8F: the stored SWP_MINIMIZE and SWP_MAXIMIZE are not honoured";

    // Each control's own presentation parameters as UM_LOADSETTINGS applies them.
    struct Applied {
        std::string control;
        long long id, cb;
        bool operator==(const Applied&) const = default;
    };
    std::vector<Applied> applied;
    std::size_t lastApplied = 0;
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const Call& c = run.calls[i];
        if (c.name == "WinSetPresParam" && (c.text == "101" || c.text == "102")) {
            applied.push_back({c.text, c.args[1], c.args[2]});
            lastApplied = i;
        }
    }
    EXPECT_TRUE(applied == (std::vector<Applied>{{"101", PP_FONTNAMESIZE, 11},
                                                 {"102", PP_FONTNAMESIZE, 13},
                                                 {"101", PP_FOREGROUNDCOLOR, 3},
                                                 {"101", PP_BACKGROUNDCOLOR, 3},
                                                 {"102", PP_FOREGROUNDCOLOR, 3},
                                                 {"102", PP_BACKGROUNDCOLOR, 3}}))
        << "the pane's font, the input line's, then the pane's two colours and the input line's";
    const std::size_t subclassed = run.IndexOf("WinSubclassWindow", [](const Call& c) { return c.text == "102"; });
    ASSERT_NE(subclassed, run.calls.size()) << "the input line was never subclassed";
    EXPECT_LT(lastApplied, subclassed) << "the stored settings are applied before the input line's subclass";
}

struct StartupStep {
    const char* name;
    const char* text;
    int occurrence;
};

TEST(Fidelity, AFailedStartUpStepEndsTheProgramWithOne) {
    const StartupStep steps[] = {
        {"DosCreatePipe", "", 1},  // output pipe
        {"DosCreatePipe", "", 2},  // input pipe
        {"DosDupHandle", "", 2},   // standard input
        {"DosDupHandle", "", 4},   // standard error
        {"WinInitialize", "", 1}, {"WinCreateMsgQueue", "", 1}, {"WinRegisterClass", "Mervolat Class", 1},
        {"WinLoadDlg", "", 1},
    };
    for (const StartupStep& step : steps) {
        ProgramRun run = RunProgram({step.name, step.text, step.occurrence});
        EXPECT_EQ(run.exitCode, 1) << step.name << " #" << step.occurrence;
        EXPECT_TRUE(run.Named("_beginthread").empty()) << step.name << ": no window, no reader";
    }
}

TEST(Fidelity, StandardHandlesThatCannotBeMadeCloseThePipesInOrder) {
    for (int failing : {2, 3, 4}) {
        ProgramRun run = RunProgram({"DosDupHandle", "", failing});
        ASSERT_EQ(run.exitCode, 1);
        const std::vector<long long> handles = run.Named("test:handles").at(0).args;
        std::vector<long long> closed;
        for (const Call& c : run.Named("DosClose")) closed.push_back(c.args[0]);
        EXPECT_EQ(closed, handles) << "hfOutRead, hfOutWrite, hfInRead, hfInWrite; standard handle " << failing - 2
                                   << " failing";
    }
}

}  // namespace
