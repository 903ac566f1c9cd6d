// The output pane's own choices, as the user makes them: keeping more
// output (remembered per command), clearing it, and scrolling it from the
// input line.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/pm/controls/menu/menu_items.h"
#include "platform/pm/core/window.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PaneText;
using test::PumpPending;
using test::PumpUntil;

constexpr std::size_t kLimit = 16484;
constexpr std::size_t kMore = 4 * 1024 * 1024;

class Pane : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }

public:
    void Press(unsigned vk, unsigned character = 0, bool ctrl = false, bool shift = false) {
        Key(vk, character, false, shift, false, ctrl);
        Key(vk, character, true, shift, false, ctrl);
        PumpPending();
    }
    // Chooses the item of a control's context menu that has this label, from the keyboard.
    void Choose(HWND hwndControl, const std::string& label) {
        std::vector<pm::menu::Item> items = pm::menu::BuildItems(hwndControl, pm::ContextMenuOptions{});
        auto it = std::find_if(items.begin(), items.end(), [&](const pm::menu::Item& i) { return i.label == label; });
        ASSERT_NE(it, items.end()) << label;
        int fromLast = int(std::count_if(it + 1, items.end(), pm::menu::Selectable));
        WinSetFocus(HWND_DESKTOP, hwndControl);
        Press(VK_F10, 0, false, true);
        Press(VK_END);
        for (int i = 0; i < fromLast; ++i) Press(VK_UP);
        Press(VK_NEWLINE, 0x0D);
        PumpPending();
    }
    bool Checked(HWND hwndControl, const std::string& label) {
        for (const pm::menu::Item& i : pm::menu::BuildItems(hwndControl, pm::ContextMenuOptions{}))
            if (i.label == label) return i.checked;
        ADD_FAILURE() << label;
        return false;
    }
    // Hands the client one chunk exactly as the reader would.
    void Chunk(const std::string& bytes) {
        PCHAR p = static_cast<PCHAR>(malloc(bytes.size() + 1));
        memcpy(p, bytes.data(), bytes.size());
        p[bytes.size()] = 0;
        WinSendMsg(hwndClient, UM_OUTPUT, MPFROMP(p), MPVOID);
    }
    void Reopen(const char* title = "test") {
        PumpPending();
        WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
        CloseConsole();
        Open(title);
    }
    LONG FirstChar() { return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYFIRSTCHAR, MPVOID, MPVOID))); }
    // Bytes from the view's first character to the end: the same whenever the view is at the end.
    LONG ShownTail() {
        return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID))) - FirstChar();
    }
    LONG Limit() { return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYTEXTLIMIT, MPVOID, MPVOID))); }
};

// Numbered lines of 80 columns, as a build log has them.
std::string LogLines(int first, int last) {
    std::string s;
    char line[96];
    for (int i = first; i <= last; ++i) {
        std::snprintf(line, sizeof line, "%08d %070d\n", i, 0);
        s += line;
    }
    return s;
}

// The pane is a tail of all that was written, starts at a line's start and
// holds all it may.
void ExpectWholeLineTail(const std::string& text, const std::string& all, std::size_t limit) {
    ASSERT_LE(text.size(), limit);
    EXPECT_GT(text.size(), limit - 200) << "it keeps all whole lines that fit";
    ASSERT_EQ(all.compare(all.size() - text.size(), text.size(), text), 0) << "a tail of the output, in order";
    EXPECT_EQ(all[all.size() - text.size() - 1], '\n') << "whole lines only";
}

