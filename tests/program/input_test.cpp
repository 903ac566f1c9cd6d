// The input line: a line goes to the command when Enter is released, and a
// font change re-lays out the window.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gpi/gpi.h"
#include "platform/pm/controls/menu/menu_items.h"
#include "platform/pm/core/window.h"
#include "platform/prf/profile_internal.h"
#include "settings/history_store.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;
using test::PumpUntil;

class Input : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }

public:
    void Enter(bool shift = false) {
        Key(VK_NEWLINE, 0x0D, false, shift);
        Key(VK_NEWLINE, 0x0D, true, shift);
    }
    std::string FieldText() {
        char buf[1024];
        WinQueryWindowText(hwndInput, sizeof buf, buf);
        return buf;
    }
    void Press(unsigned vk, unsigned character = 0, bool ctrl = false, bool shift = false) {
        Key(vk, character, false, shift, false, ctrl);
        Key(vk, character, true, shift, false, ctrl);
    }
    // What the command read once at least cb bytes came, and what followed
    // them when nothing was pending any more.
    std::string ReadAtLeast(std::size_t cb) {
        std::string got;
        PumpUntil([&] {
            got += ReadInput();
            return got.size() >= cb;
        });
        PumpPending();
        return got + ReadInput();
    }
    void Up() { Press(VK_UP); }
    void Down() { Press(VK_DOWN); }
    void Ctrl(char letter) { Press(0, unsigned(letter), true); }
    void Send(const std::string& line) {
        Type(line);
        Enter();
    }
    // Chooses an item of the input line's context menu from the keyboard,
    // counting from the last one.
    void MenuItem(int fromLast) {
        Press(VK_F10, 0, false, true);
        Press(VK_END);
        for (int i = 0; i < fromLast; ++i) Press(VK_UP);
        Press(VK_NEWLINE, 0x0D);
        PumpPending();  // the command the item posts, before any key typed after
    }
    void ClearHistory() { MenuItem(2); }
    void ShowSentLines() { MenuItem(1); }
    void Paste(const std::string& text) {
        pm::SetClipboardText(text, false);
        Ctrl('v');
    }
    // Closes the window as the user does, and opens it again on the same profile.
    void Reopen() {
        PumpPending();  // the keys given so far first
        WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
        CloseConsole();
        Open();
    }
    // The lines the profile keeps for this window's command.
    std::string Stored() {
        ULONG cb = 0;
        PCHAR pch = QueryHistoryEntry("test", &cb);
        if (!pch) return "(none)";
        std::string lines(pch + 1, cb - 1);
        free(pch);
        return lines;
    }
};

