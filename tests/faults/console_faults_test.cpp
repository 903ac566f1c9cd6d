// The console window's own procedures on the headless host, fed what a
// misbehaving command gives them: any byte at all, lines far longer than
// the pane, a standard input closed under the input line, and no command
// processor to run the command with.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/gpi/gpi.h"
#include "tests/program/console_fixture.h"

namespace {

namespace fs = std::filesystem;

using test::Console;
using test::PaneText;
using test::PumpPending;
using test::PumpUntil;

constexpr std::size_t kLimit = 16484;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutZeroBytes(const std::string& bytes) {
    std::string kept;
    for (char c : bytes)
        if (c) kept += c;
    return kept;
}

class ConsoleFaults : public Console {
protected:
    // Each test's SetUp sets USER_INI; the font warm-up that WinInitialize
    // starts reads the environment, so it must be over by then.
    static void SetUpTestSuite() {
        Console::SetUpTestSuite();
        gpi::FinishPrewarming();
    }
    void TearDown() override {
        CloseConsole();
        RestoreInputPipe();
        fs::remove_all(fs::path(profilePath).parent_path());
    }

    std::string Text() { return PaneText(hwndOutput); }
    std::string FieldText() {
        char buf[1024];
        WinQueryWindowText(hwndInput, sizeof buf, buf);
        return buf;
    }
    void Enter() {
        Key(VK_NEWLINE, 0x0D, false);
        Key(VK_NEWLINE, 0x0D, true);
    }

    // Gives the next window an input pipe of its own, whose reading end the
    // test can close as the command would.
    void UseOwnInputPipe() {
        savedInRead = hfInRead;
        savedInWrite = hfInWrite;
        ASSERT_EQ(DosCreatePipe(&hfInRead, &hfInWrite, 16384), NO_ERROR);
        ownInputPipe = true;
    }
    void RestoreInputPipe() {
        if (!ownInputPipe) return;
        if (hfInRead) DosClose(hfInRead);
        DosClose(hfInWrite);
        hfInRead = savedInRead;
        hfInWrite = savedInWrite;
        ownInputPipe = false;
    }

    // Writes in a thread of its own, since a pane that stopped reading would
    // block the writer; the bytes are shared so a writer left blocked after
    // a failure still has them.
    struct Writer {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread;
    };
    Writer StartWriter(std::string bytes) {
        Writer w;
        w.bytes = std::make_shared<const std::string>(std::move(bytes));
        w.thread = std::thread([bytes = w.bytes, done = w.done, fd = hfOutWrite] {
            ULONG cb;
            DosWrite(fd, bytes->data(), ULONG(bytes->size()), &cb);
            *done = true;
        });
        return w;
    }
    // Pumps until the writer has finished; one that never does is left behind.
    bool FinishWriter(Writer& w) {
        bool finished = PumpUntil([&] { return w.done->load(); }, 30000);
        if (finished) w.thread.join();
        else w.thread.detach();
        return finished;
    }