TEST_F(Pane, KeepMoreOutputKeepsFourMiBOfWholeLinesIsRememberedPerCommandAndTrimsWhenTurnedOff) {
    EXPECT_FALSE(Checked(hwndOutput, "Keep more output"));
    EXPECT_EQ(Limit(), LONG(kLimit));
    Choose(hwndOutput, "Keep more output");
    EXPECT_TRUE(Checked(hwndOutput, "Keep more output"));
    EXPECT_EQ(Limit(), LONG(kMore));

    std::string all;
    for (int i = 0; all.size() < kMore + kMore / 4; i += 200) {
        std::string chunk = LogLines(i, i + 199);
        Chunk(chunk);
        all += chunk;
    }
    ExpectWholeLineTail(PaneText(hwndOutput), all, kMore);

    // Remembered for this command text, and only for it.
    Reopen();
    EXPECT_TRUE(Checked(hwndOutput, "Keep more output"));
    EXPECT_EQ(Limit(), LONG(kMore));
    Reopen("another command");
    EXPECT_FALSE(Checked(hwndOutput, "Keep more output"));
    EXPECT_EQ(Limit(), LONG(kLimit));
    Reopen();

    all.clear();
    for (int i = 0; all.size() < kMore / 2; i += 200) {
        std::string chunk = LogLines(i, i + 199);
        Chunk(chunk);
        all += chunk;
    }
    ASSERT_TRUE(PaneText(hwndOutput) == all) << "all of it kept";
    Choose(hwndOutput, "Keep more output");
    EXPECT_FALSE(Checked(hwndOutput, "Keep more output"));
    EXPECT_EQ(Limit(), LONG(kLimit));
    ExpectWholeLineTail(PaneText(hwndOutput), all, kLimit);
    Reopen();
    EXPECT_FALSE(Checked(hwndOutput, "Keep more output"));
}

TEST_F(Pane, WrapLongLinesIsOffUntilChosenAndRememberedPerCommandWithKeepMore) {
    auto wraps = [&] { return LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYWRAP, MPVOID, MPVOID)) != FALSE; };
    EXPECT_FALSE(Checked(hwndOutput, "Wrap long lines"));
    EXPECT_FALSE(wraps()) << "one row a line unless chosen";
    Choose(hwndOutput, "Wrap long lines");
    EXPECT_TRUE(Checked(hwndOutput, "Wrap long lines"));
    EXPECT_TRUE(wraps());
    Choose(hwndOutput, "Keep more output");

    // Both remembered for this command text, each its own flag.
    Reopen();
    EXPECT_TRUE(wraps());
    EXPECT_TRUE(Checked(hwndOutput, "Wrap long lines"));
    EXPECT_EQ(Limit(), LONG(kMore));
    Reopen("another command");
    EXPECT_FALSE(wraps());
    EXPECT_FALSE(Checked(hwndOutput, "Wrap long lines"));
    Reopen();
    Choose(hwndOutput, "Wrap long lines");
    EXPECT_FALSE(wraps());
    Reopen();
    EXPECT_FALSE(wraps());
    EXPECT_FALSE(Checked(hwndOutput, "Wrap long lines"));
    EXPECT_EQ(Limit(), LONG(kMore)) << "keeping more is its own choice";
}

// Off, the pane shows output as a terminal does; on, the bytes as the
// command wrote them, control characters and all, for this command text
// from then on, past the command's end too.
TEST_F(Pane, ShowControlCharactersShowsTheBytesAsWrittenOnceChosenAndIsRememberedPerCommand) {
    const std::string written =
        "50%\r100%\nab\bc\n\x1b[31mred\x1b[0m\a\n\x1b]0;title\a"
        "after\n";
    const std::string interpreted = "100%\nac\nred\nafter\n";
    auto shows = [&](const std::string& chunk) {
        Choose(hwndOutput, "Clear output");
        Chunk(chunk);
        return PaneText(hwndOutput);
    };
    EXPECT_FALSE(Checked(hwndOutput, "Show control characters"));
    EXPECT_EQ(shows(written), interpreted);
    Choose(hwndOutput, "Show control characters");
    EXPECT_TRUE(Checked(hwndOutput, "Show control characters"));
    EXPECT_EQ(shows(written), written);
    // A sequence left open by the output before does not swallow what follows.
    Chunk("\x1b[3");
    EXPECT_EQ(shows("1mx\r\n"), "1mx\r\n");

    WinSendMsg(hwndClient, UM_COMMANDENDED, MPFROMLONG(4321), MPFROM2SHORT(TC_EXIT, 0));
    EXPECT_EQ(shows("y\rz\n"), "y\rz\n") << "after the command's end";
    Reopen();
    EXPECT_TRUE(Checked(hwndOutput, "Show control characters"));
    EXPECT_EQ(shows(written), written);
    Reopen("another command");
    EXPECT_FALSE(Checked(hwndOutput, "Show control characters"));
    EXPECT_EQ(shows(written), interpreted);
    Reopen();
    Choose(hwndOutput, "Show control characters");
    EXPECT_FALSE(Checked(hwndOutput, "Show control characters"));
    EXPECT_EQ(shows(written), interpreted);
    Reopen();
    EXPECT_FALSE(Checked(hwndOutput, "Show control characters"));
}