// What the command receives, and what the input line holds after, for
// sequences of keys, pastes and windows.
TEST_F(Input, HistoryPasteLimitAndTypingInThePane) {
    const std::string longLine(600, 'l');
    struct Case {
        const char* name;
        std::function<void(Input&)> keys;
        std::string sent;
        std::string field;
        bool beeps = false;   // the limit stopped some text
        bool inPane = false;  // the focus stays in the output pane
    };
    const Case cases[] = {
        {"Up walks back from the newest, Down forward",
         [](Input& t) {
             t.Send("one");
             t.Send("two");
             t.Up();
             t.Up();
             t.Up();
             t.Down();
             t.Enter();
         },
         "one\ntwo\ntwo\n", ""},
        {"Down past the newest gives back what was typed",
         [](Input& t) {
             t.Send("ls");
             t.Type("draft");
             t.Up();
             t.Up();
             t.Down();
         },
         "ls\n", "draft"},
        {"with text typed, only lines beginning with it",
         [](Input& t) {
             for (const char* line : {"make", "ls -l", "make install", "lsblk"}) t.Send(line);
             t.Type("ma");
             t.Up();
             t.Up();
             t.Up();
             t.Down();
             t.Enter();
         },
         "make\nls -l\nmake install\nlsblk\nmake install\n", ""},
        {"an edited recall changes the history only when sent",
         [](Input& t) {
             t.Send("abc");
             t.Up();
             t.Press(VK_BACKSPACE, 0x08);
             t.Down();
             t.Press(VK_END);
             t.Enter();
             t.Up();
             t.Up();
         },
         "abc\nab\n", "abc"},
        {"empty, repeated and blank-led lines",
         [](Input& t) {
             t.Send("x");
             t.Send("x");
             t.Enter();
             t.Send(" secret");
             t.Up();
             t.Up();
             t.Up();
         },
         "x\nx\n\n secret\n", "x"},
        {"history outlives the window",
         [](Input& t) {
             t.Send("first");
             t.Send("last");
             t.Reopen();
             t.Up();
             t.Enter();
         },
         "first\nlast\nlast\n", ""},
        {"Clear history forgets every line",
         [](Input& t) {
             t.Send("a");
             t.Send("b");
             t.ClearHistory();
             t.Up();
             t.Reopen();
             t.Up();
         },
         "a\nb\n", ""},
        {"a multi-line paste sends each complete line",
         [](Input& t) {
             t.Type("say ");
             t.Paste("one\r\ntwo\tx\n\nthree");
         },
         "say one\ntwo x\n\n", "three"},
        {"pasted lines join the history",
         [](Input& t) {
             t.Paste("p1\np2\n");
             t.Up();
         },
         "p1\np2\n", "p2"},
        {"typing and pasting stop at the limit",
         [&](Input& t) {
             t.Type(longLine);
             t.Enter();
             t.Paste(longLine + "\nend");
         },
         std::string(509, 'l') + "\n" + std::string(509, 'l') + "\n", "end", true},
        {"text typed in the pane goes to the input line, with the keys after it",
         [](Input& t) {
             WinSetFocus(HWND_DESKTOP, t.hwndOutput);
             t.Type("echo hi");
             t.Enter();
             t.Type("more");
         },
         "echo hi\n", "more", false},
        {"the pane keeps its own keys",
         [](Input& t) {
             WinSetFocus(HWND_DESKTOP, t.hwndOutput);
             t.Ctrl('a');
             t.Ctrl('c');
             PumpPending();
             EXPECT_EQ(host::headless::Clipboard(false), "some output\n");
             pm::SetClipboardText("", false);
             t.Press(VK_INSERT, 0, true);
             PumpPending();
             EXPECT_EQ(host::headless::Clipboard(false), "some output\n");
             for (unsigned vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PAGEUP, VK_PAGEDOWN, VK_HOME, VK_END})
                 t.Press(vk);
         },
         "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOutput("some output\n");
        ASSERT_TRUE(PumpUntil([&] { return test::PaneText(hwndOutput) == "some output\n"; }));
        const int beeps = host::headless::Beeps();
        c.keys(*this);
        const std::string got = ReadAtLeast(c.sent.size());
        EXPECT_EQ(got, c.sent);
        EXPECT_EQ(FieldText(), c.field);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.inPane ? hwndOutput : hwndInput);
        EXPECT_EQ(host::headless::Beeps() > beeps, c.beeps);
        // Each case starts afresh: no history, an empty pane.
        CloseConsole();
        PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, nullptr, nullptr, 0);
        Open();
    }
}

// A paste arrives whole and in order however large, even while the
// command reads nothing, or not at all: then the field beeps, the pane
// says why, and nothing of it is sent.
TEST_F(Input, APasteArrivesWholeAndInOrderOrNotAtAll) {
    std::string block;
    for (int i = 1; i <= 100000; ++i) block += "line " + std::to_string(1000000 + i).substr(1) + " of the paste\n";
    struct Case {
        const char* name;
        std::function<void(Input&)> paste;
        std::string sent;
        std::string note;  // the pane's last line after it
    };
    const Case cases[] = {
        {"megabytes, held while the command does not read", [&](Input& t) { t.Paste(block); }, "typed" + block, ""},
        {"over 64 MiB: refused whole", [](Input& t) { t.Paste(std::string((64u << 20) + 1, 'x') + "\n"); }, "",
         "[not pasted: the text is larger than 64 MiB]"},
        {"its owner stopped sending: nothing of it",
         [](Input& t) {
             host::headless::CutNextPasteShort();
             t.Paste("half\n");
         },
         "", "[not pasted: the program that holds the text stopped sending it]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int beeps = host::headless::Beeps();
        Type("typed");
        c.paste(*this);
        PumpPending();
        const std::string got = ReadAtLeast(c.sent.size());
        EXPECT_EQ(got.size(), c.sent.size());
        EXPECT_TRUE(got == c.sent) << "the lines differ or came out of order";
        EXPECT_EQ(FieldText(), c.sent.empty() ? "typed" : "");
        EXPECT_EQ(host::headless::Beeps() > beeps, !c.note.empty());
        const std::string pane = test::PaneText(hwndOutput);
        EXPECT_EQ(pane, c.note.empty() ? "" : c.note + "\n");
        CloseConsole();
        PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, nullptr, nullptr, 0);
        Open();
    }
}

