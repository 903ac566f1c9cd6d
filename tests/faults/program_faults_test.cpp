// The whole program on the headless host against commands, command lines
// and profiles that misbehave.  Whatever the command does, the window stays
// until it is closed, closing exits 0 promptly, the command is hung up, and
// the profile is left a valid database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processes.h"

namespace {

using test::Gone;
using test::ReadFile;
using test::WaitFor;

namespace fs = std::filesystem;

constexpr int kStartMs = 60000;  // generous: twenty programs may load their fonts at once
constexpr int kCloseMs = 15000;  // a close that takes longer than this is a hang

// Compared as a whole set, so an unexpected extra key fails a test just as a missing one does.
const std::set<std::string> kSettingsKeys = {
    "POSITION", "MLE_FONT",           "MLE_FOREGROUNDCOLOR", "MLE_BACKGROUNDCOLOR",
    "EF_FONT",  "EF_FOREGROUNDCOLOR", "EF_BACKGROUNDCOLOR"};

// The temporary stream is closed at the end of its statement, before chmod. The explicit chmod is
// what makes scripts executable, and it also gives an existing file the wanted mode, which
// rewriting would leave as it was.
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

// One started mervolat.  Killed and reaped when the test leaves it running.
class Program {
public:
    // env entries "NAME=VALUE" are set, bare "NAME" ones unset; cwd empty: ours.
    Program(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errFile,
            const std::string& cwd = "") {
        // The parent returns at once with the child's pid. The child never leaves this
        // constructor: it ends in execv or _exit, so no test code runs twice.
        pid_ = fork();
        if (pid_ != 0) return;
        // putenv keeps the pointer instead of copying the text. The strings live in the child's
        // copy of env until execv hands the environment on.
        for (const std::string& e : env) {
            if (e.find('=') == std::string::npos) unsetenv(e.c_str());
            else putenv(const_cast<char*>(e.c_str()));
        }
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        // _exit skips the exit handlers and buffered output inherited from the test process. A
        // failed chdir shows up as "exit 126" and a failed execv as "exit 127", neither of which
        // ExitedZero accepts.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(MERVOLAT_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MERVOLAT_BINARY, argv.data());
        _exit(127);
    }
    // Two copies would each try to kill and reap the same child.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        // Once the child is reaped its pid may belong to another process, so a known status_ rules
        // out the kill.
        if (status_ || pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    pid_t pid() const { return pid_; }
    // Polls without blocking and reaps as a side effect. A child can be reaped only once, so the
    // result is kept in status_ and later calls answer from there.
    bool Running() {
        if (!status_) Reap(0);
        return !status_;
    }
    // The wait status once it has ended within timeoutMs; nothing if it has not.
    std::optional<int> WaitExit(int timeoutMs) {
        // The result of WaitFor can be ignored: status_ is filled by Running exactly when the
        // child has ended, and stays empty on a timeout.
        WaitFor([&] { return !Running(); }, timeoutMs);
        return status_;
    }
    std::optional<int> Close(int timeoutMs = kCloseMs) {
        kill(pid_, SIGTERM);
        return WaitExit(timeoutMs);
    }

private:
    void Reap(int options) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, which differs from pid_ and
        // leaves status_ empty.
        if (waitpid(pid_, &status, options | WNOHANG) == pid_) status_ = status;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;  // wait status once reaped
};

// Text for failure messages: a child killed by SIGKILL reads "signal 9", one that timed out reads
// "still running".
std::string Describe(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "signal " + std::to_string(WTERMSIG(*status));
    return "status " + std::to_string(*status);
}
// False for a timeout and for death by a signal, not just for a nonzero exit code.
bool ExitedZero(const std::optional<int>& status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

// The profile as SQLite sees it: whether its pages check out, and the keys
// stored for the program.
struct ProfileContents {
    bool opened = false;
    std::string integrity;       // what PRAGMA integrity_check answers
    std::set<std::string> keys;  // keys of application "MERVOLAT"
    int mervolatRows = 0;        // rows of "MERVOLAT", to catch a key stored twice
};

// Opening read-only keeps a missing profile from being created by the check itself. SQLite does
// not read the file's content on opening, so opened can be true for garbage; integrity being "ok"
// is what shows a sound database. When a query fails, its fields keep their empty defaults.
ProfileContents ReadProfile(const std::string& path) {
    ProfileContents contents;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle that has to be closed.
        sqlite3_close(db);
        return contents;
    }
    contents.opened = true;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        contents.integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // A failed prepare leaves st null, and finalizing null does nothing, so one call serves both
    // outcomes.
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key FROM profile WHERE app = 'MERVOLAT'", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The set swallows duplicates. If POSITION were stored twice, keys would look right
            // while mervolatRows came to 8.
            contents.keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            ++contents.mervolatRows;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return contents;
}

class ProgramFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char d[] = "/tmp/mervolat-faults-XXXXXX";
        ASSERT_NE(mkdtemp(d), nullptr);
        dir = d;
        profile = dir + "/user.ini";
        mark = dir + "/mark";
    }
    // Runs after the test body's locals are gone, so every Program has been killed or reaped by
    // now. The commands are not the test's own children and have to be ended by pid.
    void TearDown() override {
        for (pid_t pid : commands)
            if (pid > 0 && !Gone(pid)) kill(pid, SIGKILL);
        fs::remove_all(dir);
    }

