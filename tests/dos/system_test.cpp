// system(): which command processor it finds, what that processor receives,
// the default COMSPEC, and what commands started through it inherit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/api/crt.h"
#include "platform/crt/hangup.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none, so
// comparing sizes counts the lines written.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// copy_file makes no directories, so the parent comes first. The copy takes over the source's
// permissions, and with them the execute bit it needs to be run.
void copy_program(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Where each candidate processor sits.
enum class Comspec { unset, names_processor, names_directory, names_missing_file, names_unexecutable_file };

// A null expected means that system() must fail, and only then is message read. When a processor
// is expected, message is null.
struct LookupCase {
    const char* name;           // for the test's name
    Comspec comspec;            // what COMSPEC holds
    bool in_current_directory;  // cmd.exe in the working directory
    bool on_path;               // cmd.exe in the second PATH directory (the first has a directory cmd.exe)
    const char* expected;       // which one runs: "comspec", "current", "path", or none
    const char* message;        // text of the one line on stderr when none runs
};

class ProcessorLookup : public testing::TestWithParam<LookupCase> {};

// Builds one layout of candidate processors, calls system() in a child and compares the log the
// fake processor leaves. Environment, directory and signal changes are made inside the child, so
// the test process keeps its own.
TEST_P(ProcessorLookup, RunsTheFirstProcessorFoundWithSlashCAndTheCommand) {
    const LookupCase& lookup = GetParam();
    TemporaryDirectory top;
    const fs::path comspec_processor = top.path / "comspec" / "processor";
    const fs::path current = top.path / "current";
    const fs::path on_path = top.path / "path2" / "cmd.exe";
    const fs::path log = top.path / "log";
    fs::create_directories(current);
    fs::create_directories(top.path / "path1" / "cmd.exe");  // a directory is no processor
    fs::create_directories(top.path / "comspec");
    copy_program(FAKE_PROCESSOR_PATH, comspec_processor);
    if (lookup.in_current_directory) copy_program(FAKE_PROCESSOR_PATH, current / "cmd.exe");
    if (lookup.on_path) copy_program(FAKE_PROCESSOR_PATH, on_path);
    // The file exists but has no execute bit, so starting it fails with "Permission denied",
    // unlike the missing file, which is passed over in the search.
    const fs::path unexecutable = top.path / "comspec" / "plain-file";
    write_file(unexecutable, "not a program\n");
    fs::permissions(unexecutable, fs::perms::owner_read | fs::perms::owner_write);

    // Stays empty only for Comspec::unset, and the child takes empty to mean that COMSPEC must be
    // removed. The other four cases put a path here.
    std::string comspec;
    switch (lookup.comspec) {
    case Comspec::unset: break;
    case Comspec::names_processor: comspec = comspec_processor.string(); break;
    case Comspec::names_directory: comspec = (top.path / "comspec").string(); break;
    case Comspec::names_missing_file: comspec = (top.path / "comspec" / "missing").string(); break;
    case Comspec::names_unexecutable_file: comspec = unexecutable.string(); break;
    }
    // path1 holds a directory named cmd.exe, so a search that stops at the first matching name
    // would never reach the file in path2.
    const std::string path = (top.path / "path1").string() + ":" + (top.path / "path2").string();
    // Quotes, a double space and a redirection are in here because splitting, requoting or running
    // the text on the way would change them. The log must show it whole, as one argument after /c.
    const std::string command = "echo \"quoted  text\" > out";

    const ForkedResult result = call_in_child([&] {
        if (comspec.empty()) unsetenv("COMSPEC");
        else setenv("COMSPEC", comspec.c_str(), 1);
        // PATH is replaced rather than extended, so a cmd.exe installed on the machine cannot be
        // found and change the outcome.
        setenv("PATH", path.c_str(), 1);
        setenv("FAKE_PROCESSOR_LOG", log.c_str(), 1);
        setenv("FAKE_PROCESSOR_STATUS", "7", 1);
        // 1000 is neither the 7 nor the -1 checked below, so a failed chdir fails the test instead
        // of passing for a result.
        if (chdir(current.c_str()) != 0) return 1000;
        // What a program may have done, which the processor must not inherit.
        signal(SIGPIPE, SIG_IGN);
        // An ignored signal and a blocked one both survive exec, by separate mechanisms: SIGPIPE
        // tests the disposition and SIGINT the mask. The log's "signals default" line requires
        // both to be undone.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        return system(command.c_str());
    });

    // The fake processor creates the log, so its absence shows that nothing was run, which the
    // return value of -1 alone would not.
    if (lookup.expected == nullptr) {
        EXPECT_EQ(result.value, -1);
        ASSERT_EQ(lines_of(result.error_output).size(), 1u) << result.error_output;
        EXPECT_NE(result.error_output.find(lookup.message), std::string::npos) << result.error_output;
        EXPECT_FALSE(fs::exists(log));
        return;
    }
    // The exit status comes back plain. A POSIX system() would return the wait status, in which
    // exit code 7 reads as 1792.
    EXPECT_EQ(result.value, 7);
    EXPECT_EQ(result.error_output, "");
    const std::string expected = lookup.expected;
    // Maps the case's word to the file that must have run. It is made canonical below because the
    // log holds a resolved path, while the temporary directory may be reached through a symbolic
    // link.
    const fs::path runner = expected == "comspec"   ? comspec_processor
                            : expected == "current" ? current / "cmd.exe"
                                                    : on_path;
    // A processor from COMSPEC gets that text as its argv[0]. One found by searching gets the bare
    // name cmd.exe, even when it came from a PATH directory.
    const std::string argv0 = expected == "comspec" ? comspec : "cmd.exe";
    const std::vector<std::string> expected_log{"exe " + fs::canonical(runner).string(), "argv " + argv0,
                                                "argv /c " + command, "report open", "signals default"};
    EXPECT_EQ(lines_of(read_file(log)), expected_log);
}

// Where several candidates are present, the case proves the order: with COMSPEC naming a directory
// and cmd.exe in both other places, the current directory must win over PATH.
INSTANTIATE_TEST_SUITE_P(
    LookupOrder, ProcessorLookup,
    testing::Values(LookupCase{"ComspecFirst", Comspec::names_processor, true, true, "comspec", nullptr},
                    LookupCase{"ComspecDirectoryThenCurrentDirectory", Comspec::names_directory, true, true, "current",
                               nullptr},
                    LookupCase{"ComspecMissingThenPath", Comspec::names_missing_file, false, true, "path", nullptr},
                    LookupCase{"UnsetThenPathPastADirectory", Comspec::unset, false, true, "path", nullptr},
                    LookupCase{"NoneFound", Comspec::unset, false, false, nullptr,
                               "system: no command processor found (COMSPEC, cmd.exe in the current directory, PATH)"},
                    LookupCase{"ComspecCannotStart", Comspec::names_unexecutable_file, false, false, nullptr,
                               "plain-file: Permission denied"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(SystemWithoutCommand, TellsWhetherAProcessorIsThere) {
    TemporaryDirectory top;
    // Working directory and PATH are both the temporary directory, where this test puts no
    // cmd.exe, so the answer depends on COMSPEC alone.
    const auto with_comspec = [&](const std::string& comspec) {
        return call_in_child([&] {
                   setenv("COMSPEC", comspec.c_str(), 1);
                   setenv("PATH", top.path.c_str(), 1);
                   if (chdir(top.path.c_str()) != 0) return 1000;
                   return system(nullptr);
               })
            .value;
    };
    EXPECT_NE(with_comspec(FAKE_PROCESSOR_PATH), 0);
    // COMSPEC being set is not enough: the file it names must exist for system(nullptr) to report
    // a processor.
    EXPECT_EQ(with_comspec((top.path / "missing").string()), 0);
}

// The platform's start-up default, seen by a program copied into a layout.
struct DefaultCase {
    const char* name;                     // for the test's name
    std::vector<const char*> processors;  // files called cmdproc, relative to the top
    const char* comspec_before;           // COMSPEC the program starts with, or none
    // Joined to the top directory only when comspec_before is null; a value set beforehand is
    // compared as it stands.
    const char* expected;                 // COMSPEC it sees, relative to the top; "(unset)"
};

class DefaultComspec : public testing::TestWithParam<DefaultCase> {};

// The probe is copied to bin/program so that the layout's files lie around it. It prints the
// COMSPEC it sees, and that line is compared with the expected path.
TEST_P(DefaultComspec, PointsAtTheBundledProcessorOnlyWhenUnset) {
    const DefaultCase& layout = GetParam();
    TemporaryDirectory top;
    const fs::path program = top.path / "bin" / "program";
    copy_program(COMSPEC_PROBE_PATH, program);
    for (const char* processor : layout.processors) {
        fs::create_directories((top.path / processor).parent_path());
        // An empty file will do, since only its path is reported and the test never runs it.
        write_file(top.path / processor, "");
    }
    Child probe({program.string()},
                {.environment = {{"COMSPEC", layout.comspec_before ? std::optional<std::string>(layout.comspec_before)
                                                                   : std::nullopt}},
                 .pipe_output = true});
    // Reading to the end comes before waiting: a child blocked on a full pipe would never exit.
    const std::string seen = read_to_end(probe.output);
    ASSERT_TRUE(probe.wait_for_exit());
    const std::string expected = std::string(layout.expected) == "(unset)" || layout.comspec_before
                                     ? std::string(layout.expected)
                                     : (top.path / layout.expected).string();
    EXPECT_EQ(seen, expected + "\n");
}

// The first case has both files, to show which place wins. The last has a bundled processor too,
// to show that it does not displace a value already set.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DefaultComspec,
    testing::Values(
        DefaultCase{"BesideTheProgramFirst", {"bin/cmdproc", "libexec/program/cmdproc"}, nullptr, "bin/cmdproc"},
        DefaultCase{"InLibexec", {"libexec/program/cmdproc"}, nullptr, "libexec/program/cmdproc"},
        DefaultCase{"NoneThere", {}, nullptr, "(unset)"},
        DefaultCase{"AlreadySet", {"bin/cmdproc"}, "/elsewhere/processor", "/elsewhere/processor"}),
    [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// Commands started through system("start ...") with the bundled processor.
// Each writes its pid (its process group) first on a pipe of ours.
class StartedThroughSystem : public testing::Test {
protected:
    // system() is called in the test process itself here, so COMSPEC is changed for real and must
    // be put back in TearDown.
    void SetUp() override {
        if (const char* comspec = std::getenv("COMSPEC")) saved_comspec_ = comspec;
        setenv("COMSPEC", CMDPROC_PATH, 1);
        ASSERT_EQ(pipe(from_command_), 0);  // inheritable: the command writes to it
    }
    // Also runs after a failed ASSERT, so a long sleep is not left behind. command_ is -1 once
    // reaped and 0 if no pid could be read; neither may be signalled.
    void TearDown() override {
        if (command_ > 0) kill_group_and_reap(command_);
        close(from_command_[0]);
        if (from_command_[1] >= 0) close(from_command_[1]);
        if (saved_comspec_) setenv("COMSPEC", saved_comspec_->c_str(), 1);
        else unsetenv("COMSPEC");
    }

    // Runs "start TEXT" where $OUT in text is our pipe; returns what the
    // command wrote before ending or closing it; command_ is its pid.
    std::string start_and_read(std::string text) {
        // The shell needs the descriptor's number: if the write end is 5, "$OUT>&-" becomes
        // "5>&-", which closes it in the command.
        const std::string out = std::to_string(from_command_[1]);
        for (auto at = text.find("$OUT"); at != std::string::npos; at = text.find("$OUT")) text.replace(at, 4, out);
        // $$ is the shell's pid, and a text beginning with exec keeps that pid for the program it
        // starts, so the number read below belongs to the command itself.
        EXPECT_EQ(system(("start echo $$ >&" + out + "; " + text).c_str()), 0);
        // Our copy of the write end must go, or reading would never reach the end of the pipe. It
        // can go only now, as the command had to inherit it.
        close(from_command_[1]);
        from_command_[1] = -1;
        std::string written;
        EXPECT_TRUE(read_until_contains(from_command_[0], written, "\n"));
        command_ = std::atoi(written.c_str());
        // The read may have brought more than the pid line, and those bytes cannot be read again:
        // "1234\nabc" leaves "abc" for the caller.
        written.erase(0, written.find('\n') + 1);
        return written;
    }

    // Reaps the command; its wait status, none when it runs on.
    std::optional<int> command_ending() {
        // command_ is forgotten only once reaped. If the command runs on, the pid stays for
        // TearDown to kill.
        auto status = wait_for_exit(command_);
        if (status) command_ = -1;
        return status;
    }

    int from_command_[2] = {-1, -1};
    pid_t command_ = -1;  // the started command, not yet reaped
    std::optional<std::string> saved_comspec_;
};

TEST_F(StartedThroughSystem, IsHungUpWhenTheProgramHangsUpItsCommands) {
    start_and_read("exec sleep 1000 $OUT>&-");
    ASSERT_GT(command_, 1);
    crt::HangUpStartedCommands();
    const auto status = command_ending();
    ASSERT_TRUE(status) << "the command did not end on hang-up";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGHUP);
}

TEST_F(StartedThroughSystem, HasDefaultSignalsThoughTheProgramIgnoredAndBlockedThem) {
    struct sigaction ignore {
    }, saved_pipe{}, saved_hangup{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe);
    sigaction(SIGHUP, &ignore, &saved_hangup);
    sigset_t blocked, saved_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask);

    // exec turns the command into grep, so /proc/self/status shows the signal state the command
    // itself was given.
    std::string status_lines = start_and_read("exec grep -E '^Sig(Blk|Ign)' /proc/self/status >&$OUT");
    // The predicate is never true, so this reads until the command closes the pipe, adding to what
    // start_and_read already returned.
    read_until(from_command_[0], status_lines, [](const std::string&) { return false; });  // to the end

    // Restored before the first ASSERT, which could otherwise leave the test process with these
    // signals ignored and blocked.
    pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    sigaction(SIGPIPE, &saved_pipe, nullptr);
    sigaction(SIGHUP, &saved_hangup, nullptr);

    const auto ended = command_ending();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
    const auto lines = lines_of(status_lines);
    ASSERT_EQ(lines.size(), 2u) << status_lines;
    // Signal n is bit n-1 in these masks: SIGHUP (1) is 0x1 and SIGPIPE (13) is 0x1000. Other bits
    // are not checked, as they may come from whatever started the tests.
    unsigned long long must_be_default = 0;
    for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT})
        must_be_default |= 1ULL << (signal_number - 1);
    for (const auto& line : lines) {
        const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        EXPECT_EQ(mask & must_be_default, 0u) << line;
    }
}

}  // namespace