TEST_F(Input, TheProfileKeepsEachLineOnceAndTheNewestLines) {
    // The repeated "x" is stored once and the line that starts with a blank is not stored, which
    // leaves "x" and "y".
    Send("x");
    Send("x");
    Send(" hidden");
    Send("y");
    Reopen();
    EXPECT_EQ(Stored(), "x\ny\n");
    for (int i = 0; i < 600; ++i) Send("line " + std::to_string(i));
    Reopen();
    std::string newest;
    for (int i = 100; i < 600; ++i) newest += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(Stored(), newest);
}

TEST_F(Input, SentLinesShowInThePaneBeforeTheAnswerOnceAskedForAndFromThenOn) {
    // Writes the answer only after the line has arrived on the command's side, as a real command
    // would. The answer must not be in the pane already, or the second wait would end too early.
    auto paneAfter = [&](const std::string& line, const std::string& answer) {
        Send(line);
        std::string got;
        EXPECT_TRUE(PumpUntil([&] {
            got += ReadInput();
            return got == line + "\n";
        })) << got;
        WriteOutput(answer);
        std::string pane;
        EXPECT_TRUE(PumpUntil([&] {
            pane = test::PaneText(hwndOutput);
            return pane.find(answer) != std::string::npos;
        }));
        return pane;
    };
    WriteOutput(">>> ");
    EXPECT_EQ(paneAfter("1+1", "2\n>>> "), ">>> 2\n>>> ");
    ShowSentLines();
    // The sent line is put behind the prompt already in the pane and the answer follows it. The
    // line sent before the choice was made is not added afterwards.
    EXPECT_EQ(paneAfter("2+2", "4\n>>> "), ">>> 2\n>>> 2+2\n4\n>>> ");
    Reopen();
    // The new window starts with an empty pane but keeps the choice. A line with a leading blank
    // is shown too, although the history leaves it out.
    EXPECT_EQ(paneAfter(" 3+3", "6\n"), " 3+3\n6\n");
    // Choosing the same item again turns the display off, and the last Reopen shows that this is
    // remembered as well.
    ShowSentLines();
    EXPECT_EQ(paneAfter("4+4", "8\n"), " 3+3\n6\n8\n");
    Reopen();
    EXPECT_EQ(paneAfter("5+5", "10\n"), "10\n");
}

TEST_F(Input, TwoWindowsOnOneCommandKeepTheLinesOfBoth) {
    Send("before");
    Reopen();
    Send("mine");
    // Another window on the same command saves while this one is open.
    std::string theirs = std::string(1, '\0') + "before\ntheirs\n";
    // Replaces the stored entry behind the open window's back. If closing simply wrote that
    // window's own lines, "theirs" would be lost; the lines have to be merged with what the
    // profile holds by then.
    WriteHistoryEntry("test", theirs.data(), ULONG(theirs.size()));
    Reopen();
    EXPECT_EQ(Stored(), "before\ntheirs\nmine\n");
}

TEST(HistoryStore, TheLeastRecentlyUsedCommandsAreForgotten) {
    char dir[] = "/tmp/mervolat-history-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("USER_INI", (std::string(dir) + "/user.ini").c_str(), 1);
    // This test has no fixture to do it, so it drops the profile state of earlier tests itself
    // before the new USER_INI is used.
    prf::ResetProfileForTests();
    // The array is four bytes with the literal's own terminator, so sizeof entry - 1 passes three.
    // strlen would give 0 because of the leading null byte.
    const char entry[] = "\0a\n";
    // Writes one command more than the limit, so exactly one has to go. Command 0 is written again
    // after command 10, which makes command 1 the least recently used.
    for (int i = 0; i <= HISTORY_COMMANDS_MAX; ++i) {
        WriteHistoryEntry(("command " + std::to_string(i)).c_str(), entry, sizeof entry - 1);
        if (i == 10) WriteHistoryEntry("command 0", entry, sizeof entry - 1);  // used again: among the newest
    }
    auto kept = [](const std::string& command) {
        ULONG cb = 0;
        PCHAR pch = QueryHistoryEntry(command.c_str(), &cb);
        free(pch);
        return pch != nullptr;
    };
    EXPECT_TRUE(kept("command 0"));
    EXPECT_FALSE(kept("command 1"));
    EXPECT_TRUE(kept("command 2"));
    EXPECT_TRUE(kept("command " + std::to_string(HISTORY_COMMANDS_MAX)));
    std::filesystem::remove_all(dir);
}