    // A command processor that only leaves a mark named after the program
    // that started it: the program's window is up, its loop about to run.
    std::string MarkingProcessor() {
        std::string path = dir + "/markcmd";
        WriteFile(path, "#!/bin/sh\n: > \"$MARK.$PPID\"\n", 0755);
        return path;
    }
    // Pairs with MarkingProcessor: for program 1234 the file is the mark path plus ".1234". One
    // script can therefore serve many programs at once.
    bool Marked(pid_t program) { return fs::exists(mark + "." + std::to_string(program)); }

    // What the program needs to run headless on our profile; COMSPEC unset
    // lets it find the bundled processor beside itself.
    std::vector<std::string> Env(const std::string& comspec = "") {
        // The bare "COMSPEC" makes Program unset the variable, so a value in the tester's own
        // environment cannot leak in.
        return {"PM_HOST=headless", "USER_INI=" + profile, "MARK=" + mark,
                comspec.empty() ? std::string("COMSPEC") : "COMSPEC=" + comspec};
    }
    // Numbers start at 0 for each test and follow the order of calls. The twenty-window test
    // relies on this to find window i's output in stderr-i.
    std::string ErrFile() { return dir + "/stderr-" + std::to_string(errFiles++); }

    // The pid a command wrote to "$MARK.pid", once it has written it whole.
    pid_t CommandPid() {
        pid_t pid = 0;
        // The shell creates the file before echo fills it, so existence alone is too early: the
        // trailing newline marks a complete number. A timeout returns 0, which the caller has to
        // check.
        if (!WaitFor([&] { return ReadFile(mark + ".pid").find('\n') != std::string::npos; }, kStartMs)) return 0;
        pid = std::atoi(ReadFile(mark + ".pid").c_str());
        commands.push_back(pid);
        return pid;
    }

    std::string dir, profile, mark;
    std::vector<pid_t> commands;  // started commands, killed at the end whatever happened
    int errFiles = 0;
};

struct CommandCase {
    const char* name;
    std::string body;   // shell text run as the command; touches "$MARK.done" once it has done its part
    bool endsByItself;  // the command ends before the window is closed
    bool mayOutlive;    // nothing the window does at close can end it
};