TEST_F(Pane, ClearOutputEmptiesThePaneAndLeavesTheInputLineAndTheCommand) {
    Chunk(LogLines(1, 50));
    Choose(hwndOutput, "Clear output");
    EXPECT_EQ(PaneText(hwndOutput), "");
    Chunk("after\n");
    EXPECT_EQ(PaneText(hwndOutput), "after\n");

    // Ctrl+L clears only while the input line is empty; typed text stays.
    WinSetFocus(HWND_DESKTOP, hwndInput);
    Type("ls");
    PumpPending();
    Press(0, 'l', true);
    EXPECT_EQ(PaneText(hwndOutput), "after\n");
    Press(VK_BACKSPACE);
    Press(VK_BACKSPACE);
    Press(0, 'l', true);
    EXPECT_EQ(PaneText(hwndOutput), "");
    Type("echo");
    Press(VK_NEWLINE, 0x0D);
    std::string got;
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadInput();
        return got == "echo\n";
    })) << got;
}

TEST_F(Pane, ShiftPageKeysInTheInputLineScrollThePaneAndItKeepsItsPlaceUntilShiftEndOrALineSent) {
    Chunk(LogLines(1, 200));
    Chunk(LogLines(201, 400));
    WinSetFocus(HWND_DESKTOP, hwndInput);
    PumpPending();
    const LONG atEnd = ShownTail();
    ASSERT_GT(FirstChar(), 0);

    struct Step {
        const char* name;
        unsigned vk;
        bool shift;
        const char* expect;  // "up": above where it was, "down": below, "top", "end"
    };
    const Step steps[] = {
        {"Shift+PageUp", VK_PAGEUP, true, "up"},
        {"Shift+PageUp again", VK_PAGEUP, true, "up"},
        {"Shift+PageDown", VK_PAGEDOWN, true, "down"},
        {"PageUp alone", VK_PAGEUP, false, "up"},
        {"PageDown alone", VK_PAGEDOWN, false, "down"},
        {"Shift+Home", VK_HOME, true, "top"},
        {"Shift+End", VK_END, true, "end"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        LONG before = FirstChar();
        Press(step.vk, 0, false, step.shift);
        LONG after = FirstChar();
        std::string expect = step.expect;
        if (expect == "up") {
            EXPECT_LT(after, before);
        } else if (expect == "down") {
            EXPECT_GT(after, before);
        } else if (expect == "top") {
            EXPECT_EQ(after, 0);
        } else {
            EXPECT_EQ(ShownTail(), atEnd);
        }
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput) << "the focus stays in the input line";
    }

    // Shift+Home and Shift+End scroll instead of selecting in the field.
    Type("abc");
    PumpPending();
    Press(VK_HOME, 0, false, true);
    MRESULT sel = WinSendMsg(hwndInput, EM_QUERYSEL, MPVOID, MPVOID);
    EXPECT_EQ(SHORT1FROMMR(sel), SHORT2FROMMP(sel)) << "nothing selected in the field";
    EXPECT_EQ(FirstChar(), 0);

    // Scrolled up, the pane keeps its place while output arrives...
    Chunk(LogLines(401, 420));
    EXPECT_EQ(FirstChar(), 0);
    // ...and a line sent brings it back to the end, which follows output again.
    Press(VK_NEWLINE, 0x0D);
    EXPECT_EQ(ShownTail(), atEnd);
    Chunk(LogLines(421, 440));
    EXPECT_EQ(ShownTail(), atEnd);
}

}  // namespace