TEST_F(Input, EnterReleasedSendsTheLineWithALineFeedAndEmptiesTheField) {
    struct Case {
        const char* name;
        std::function<void(Input&)> keys;
        std::string sent;
    };
    const Case cases[] = {
        {"empty field", [](Input& t) { t.Enter(); }, "\n"},
        {"typed text",
         [](Input& t) {
             t.Type("hello wörld");
             t.Enter();
         },
         "hello wörld\n"},
        {"shift held",
         [](Input& t) {
             t.Type("x");
             t.Enter(true);
         },
         "x\n"},
        {"keypad Enter",
         [](Input& t) {
             t.Type("kp");
             t.Key(VK_ENTER, 0x0D, false);
             t.Key(VK_ENTER, 0x0D, true);
         },
         "kp\n"},
        {"Enter held down",
         [](Input& t) {
             t.Type("held");
             for (int i = 0; i < 5; ++i) t.Key(VK_NEWLINE, 0x0D, false, false, i > 0);
             t.Key(VK_NEWLINE, 0x0D, true);
         },
         "held\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys(*this);
        const std::string got = ReadAtLeast(c.sent.size());
        ASSERT_GE(got.size(), c.sent.size()) << got;
        EXPECT_EQ(got, c.sent);
        EXPECT_EQ(FieldText(), "");
    }
}

// The middle button pastes the primary selection: in the pane at the input
// line's cursor (a block line by line, as any paste), in the line where it
// clicks.
TEST_F(Input, AMiddleClickInThePanePastesAtTheInputLinesCursor) {
    Type("echo  end");
    PumpPending();
    WinSendMsg(hwndInput, EM_SETSEL, MPFROM2SHORT(5, 5), MPVOID);
    pm::SetClipboardText("middle", true);
    SWP swp;
    WinQueryWindowPos(hwndOutput, &swp);
    const auto middleButton = [&](LONG x, LONG y, bool down) {
        host::Event e;
        e.kind = host::Event::MouseButton;
        e.window = pm::Find(hwndFrame)->hostWindow;
        e.button = 3;
        e.down = down;
        e.clicks = 1;
        e.x = int(x);
        e.y = int(y);
        host::headless::Inject(e);
    };
    middleButton(swp.x + swp.cx / 2, swp.y + swp.cy / 2, true);
    middleButton(swp.x + swp.cx / 2, swp.y + swp.cy / 2, false);
    ASSERT_TRUE(PumpUntil([&] { return FieldText() == "echo middle end"; })) << FieldText();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
    EXPECT_EQ(test::PaneText(hwndOutput), "") << "the pane is not pasted into";

    pm::SetClipboardText("ls\nmore", true);
    middleButton(swp.x + 10, swp.y + swp.cy - 10, true);
    std::string sent;
    ASSERT_TRUE(PumpUntil([&] {
        sent += ReadInput();
        return sent == "echo middlels end\n";
    })) << sent;
    EXPECT_EQ(FieldText(), "more");
}

// F6 moves the focus to the pane and back; in the pane, text typed still
// goes to the input line, and Shift+F6 or Ctrl+F6 move nothing.
TEST_F(Input, F6MovesTheFocusBetweenTheLineAndThePane) {
    auto f6 = [this](bool ctrl = false) {
        Press(VK_F1 + 5, 0, ctrl);
        PumpPending();
        return WinQueryFocus(HWND_DESKTOP);
    };
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
    EXPECT_EQ(f6(), hwndOutput);
    EXPECT_EQ(f6(true), hwndOutput) << "Ctrl+F6";
    EXPECT_EQ(f6(), hwndInput);
    EXPECT_EQ(f6(), hwndOutput);
    Type("typed");
    PumpPending();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
    EXPECT_EQ(FieldText(), "typed");
}

TEST_F(Input, APressAloneSendsNothing) {
    Type("wait");
    Key(VK_NEWLINE, 0x0D, false);
    PumpPending();
    EXPECT_EQ(ReadInput(), "");
    EXPECT_EQ(FieldText(), "wait");
}

// Enter pressed elsewhere (in another program's window: the release comes
// alone) and released here sends nothing; the next Enter pressed and
// released here does.
TEST_F(Input, OnlyAReleaseWhosePressTheFieldSawSends) {
    struct Case {
        const char* name;
        std::function<void(Input&)> before;  // where the press went
    };
    const Case cases[] = {
        {"a release alone", [](Input&) {}},
        {"pressed, then the focus went away and came back",
         [](Input& t) {
             t.Key(VK_NEWLINE, 0x0D, false);
             PumpPending();
             WinSetFocus(HWND_DESKTOP, t.hwndOutput);
             WinSetFocus(HWND_DESKTOP, t.hwndInput);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinSetWindowText(hwndInput, "");
        Type("kept");
        c.before(*this);
        Key(VK_NEWLINE, 0x0D, true);
        PumpPending();
        EXPECT_EQ(ReadInput(), "");
        EXPECT_EQ(FieldText(), "kept");
        Enter();
        PumpPending();
        EXPECT_EQ(ReadInput(), "kept\n");
    }
}

TEST_F(Input, TheLongestLineTheFieldHoldsGoesWhole) {
    std::string line(600, 'a');
    Type(line);
    PumpPending();
    std::string held = FieldText();
    // The field cuts the 600 characters to 509, so with the line feed 510 bytes are due in the
    // pipe.
    ASSERT_EQ(held.size(), 509u) << "the field's limit";
    Enter();
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        got += ReadInput();
        return got.size() >= 510;
    }));
    EXPECT_EQ(got, held + "\n");
}

