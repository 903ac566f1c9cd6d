// File-name completion with Tab in the input line, on the headless host
// with the platform's clock stopped: the look-up's time limit passes only
// when the test moves the clock on.
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/calls/calls.h"
#include "tests/program/console_fixture.h"

namespace {

namespace fs = std::filesystem;
using test::Console;
using test::PumpPending;
using test::PumpUntil;

// A look-up's directory search waits here while the test holds it.
std::mutex heldLock;
std::condition_variable heldChanged;
// While this is false the wait in HoldSearches ends at once, so the tests that never set it run
// their searches unhindered.
bool holdSearches = false;
int searchesStarted = 0;

// The search is counted before it waits, so a test can tell that one has begun while it is still
// held. Calls of other names pass through uncounted.
bool HoldSearches(const calls::Call& call) {
    if (call.name != "DosFindFirst") return false;
    std::unique_lock<std::mutex> hold(heldLock);
    ++searchesStarted;
    heldChanged.notify_all();
    // Waiting gives up heldLock, which lets the test read the count and lets Release take the lock
    // to end the wait.
    heldChanged.wait(hold, [] { return !holdSearches; });
    return false;
}

class Complete : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        char dirTemplate[] = "/tmp/mervolat-complete-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        // The names are picked for the cases below: gamma1 and gamma2 agree as far as "gamma", the
        // two files in alpha agree on nothing, and others hold a blank, a quote, a line break or a
        // byte that is no UTF-8.
        for (const char* name : {"beta.txt", "it's $x", "new\nline", "bad\xFF", ".hidden", "gamma1", "gamma2",
                                 "alpha/one.txt", "alpha/two.txt", "sub dir/inside"}) {
            // An ofstream makes no directories, so "alpha/one.txt" needs alpha first; for a plain
            // name the parent is dir itself, which exists already.
            fs::create_directories((fs::path(dir) / name).parent_path());
            std::ofstream(fs::path(dir) / name) << "x";
        }
        const char* home = std::getenv("HOME");
        // Copied before setenv, which may invalidate the pointer getenv gave.
        savedHome = home ? home : "";
        setenv("HOME", dir.c_str(), 1);
        Open();
        // The count is a global and still holds what the test before left in it.
        searchesStarted = 0;
        // Set only after Open, so a search made while the window loads is neither counted nor
        // held.
        calls::SetHook(HoldSearches);
    }
    void TearDown() override {
        // Must come first: a test that stopped at a failed assertion may leave a search waiting in
        // the hook, and the window should not be closed with it stuck there.
        Release();
        setenv("HOME", savedHome.c_str(), 1);
        Console::TearDown();
        calls::SetHook(nullptr);
        fs::remove_all(dir);
    }

public:
    std::string FieldText() {
        char buf[1024];
        WinQueryWindowText(hwndInput, sizeof buf, buf);
        return buf;
    }
    // The line with the cursor at '|' (at the end without one).
    void SetLine(const std::string& marked) {
        // "ls D/be| more" becomes "ls D/be more" with the caret at 7; the caret counts bytes.
        std::size_t caret = marked.find('|');
        std::string text = marked;
        if (caret == std::string::npos) caret = text.size();
        else text.erase(caret, 1);
        WinSetWindowText(hwndInput, text.c_str());
        WinSendMsg(hwndInput, EM_SETSEL, MPFROM2SHORT(caret, caret), MPVOID);
    }
    // The reverse of SetLine, so a test compares text and cursor in one string. With nothing
    // selected, the selection's start is the cursor.
    std::string Marked() {
        const std::string text = FieldText();
        const std::size_t caret = SHORT1FROMMP(WinSendMsg(hwndInput, EM_QUERYSEL, MPVOID, MPVOID));
        return text.substr(0, caret) + "|" + text.substr(caret);
    }
    void Tab() {
        Key(VK_TAB, 0x09, false);
        Key(VK_TAB, 0x09, true);
    }
    // Presses Tab and waits until its look-up has been answered: the line
    // changed, a beep, or the pane told something.
    void TabAndWait() {
        // Taken before the key goes in, since the wait looks for a difference from this state.
        const std::string before = Marked(), pane = test::PaneText(hwndOutput);
        const int beeps = host::headless::Beeps();
        Tab();
        ASSERT_TRUE(PumpUntil([&] {
            return Marked() != before || host::headless::Beeps() > beeps || test::PaneText(hwndOutput) != pane;
        })) << before;
        // The first sign of an answer may come before the rest of its messages are handled; these
        // are dispatched before the caller checks anything.
        PumpPending();
    }
    void Release() {
        std::lock_guard<std::mutex> hold(heldLock);
        holdSearches = false;
        heldChanged.notify_all();
    }

    // As a member it exists before SetUp opens the window and outlives TearDown.
    test::StoppedClock clock;
    std::string dir, savedHome;
};

struct CompleteCase {
    const char* name;
    std::string before;  // "D" stands for the test's directory
    std::string after;
    bool beeps;
};