TEST_F(ProgramFaults, TheWindowStaysWhateverTheCommandDoesAndClosesWithZero) {
    // Where a body ends in exec, the new program keeps the shell's pid, so the pid recorded from
    // $$ stays the one to watch. An ignored SIGHUP also survives exec. The cat and yes cases can
    // still end when their pipes close, through end of input or a failed write; sleep touches
    // neither pipe, so it alone may outlive the window.
    const CommandCase cases[] = {
        {"exits at once", ": > \"$MARK.done\"\n", true, false},
        {"writes every byte value, invalid UTF-8 and zero bytes",
         "i=0\n"
         "while [ $i -lt 256 ]; do printf \"\\\\$(printf %o $i)\"; i=$((i+1)); done\n"
         "printf '\\300\\200\\355\\240\\200\\364\\220\\200\\200\\377\\376\\0\\0\\342\\202'\n"
         ": > \"$MARK.done\"\n",
         true, false},
        {"writes 100 KB lines",
         "for i in 1 2 3 4 5; do head -c 102400 /dev/zero | tr '\\0' \"$i\"; echo; done\n"
         "head -c 102400 /dev/zero | tr '\\0' z\n"
         ": > \"$MARK.done\"\n",
         true, false},
        {"floods its output", ": > \"$MARK.done\"\nexec yes\n", false, false},
        {"closes its standard input and waits", "exec 0<&-\n: > \"$MARK.done\"\nexec sleep 1000\n", false, false},
        {"ignores SIGHUP and sleeps", "trap '' HUP\n: > \"$MARK.done\"\nexec sleep 1000\n", false, true},
        {"ignores SIGHUP and reads its input", "trap '' HUP\n: > \"$MARK.done\"\nexec cat >/dev/null\n", false, false},
        {"ignores SIGHUP and floods its output", "trap '' HUP\n: > \"$MARK.done\"\nexec yes\n", false, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the previous case would satisfy the waits below at once, with the pid of
        // a command already finished.
        fs::remove(mark + ".pid");
        fs::remove(mark + ".done");
        std::string script = dir + "/command.sh";
        // The pid line comes first, so it is on disk before the body can exec or touch the done
        // mark.
        WriteFile(script, "echo $$ > \"$MARK.pid\"\n" + c.body);
        Program program({"sh", script}, Env(), ErrFile());
        pid_t command = CommandPid();
        ASSERT_GT(command, 0) << "the command never ran";
        ASSERT_TRUE(WaitFor([&] { return fs::exists(mark + ".done"); }, kStartMs)) << "the command never got there";
        // Without this wait the Running check could pass merely because the command had not ended
        // yet.
        if (c.endsByItself) {
            ASSERT_TRUE(WaitFor([&] { return Gone(command); }, kStartMs));
        }
        EXPECT_TRUE(program.Running()) << "the window went with the command: " << Describe(program.WaitExit(0));
        std::optional<int> status = program.Close();
        EXPECT_TRUE(ExitedZero(status)) << Describe(status);
        if (!c.mayOutlive) {
            EXPECT_TRUE(WaitFor([&] { return Gone(command); }, kCloseMs)) << "the command outlived its window";
        }
        // Ends the surviving sleep now instead of letting it run on through the remaining cases.
        if (!Gone(command)) kill(command, SIGKILL);
    }
}

TEST_F(ProgramFaults, TwentyWindowsClosingAtOnceLeaveAValidProfileWithTheSevenEntries) {
    constexpr int kWindows = 20;
    std::string processor = MarkingProcessor();
    std::vector<std::unique_ptr<Program>> programs;
    for (int i = 0; i < kWindows; ++i)
        programs.push_back(
            std::make_unique<Program>(std::vector<std::string>{"echo", std::to_string(i)}, Env(processor), ErrFile()));
    // Every window must be up before the first signal goes out, so that the closes overlap. A
    // program that died early also ends its wait, and its status is reported further down.
    for (auto& p : programs) ASSERT_TRUE(WaitFor([&] { return Marked(p->pid()) || !p->Running(); }, kStartMs));
    for (auto& p : programs) kill(p->pid(), SIGTERM);
    for (int i = 0; i < kWindows; ++i) {
        // Uses the longer start limit, as twenty closing programs compete for one profile.
        std::optional<int> status = programs[std::size_t(i)]->WaitExit(kStartMs);
        EXPECT_TRUE(ExitedZero(status)) << "window " << i << ": " << Describe(status) << " "
                                        << ReadFile(dir + "/stderr-" + std::to_string(i));
    }
    ProfileContents contents = ReadProfile(profile);
    ASSERT_TRUE(contents.opened);
    EXPECT_EQ(contents.integrity, "ok");
    EXPECT_EQ(contents.keys, kSettingsKeys);
    EXPECT_EQ(contents.mervolatRows, 7);
    // A profile damaged in the rush and replaced by a fresh one would pass the checks above; the
    // file moved aside would give it away.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("user.ini.corrupt"), std::string::npos) << entry.path();
}

// The history's command texts: the list "COMMANDS" (texts ended by zero
// bytes) and the texts that have an entry "COMMAND TEXT".
struct HistoryContents {
    std::vector<std::string> listed;
    std::set<std::string> withEntry;
};

HistoryContents ReadHistory(const std::string& path) {
    HistoryContents contents;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return contents;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM profile WHERE app = 'MERVOLAT_HISTORY'", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string value(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                                    std::size_t(sqlite3_column_bytes(st, 1)));
            if (key == "COMMANDS") {
                std::istringstream list(value);
                for (std::string text; std::getline(list, text, '\0');) contents.listed.push_back(text);
            } else if (key.rfind("COMMAND ", 0) == 0) {
                contents.withEntry.insert(key.substr(8));
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return contents;
}

TEST_F(ProgramFaults, FiftyWindowsOnFiftyCommandsClosingAtOnceKeepEveryCommandInTheHistorysList) {
    constexpr int kWindows = 50;
    std::string processor = MarkingProcessor();
    std::vector<std::unique_ptr<Program>> programs;
    std::set<std::string> texts;
    for (int i = 0; i < kWindows; ++i) {
        programs.push_back(std::make_unique<Program>(std::vector<std::string>{"echo", "command" + std::to_string(i)},
                                                     Env(processor), ErrFile()));
        texts.insert("echo command" + std::to_string(i));
    }
    for (auto& p : programs) ASSERT_TRUE(WaitFor([&] { return Marked(p->pid()) || !p->Running(); }, kStartMs));
    for (auto& p : programs) kill(p->pid(), SIGTERM);
    for (int i = 0; i < kWindows; ++i) {
        std::optional<int> status = programs[std::size_t(i)]->WaitExit(kStartMs);
        EXPECT_TRUE(ExitedZero(status)) << "window " << i << ": " << Describe(status);
    }
    HistoryContents history = ReadHistory(profile);
    EXPECT_EQ(std::set<std::string>(history.listed.begin(), history.listed.end()), texts);
    EXPECT_EQ(history.listed.size(), texts.size()) << "a command listed twice";
    EXPECT_EQ(history.withEntry, texts) << "an entry the list does not name, or a listed one without entry";
}

TEST_F(ProgramFaults, ACorruptProfileIsMovedAsideAndAFreshOneHoldsTheSettings) {
    std::string garbage;
    for (int i = 0; i < 200; ++i) garbage += "this is no database, line " + std::to_string(i) + "\n";
    WriteFile(profile, garbage, 0600);
    Program program({"echo", "hi"}, Env(MarkingProcessor()), ErrFile());
    ASSERT_TRUE(WaitFor([&] { return Marked(program.pid()) || !program.Running(); }, kStartMs));
    std::optional<int> status = program.Close();
    EXPECT_TRUE(ExitedZero(status)) << Describe(status);
    std::vector<fs::path> aside;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("user.ini.corrupt-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u) << "the damaged file kept under a name of its own";
    EXPECT_EQ(ReadFile(aside[0].string()), garbage);
    ProfileContents contents = ReadProfile(profile);
    ASSERT_TRUE(contents.opened);
    EXPECT_EQ(contents.integrity, "ok");
    EXPECT_EQ(contents.keys, kSettingsKeys);
}

TEST_F(ProgramFaults, AProfileLockedByAnotherProgramDelaysTheCloseLittleAndTheUserIsTold) {
    std::string processor = MarkingProcessor();
    {
        // A complete first run leaves a valid profile with its entries, so the later window meets
        // a lock and not a missing file.
        Program first({"echo", "first"}, Env(processor), ErrFile());
        ASSERT_TRUE(WaitFor([&] { return Marked(first.pid()) || !first.Running(); }, kStartMs));
        ASSERT_TRUE(ExitedZero(first.Close()));
    }
    // Another program holds the profile's lock for as long as the window lives.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(profile.c_str(), &db), SQLITE_OK);
    // The lock is held until the ROLLBACK below, after Close has returned. The program therefore
    // cannot succeed by waiting it out and has to give up within kCloseMs.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string err = ErrFile();
    Program program({"echo", "locked"}, Env(processor), err);
    ASSERT_TRUE(WaitFor([&] { return Marked(program.pid()) || !program.Running(); }, kStartMs));
    std::optional<int> status = program.Close();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_TRUE(ExitedZero(status)) << Describe(status);
    // Compares the whole of standard error, so any further message fails the test too.
    EXPECT_EQ(ReadFile(err), "mervolat: the settings were not saved: the user profile could not be written\n");
}

// The planted values also strain the arithmetic: x + cx is 2147483647 + 2000000000 = 4147483647,
// far beyond what 32 signed bits hold. A first run creates the row, which is then overwritten
// directly through SQLite.
TEST_F(ProgramFaults, AStoredPlaceNoScreenCouldHoldStillOpensAndClosesWithZero) {
    std::string processor = MarkingProcessor();
    {
        Program first({"echo", "first"}, Env(processor), ErrFile());
        ASSERT_TRUE(WaitFor([&] { return Marked(first.pid()) || !first.Running(); }, kStartMs));
        ASSERT_TRUE(ExitedZero(first.Close()));
    }
    // The place as SaveSettings stores it: fl, cy, cx, y, x, then four words.
    const int32_t place[9] = {0, 2000000000, 2000000000, INT32_MIN, INT32_MAX, 0, 0, 0, 0};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(profile.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE profile SET value = ? WHERE app = 'MERVOLAT' AND key = 'POSITION'", -1,
                                 &st, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC means SQLite does not copy the blob, so place has to stay alive until the
    // statement is finalized.
    sqlite3_bind_blob(st, 1, place, sizeof place, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // An UPDATE that matches no row still ends in SQLITE_DONE. Only the count proves that the bad
    // place was really stored.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    Program program({"echo", "again"}, Env(processor), ErrFile());
    ASSERT_TRUE(WaitFor([&] { return Marked(program.pid()) || !program.Running(); }, kStartMs));
    std::optional<int> status = program.Close();
    EXPECT_TRUE(ExitedZero(status)) << Describe(status);
}

TEST_F(ProgramFaults, AHundredKilobyteCommandLineReachesTheProcessorWhole) {
    std::string processor = dir + "/argscmd";
    // The script saves its single argument without a trailing newline, then signals its parent.
    // The file is complete before the program is told to close, so the test just waits for the
    // exit and does not call Close.
    WriteFile(processor, "#!/bin/sh\nprintf '%s' \"$1\" > \"$MARK.args\"\nkill -TERM $PPID\n", 0755);
    std::vector<std::string> manyWords;
    std::string joined;
    // Digits and padding give 96890 bytes, and 1999 spaces bring joined to 98889. The number at
    // the front of each word makes a lost or swapped word visible.
    for (int i = 0; i < 2000; ++i) {
        std::string word = std::to_string(i) + std::string(45, 'w');
        manyWords.push_back(word);
        joined += (i ? " " : "") + word;
    }
    std::string oneWord(100 * 1024, 'x');
    // Puts a changing letter at every thousandth byte: 'a' at 0, 'b' at 1000, 'a' again at 26000.
    // In a run of nothing but x, a displaced piece would go unnoticed.
    for (std::size_t i = 0; i < oneWord.size(); i += 1000) oneWord[i] = char('a' + i / 1000 % 26);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string command;
    };
    std::vector<std::string> echoMany{"echo"};
    echoMany.insert(echoMany.end(), manyWords.begin(), manyWords.end());
    const Case cases[] = {
        {"one argument of 100 KB", {"echo", oneWord}, "/c start echo " + oneWord},
        {"2000 arguments, 100 KB together", echoMany, "/c start echo " + joined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(mark + ".args");
        Program program(c.args, Env(processor), ErrFile());
        std::optional<int> status = program.WaitExit(kStartMs);
        EXPECT_TRUE(ExitedZero(status)) << Describe(status);
        std::string got = ReadFile(mark + ".args");
        EXPECT_EQ(got.size(), c.command.size());
        // A plain comparison keeps 100 KB strings out of the failure message, which gives the
        // offset instead. The four-iterator mismatch stops at the end of the shorter string, so
        // truncated output is handled as well.
        EXPECT_TRUE(got == c.command)
            << "first difference at "
            << std::mismatch(got.begin(), got.end(), c.command.begin(), c.command.end()).first - got.begin();
    }
}

TEST_F(ProgramFaults, WithoutAUsableCommandProcessorTheWindowStillOpensAndClosesWithZero) {
    // Nothing to find: COMSPEC names a missing file, PATH and the current
    // directory hold no cmd.exe; or a cmd.exe is there but cannot be run.
    fs::create_directories(dir + "/bin");
    fs::create_directories(dir + "/cwd");
    struct Case {
        const char* name;
        bool unrunnableProcessorInCwd;
    };
    const Case cases[] = {{"none found", false}, {"cmd.exe in the current directory without execute bits", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile's appearance is the start signal in this test, as no processor can leave a
        // mark. One left from the previous case would trigger it too soon.
        fs::remove(profile);
        fs::remove(dir + "/cwd/cmd.exe");
        // Mode 0644 lacks the execute bits. Should the script be run all the same, it leaves
        // "$MARK.ran", which is checked after the close.
        if (c.unrunnableProcessorInCwd) WriteFile(dir + "/cwd/cmd.exe", "#!/bin/sh\n: > \"$MARK.ran\"\n", 0644);
        std::vector<std::string> env = Env(dir + "/missing/cmd.exe");
        env.push_back("PATH=" + dir + "/bin");
        Program program({"echo", "hi"}, env, ErrFile(), dir + "/cwd");
        // The profile is made while the window loads its settings, after the
        // close signals are caught.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(profile) || !program.Running(); }, kStartMs));
        std::optional<int> status = program.Close();
        EXPECT_TRUE(ExitedZero(status)) << Describe(status);
        EXPECT_FALSE(fs::exists(mark + ".ran"));
        EXPECT_EQ(ReadProfile(profile).keys, kSettingsKeys) << "the window closed as it does with a command";
    }
}

// However the window ends, nothing it started runs on: a signal that would
// end it silently closes it as SIGTERM does (the settings saved, the command
// hung up), SIGKILL, which no program can act on, still ends the command,
// and what the command or its processor left behind is hung up with it.
TEST_F(ProgramFaults, HoweverTheWindowEndsNothingItStartedRunsOn) {
    // The process that must not outlive the window writes its pid to "$MARK.pid".
    const std::string sleeper = "sh -c 'echo $$ > \"$MARK.pid\"; exec sleep 1000'";
    struct Case {
        const char* name;
        int signalNumber;       // sent to the window
        std::string command;    // the shell text the window runs
        std::string processor;  // a command processor's script; empty: the bundled one
        bool closes;            // the window closes (exit 0, settings saved); else it dies of the signal
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGUSR1", SIGUSR1, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGUSR2", SIGUSR2, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGQUIT", SIGQUIT, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGALRM", SIGALRM, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGVTALRM", SIGVTALRM, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGXCPU", SIGXCPU, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGPIPE", SIGPIPE, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGRTMIN", SIGRTMIN, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGRTMAX", SIGRTMAX, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", true},
        {"SIGKILL", SIGKILL, "echo $$ > \"$MARK.pid\"; exec sleep 1000", "", false},
        {"SIGKILL, the command in a pipeline", SIGKILL, "echo $$ > \"$MARK.pid\"; sleep 1000 | cat", "", false},
        {"an orphan in a session of its own, the command ended", SIGTERM, "setsid " + sleeper + " & exit 0", "", true},
        {"a processor that has not yet told what it started", SIGTERM, "",
         "#!/bin/sh\nsetsid " + sleeper + " </dev/null &\nexec sleep 1000\n", true},
        {"a processor that waits for its command", SIGTERM, "", "#!/bin/sh\n" + sleeper + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(mark + ".pid");
        fs::remove(profile);
        std::string processor;
        if (!c.processor.empty()) WriteFile(processor = dir + "/processor", c.processor, 0755);
        Program program({c.command.empty() ? "anything" : c.command}, Env(processor), ErrFile());
        const pid_t command = CommandPid();
        ASSERT_GT(command, 0) << "the command never ran";
        // Past its start-up: the window's profile is there, its signals caught.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(profile) || !program.Running(); }, kStartMs));
        kill(program.pid(), c.signalNumber);
        std::optional<int> status = program.WaitExit(kCloseMs);
        if (c.closes) {
            EXPECT_TRUE(ExitedZero(status)) << Describe(status);
            EXPECT_EQ(ReadProfile(profile).keys, kSettingsKeys) << "the settings were not saved";
        } else {
            EXPECT_TRUE(status && WIFSIGNALED(*status)) << Describe(status);
        }
        EXPECT_TRUE(WaitFor([&] { return Gone(command); }, kCloseMs)) << "the command outlived its window";
        if (!Gone(command)) kill(command, SIGKILL);
    }
}

}  // namespace