TEST_F(Input, AFontChangeReLaysOutOnceAndTheFieldEndsOneEmHigh) {
    PumpPending();
    int layouts = 0;
    // The window procedure is a plain function pointer, so the lambda cannot capture; it reaches
    // the counter and the previous procedure through statics.
    static int* counter = nullptr;
    counter = &layouts;
    static PFNWP pfnClient = nullptr;
    pfnClient = WinSubclassWindow(hwndClient, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (m == WM_SIZE) ++*counter;
        return pfnClient(h, m, a, b);
    });
    const char* font = "20.DejaVu Sans Mono";
    WinSetPresParam(hwndInput, PP_FONTNAMESIZE, ULONG(strlen(font) + 1), const_cast<char*>(font));
    ASSERT_TRUE(PumpUntil([&] { return layouts > 0; }));
    // Pumped again after the first layout, so that a second WM_SIZE still on its way would be
    // counted.
    PumpPending();
    PumpPending();
    EXPECT_EQ(layouts, 1);
    FONTMETRICS fm;
    HPS hps = WinGetPS(hwndInput);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    SWP swp;
    WinQueryWindowPos(hwndInput, &swp);
    EXPECT_EQ(swp.cy, fm.lEmHeight);
    EXPECT_GT(fm.lEmHeight, 20);
    // Put back before layouts goes out of scope: the fixture closes the window later, and a
    // WM_SIZE then would count through a dangling pointer.
    WinSubclassWindow(hwndClient, pfnClient);
}

// Descenders are what one em is most often too low for: the field shows
// the text from the lowest row of its ink up, as many rows as it holds, and
// so all of it wherever the ink's rows fit in one em.
TEST_F(Input, DescendersShowWholeInTheOneEmLineAtEveryOfferedSize) {
    const std::string text = "gjpqy_";
    WinSetWindowText(hwndInput, text.c_str());
    WinSetFocus(HWND_DESKTOP, hwndOutput);  // no caret over the text
    for (int points : pm::menu::OfferedSizes()) {
        SCOPED_TRACE(std::to_string(points) + " points");
        std::string font = std::to_string(points) + std::strchr(gpi::DefaultFontName(), '.');
        WinSetPresParam(hwndInput, PP_FONTNAMESIZE, ULONG(font.size() + 1), font.data());
        const gpi::FontInfo& info = gpi::Info(pm::WindowFont(hwndInput));
        SWP swp;
        ASSERT_TRUE(PumpUntil([&] {
            WinQueryWindowPos(hwndInput, &swp);
            return swp.cy == info.emHeight;
        }));
        PumpPending();
        const POINTL at = pm::OriginInTopLevel(pm::Find(hwndInput));
        const gpi::Surface shown = host::headless::State(pm::Find(hwndFrame)->hostWindow).screen;
        // The same text with room all round, where the field starts it.
        gpi::Surface free;
        free.Resize(swp.cx, 3 * info.emHeight);
        free.Fill(0xFFFFFFu);
        gpi::PS ps;
        ps.surface = &free;
        ps.clip = RECTL{0, 0, free.Width(), free.Height()};
        ps.font = pm::WindowFont(hwndInput);
        gpi::DrawText(ps, 3, info.emHeight, text, 0x000000);
        int lowest = 0;
        auto blank = [](std::uint32_t pixel) { return pixel == 0xFFFFFFu; };
        while (std::all_of(free.Row(lowest), free.Row(lowest) + free.Width(), blank)) ++lowest;
        for (LONG row = 0; row < swp.cy; ++row) {
            const std::uint32_t* in = shown.Row(int(at.y + row)) + at.x;
            const std::uint32_t* want = free.Row(lowest + int(row));
            EXPECT_TRUE(std::equal(in + 1, in + swp.cx - 1, want + 1)) << "row " << row << " of " << swp.cy;
        }
    }
}