namespace {

class FindBar : public Pane {
public:
    std::string Count() {
        char buf[64] = "";
        WinQueryWindowText(WinWindowFromID(hwndClient, ID_FINDCOUNT), sizeof buf, buf);
        return buf;
    }
    bool BarShown() {
        HWND hwndText = WinWindowFromID(hwndClient, ID_FINDTEXT);
        return hwndText && WinIsWindowVisible(hwndText);
    }
    LONG PaneHeight() {
        SWP swp;
        WinQueryWindowPos(hwndOutput, &swp);
        return swp.cy;
    }
    void Click(ULONG id) {
        WinSendMsg(WinWindowFromID(hwndClient, id), BM_CLICK, MPVOID, MPVOID);
        PumpPending();
    }
};

TEST_F(FindBar, CtrlFTypingEnterF3AndEscapeAsTheUserGoesThroughTheMatches) {
    Chunk(LogLines(1, 40) + "error: one\n" + LogLines(41, 60) + "Error: two\n" + "an ERROR three\n");
    WinSetFocus(HWND_DESKTOP, hwndInput);
    LONG fullHeight = PaneHeight();
    Press(0, 'f', true);
    EXPECT_FALSE(BarShown()) << "Ctrl+F in the input line is a character forward, as in a shell";
    Press(0, 'f', true, true);
    ASSERT_TRUE(BarShown());
    HWND hwndText = WinWindowFromID(hwndClient, ID_FINDTEXT);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndText);
    EXPECT_LT(PaneHeight(), fullHeight) << "the bar takes room from the pane";
    EXPECT_EQ(Count(), "");

    // The first match at or after the top of the view (which shows the end) is current.
    Type("err");
    PumpPending();
    EXPECT_EQ(Count(), "2 of 3");
    Type("or");
    PumpPending();
    EXPECT_EQ(Count(), "2 of 3");
    struct Step {
        const char* what;
        unsigned vk;
        bool shift;
        const char* count;
    };
    const Step steps[] = {
        {"Enter", VK_NEWLINE, false, "3 of 3"},
        {"F3 round the end", VK_F1 + 2, false, "1 of 3"},
        {"Enter", VK_NEWLINE, false, "2 of 3"},
        {"Shift+Enter", VK_NEWLINE, true, "1 of 3"},
        {"Shift+Enter round the start", VK_NEWLINE, true, "3 of 3"},
        {"Shift+F3", VK_F1 + 2, true, "2 of 3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Press(step.vk, step.vk == VK_NEWLINE ? 0x0D : 0, false, step.shift);
        EXPECT_EQ(Count(), step.count);
    }
    Click(ID_FINDNEXT);
    EXPECT_EQ(Count(), "3 of 3");
    Click(ID_FINDPREVIOUS);
    EXPECT_EQ(Count(), "2 of 3");
    EXPECT_EQ(ReadInput(), "") << "nothing reached the command";

    // A capital makes it exact; text found nowhere says so.
    Press(VK_HOME);
    Press(VK_DELETE);
    Type("E");
    PumpPending();
    EXPECT_EQ(Count(), "1 of 1");
    Type("rrorless");
    PumpPending();
    EXPECT_EQ(Count(), "No matches");

    Press(VK_ESC);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
    EXPECT_EQ(PaneHeight(), fullHeight);
}

TEST_F(FindBar, FindInBothMenusAndTheCountStaysRightWhileTheCommandWrites) {
    Choose(hwndInput, "Find\xE2\x80\xA6");
    ASSERT_TRUE(BarShown());
    Type("warn");
    PumpPending();
    EXPECT_EQ(Count(), "No matches");
    // Output streams in and the oldest lines are trimmed, matches with them.
    int written = 0;
    for (int i = 0; i < 400; ++i) {
        Chunk(i % 10 == 0 ? "warn " + std::to_string(i) + "\n" : LogLines(i, i));
        if (i % 10 == 0) ++written;
    }
    std::string pane = PaneText(hwndOutput);
    std::size_t kept = 0;
    for (std::size_t at = pane.find("warn"); at != std::string::npos; at = pane.find("warn", at + 1)) ++kept;
    ASSERT_LT(kept, std::size_t(written)) << "some were trimmed";
    ULONG current = 0;
    LONG count = LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYFINDMATCHES, MPFROMP(&current), MPVOID)));
    EXPECT_EQ(count, LONG(kept));
    EXPECT_EQ(Count(), std::to_string(current) + " of " + std::to_string(kept));

    Click(ID_FINDCLOSE);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYFINDMATCHES, MPVOID, MPVOID)), 0) << "no highlights left";

    // From the pane: its menu, and Ctrl+F while it has the focus; the text looked for last comes back.
    Choose(hwndOutput, "Find\xE2\x80\xA6");
    ASSERT_TRUE(BarShown());
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYFINDMATCHES, MPVOID, MPVOID))), LONG(kept));
    Press(VK_ESC);
    WinSetFocus(HWND_DESKTOP, hwndOutput);
    Press(0, 'f', true);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(hwndClient, ID_FINDTEXT));
}

}  // namespace