// All cases share one window. SetLine replaces the whole line before each Tab, so two cases in a
// row that beep do not count as a second Tab, and the pane must still be empty at the end.
TEST_F(Complete, TabCompletesTheWordBeforeTheCursorAsAFileName) {
    const CompleteCase cases[] = {
        {"one match", "ls D/be", "ls D/beta.txt|", false},
        {"a directory gets its slash", "ls D/al", "ls D/alpha/|", false},
        {"several complete as far as they agree", "x D/ga", "x D/gamma|", false},
        {"several that agree no further beep", "cat D/alpha/", "cat D/alpha/|", true},
        {"blanks and shell characters escaped", "echo D/it", "echo D/it\\'s\\ \\$x|", false},
        {"a blank in a directory's name", "ls D/su", "ls D/sub\\ dir/|", false},
        {"an escaped word typed goes on", "ls D/sub\\ dir/i", "ls D/sub\\ dir/inside|", false},
        {"a line break is quoted, never sent", "rm D/new", "rm D/$'new\\nline'|", false},
        {"bytes that are no UTF-8 are quoted", "rm D/bad", "rm D/$'bad\\xFF'|", false},
        {"hidden names only when asked for", "ls D/.h", "ls D/.hidden|", false},
        {"no hidden name otherwise", "ls D/h", "ls D/h|", true},
        {"no match beeps", "ls D/zz", "ls D/zz|", true},
        {"the cursor in the line", "ls D/be| more", "ls D/beta.txt| more", false},
        {"a tilde is the home directory", "ls ~/be", "ls ~/beta.txt|", false},
        {"so is $HOME", "ls $HOME/al", "ls $HOME/alpha/|", false},
        {"a tilde alone gets its slash", "cd ~", "cd ~/|", false},
        {"after a semicolon a word begins", "echo x;D/bet", "echo x;D/beta.txt|", false},
        {"and after a redirection", "sort <D/al", "sort <D/alpha/|", false},
    };
    // Only a "D" with a slash after it is replaced: "x D/ga" keeps its first two characters, then
    // has the directory, then "/ga".
    const auto replaced = [&](std::string s) {
        // The search goes on after each directory put in: its random name may end in "D".
        for (std::size_t at = 0; (at = s.find("D/", at)) != std::string::npos; at += dir.size()) s.replace(at, 1, dir);
        return s;
    };
    for (const CompleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLine(replaced(c.before));
        const int beeps = host::headless::Beeps();
        TabAndWait();
        EXPECT_EQ(Marked(), replaced(c.after));
        EXPECT_EQ(host::headless::Beeps() > beeps, c.beeps);
    }
    EXPECT_EQ(test::PaneText(hwndOutput), "");
    EXPECT_EQ(ReadInput(), "") << "nothing is sent";
}

TEST_F(Complete, ASecondTabListsTheMatchesInThePane) {
    SetLine(dir + "/");
    TabAndWait();  // everything there: nothing in common
    EXPECT_EQ(test::PaneText(hwndOutput), "");
    TabAndWait();
    // Names come in byte order, directories with a slash, and .hidden is left out. The bad byte
    // and the line break each show as U+FFFD, so the list stays on one line.
    EXPECT_EQ(test::PaneText(hwndOutput),
              "[alpha/  bad\xEF\xBF\xBD  beta.txt  gamma1  gamma2  it's $x  new\xEF\xBF\xBDline  sub dir/]\n");
    EXPECT_EQ(FieldText(), dir + "/");
}

TEST_F(Complete, RelativeNamesAreLookedUpInTheWindowsDirectoryWhenNoCommandRuns) {
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    SetLine("vi al");
    TabAndWait();
    // Put back only once the look-up is answered, as the directory belongs to the whole process,
    // and before TearDown removes the one it was set to.
    fs::current_path(was);
    EXPECT_EQ(Marked(), "vi alpha/|");
}

TEST_F(Complete, ALookUpThatTakesLongerThanItsTimeGivesUpWithABeep) {
    holdSearches = true;
    SetLine(dir + "/be");
    const int beeps = host::headless::Beeps();
    Tab();
    // The clock may move only when the search is known to be under way and held; otherwise the
    // beep could not be put down to a slow search.
    ASSERT_TRUE(PumpUntil([] {
        std::lock_guard<std::mutex> hold(heldLock);
        return searchesStarted > 0;
    }));
    // 99 and then 1 more make 100, which pins the limit from both sides: silent at 99, a beep at
    // 100.
    host::headless::AdvanceClock(99);
    PumpPending();
    EXPECT_EQ(host::headless::Beeps(), beeps) << "not yet";
    host::headless::AdvanceClock(1);
    ASSERT_TRUE(PumpUntil([&] { return host::headless::Beeps() > beeps; }));
    // The answer that comes after is dropped; the next Tab asks afresh.
    Release();
    PumpPending();
    EXPECT_EQ(FieldText(), dir + "/be");
    TabAndWait();
    EXPECT_EQ(FieldText(), dir + "/beta.txt");
}

TEST_F(Complete, AHiddenLineIsNeitherCompletedNorKeptInTheKillBuffer) {
    ToggleHideInput();
    ASSERT_TRUE(InputHidden());
    Type("hunter2");
    PumpPending();
    Key(0, 'u', false, false, false, true);  // Ctrl+U: the secret goes, and is not kept
    Key(0, 'u', true, false, false, true);
    // In a line that shows, this would complete to beta.txt, so a count of no searches can only
    // come from the hiding.
    Type(dir + "/be");
    PumpPending();
    Tab();
    PumpPending();
    // Twice the 100 at which a look-up gives up, so one wrongly started would have had its time.
    host::headless::AdvanceClock(200);
    PumpPending();
    EXPECT_EQ(searchesStarted, 0) << "nothing was looked up";
    EXPECT_EQ(test::PaneText(hwndOutput), "");
    Key(VK_NEWLINE, 0x0D, false);
    Key(VK_NEWLINE, 0x0D, true);
    ASSERT_TRUE(PumpUntil([&] { return !InputHidden(); }));
    // Ctrl+Y would bring back whatever Ctrl+U had kept, so the field staying empty shows that the
    // secret was not stored.
    Key(0, 'y', false, false, false, true);  // Ctrl+Y in the line that shows again
    Key(0, 'y', true, false, false, true);
    PumpPending();
    EXPECT_EQ(FieldText(), "");
}

}  // namespace