TEST_F(Input, CtrlPlusEnlargesTheFontWithoutTypingAndTheSeparatorIsRedrawn) {
    PumpPending();
    SWP before;
    WinQueryWindowPos(hwndInput, &before);
    // The host reports the key, then the text it makes of it.
    host::Event e;
    e.kind = host::Event::KeyEvent;
    e.window = pm::Find(hwndFrame)->hostWindow;
    e.key.character = '=';
    e.key.ctrl = true;
    host::headless::Inject(e);
    Type("+");
    e.key.up = true;
    host::headless::Inject(e);
    SWP after;
    ASSERT_TRUE(PumpUntil([&] {
        WinQueryWindowPos(hwndInput, &after);
        return after.cy > before.cy;
    }));
    PumpPending();
    EXPECT_EQ(FieldText(), "");
    // The row between the pane and the line shows the window's background.
    auto screen = host::headless::State(pm::Find(hwndFrame)->hostWindow).screen;
    ASSERT_GT(screen.Height(), after.cy);
    EXPECT_EQ(screen.Row(after.cy)[screen.Width() / 2] & 0xFFFFFF, 0xD6D6D6u);
    // Once the key is up, text is text again (an input method may send it without a key).
    Type("after");
    PumpPending();
    EXPECT_EQ(FieldText(), "after");
}

TEST_F(Input, ACommandThatDoesNotReadLeavesTheWindowAnswering) {
    // Far more than the pipe holds: the window must keep running and keep every line.
    std::string expected;
    // The lines come to 49,890 bytes: 10 of 48, 90 of 49 and 900 of 50. The pipe was made for
    // 16,384, so the window has to hold the rest itself.
    for (int i = 0; i < 1000; ++i) {
        std::string line = "line " + std::to_string(i) + " " + std::string(40, 'x');
        Type(line);
        Enter();
        PumpPending();
        expected += line + "\n";
    }
    EXPECT_EQ(FieldText(), "");
    // Now the command reads, while the field has lost the focus (and its
    // caret its timer): everything arrives, in order.
    WinSetFocus(HWND_DESKTOP, hwndOutput);
    std::string got;
    ASSERT_TRUE(PumpUntil(
        [&] {
            got += ReadInput();
            return got.size() >= expected.size();
        },
        20000));
    EXPECT_EQ(got, expected);
}

TEST_F(Input, PastWhatIsKeptALineIsRefusedAndStaysInTheField) {
    // The pipe holds 16 KB and the window keeps 65 MiB more: the largest
    // paste, and lines typed after it.  The line after that is refused.
    std::string line(500, 'k');
    std::string block;
    for (std::size_t i = 0; i < (std::size_t(64) << 20) / (line.size() + 1); ++i) block += line + "\n";
    Paste(block);
    PumpPending();
    ASSERT_EQ(FieldText(), "");
    std::size_t sent = block.size() / (line.size() + 1);
    for (std::size_t typed = 0; typed < 3000; ++typed, ++sent) {
        Type(line);
        Enter();
        PumpPending();
        if (!FieldText().empty()) break;
    }
    ASSERT_FALSE(FieldText().empty()) << "nothing was ever refused";
    EXPECT_GT(sent * (line.size() + 1), std::size_t(65) << 20);
    EXPECT_EQ(FieldText(), line);
    // Once the command reads, every accepted line arrives and the refused one
    // can go.  The window writes a pipe's worth a millisecond or so and this
    // loop reads it as it polls: over 4,000 rounds, which a busy machine or a
    // sanitizer stretches from seconds to half a minute; the bound is for a
    // queue that stops draining.
    std::string got;
    ASSERT_TRUE(PumpUntil(
        [&] {
            got += ReadInput();
            return got.size() >= sent * (line.size() + 1);
        },
        180000));
    Enter();
    ASSERT_TRUE(PumpUntil(
        [&] {
            got += ReadInput();
            return got.size() >= (sent + 1) * (line.size() + 1);
        },
        10000));
    EXPECT_EQ(got.size(), (sent + 1) * (line.size() + 1));
    EXPECT_EQ(FieldText(), "");
}

}  // namespace