    bool ownInputPipe = false;
    HFILE savedInRead = 0, savedInWrite = 0;  // the fixture's input pipe while ours is in use
};

TEST_F(ConsoleFaults, EveryByteButTheZeroBytesAndTheActingControlsReachesThePaneInOrder) {
    Open();
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\a' && b != '\b' && b != '\r' && b != 0x1B) all += char(b);  // bell, backspace, CR, escape act
    // Overlong, surrogate, past U+10FFFF, bytes no UTF-8 has, stray
    // continuation bytes, a sequence cut short; zero bytes among them.
    static const char kInvalid[] = "\xC0\x80|\xED\xA0\x80|\xF4\x90\x80\x80|\xFE\xFF|\x80\x80\x80|\xE2\x82|\0\0x\0";
    all += std::string(kInvalid, sizeof kInvalid - 1);
    WriteOutput(all);
    ASSERT_TRUE(PumpUntil([&] { return Text() == WithoutZeroBytes(all); })) << Text().size() << " bytes in the pane";
    // A sequence split between two reads joins up in the pane.
    WriteOutput("\xE2\x82");
    ASSERT_TRUE(PumpUntil([&] { return EndsWith(Text(), "\xE2\x82"); }));
    PumpPending();
    WriteOutput("\xAC\n");
    all += "\xE2\x82\xAC\n";
    ASSERT_TRUE(PumpUntil([&] { return Text() == WithoutZeroBytes(all); }));
    PumpPending();  // and it all gets drawn
}

TEST_F(ConsoleFaults, HundredKilobyteLinesLeaveTheLastBytesWrittenWithinTheLimit) {
    Open();
    std::string all;
    for (int line = 0; line < 4; ++line) {
        std::string text(100 * 1024, ' ');
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 7 + std::size_t(line)) % 26);
        all += text;
        if (line < 3) all += '\n';  // the last one is still being written
    }
    Writer writer = StartWriter(all);
    std::string end = all.substr(all.size() - 200);
    EXPECT_TRUE(PumpUntil([&] { return EndsWith(Text(), end); }, 30000));
    ASSERT_TRUE(FinishWriter(writer));
    std::string text = Text();
    EXPECT_LE(text.size(), kLimit);
    EXPECT_GE(text.size(), kLimit - 100) << "more went than had to";
    EXPECT_EQ(all.compare(all.size() - text.size(), text.size(), text), 0) << "the pane is not the tail written";
}

// Lines typed once nothing reads the input pipe are refused as after End of
// input: the field keeps the line, the pane says why; the window neither
// blocks nor ends.
TEST_F(ConsoleFaults, AfterTheCommandClosesItsInputTypedLinesAreRefusedAndTheWindowGoesOn) {
    struct Case {
        const char* name;
        int linesWaiting;  // typed before the close, more than the pipe holds when not 0
    };
    const Case cases[] = {{"nothing waiting", 0}, {"lines waiting in a full pipe", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseOwnInputPipe();
        Open();
        for (int i = 0; i < c.linesWaiting; ++i) {
            Type("waiting " + std::to_string(i) + " " + std::string(50, 'w'));
            Enter();
            PumpPending();
        }
        ASSERT_EQ(DosClose(hfInRead), NO_ERROR);
        hfInRead = 0;
        for (int i = 0; i < 3; ++i) {
            WinSetWindowText(hwndInput, "");
            Type("after " + std::to_string(i));
            Enter();
            PumpPending();
            EXPECT_EQ(FieldText(), "after " + std::to_string(i)) << "the line went nowhere";
        }
        EXPECT_TRUE(EndsWith(Text(), "[not sent: the command has closed its input]\n")) << Text();
        // The retry timer meets the broken pipe too; the window goes on serving.
        WriteOutput("still here\n");
        EXPECT_TRUE(PumpUntil([&] { return EndsWith(Text(), "still here\n"); }));
        CloseConsole();
        RestoreInputPipe();
    }
}

TEST_F(ConsoleFaults, WithoutAUsableCommandProcessorTheReasonReachesThePane) {
    fs::path dir = fs::path(profilePath).parent_path();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "cwd");
    struct Case {
        const char* name;
        bool unrunnableProcessorInCwd;
        std::string line;  // what the pane must show
    };
    const Case cases[] = {
        {"none found", false, "system: no command processor found (COMSPEC, cmd.exe in the current directory, PATH)\n"},
        {"cmd.exe in the current directory without execute bits", true,
         "system: cannot start ./cmd.exe: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        fs::remove(dir / "cwd" / "cmd.exe");
        if (c.unrunnableProcessorInCwd) std::ofstream(dir / "cwd" / "cmd.exe") << "#!/bin/sh\n";
        // The program's own call, in a child whose standard error is the pane.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(int(hfOutWrite), 2);
            setenv("COMSPEC", (dir / "missing" / "cmd.exe").c_str(), 1);
            setenv("PATH", (dir / "bin").c_str(), 1);
            if (chdir((dir / "cwd").c_str()) != 0) _exit(2);
            _exit(system("start echo hi") == -1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "system() did not fail";
        EXPECT_TRUE(PumpUntil([&] { return Text() == c.line; })) << Text();
        CloseConsole();
    }
}

}  // namespace
