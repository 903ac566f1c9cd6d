// The input line: a line goes to the command when Enter is released, and a
// font change re-lays out the window.
#include <string>

#include "platform/pm/window.h"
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
};

TEST_F(Input, EnterReleasedSendsTheLineWithALineFeedAndEmptiesTheField) {
    struct Case {
        const char* name;
        std::function<void(Input&)> keys;
        std::string sent;
    };
    const Case cases[] = {
        {"empty field", [](Input& t) { t.Enter(); }, "\n"},
        {"typed text", [](Input& t) { t.Type("hello wörld"); t.Enter(); }, "hello wörld\n"},
        {"shift held", [](Input& t) { t.Type("x"); t.Enter(true); }, "x\n"},
        {"keypad Enter", [](Input& t) { t.Type("kp"); t.Key(VK_ENTER, 0x0D, false); t.Key(VK_ENTER, 0x0D, true); }, "kp\n"},
        {"Enter held down", [](Input& t) {
             t.Type("held");
             for (int i = 0; i < 5; ++i) t.Key(VK_NEWLINE, 0x0D, false, false, i > 0);
             t.Key(VK_NEWLINE, 0x0D, true);
         }, "held\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys(*this);
        std::string got;
        ASSERT_TRUE(PumpUntil([&] { got += ReadInput(); return got.size() >= c.sent.size(); })) << got;
        PumpPending();
        got += ReadInput();
        EXPECT_EQ(got, c.sent);
        EXPECT_EQ(FieldText(), "");
    }
}

TEST_F(Input, APressAloneSendsNothing) {
    Type("wait");
    Key(VK_NEWLINE, 0x0D, false);
    PumpPending();
    EXPECT_EQ(ReadInput(), "");
    EXPECT_EQ(FieldText(), "wait");
}

TEST_F(Input, TheLongestLineTheFieldHoldsGoesWhole) {
    std::string line(600, 'a');
    Type(line);
    PumpPending();
    std::string held = FieldText();
    ASSERT_EQ(held.size(), 509u) << "the field's limit";
    Enter();
    std::string got;
    ASSERT_TRUE(PumpUntil([&] { got += ReadInput(); return got.size() >= 510; }));
    EXPECT_EQ(got, held + "\n");
}

TEST_F(Input, AFontChangeReLaysOutOnceAndTheFieldEndsOneEmHigh) {
    PumpPending();
    int layouts = 0;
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
    WinSubclassWindow(hwndClient, pfnClient);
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
    ASSERT_GT(screen.height, after.cy);
    EXPECT_EQ(screen.Row(after.cy)[screen.width / 2] & 0xFFFFFF, 0xD6D6D6u);
    // Once the key is up, text is text again (an input method may send it without a key).
    Type("after");
    PumpPending();
    EXPECT_EQ(FieldText(), "after");
}

TEST_F(Input, ACommandThatDoesNotReadLeavesTheWindowAnswering) {
    // Far more than the pipe holds: the window must keep running and keep every line.
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        std::string line = "line " + std::to_string(i) + " " + std::string(40, 'x');
        Type(line);
        Enter();
        PumpPending();
        expected += line + "\n";
    }
    EXPECT_EQ(FieldText(), "");
    // Now the command reads: everything arrives, in order.
    std::string got;
    ASSERT_TRUE(PumpUntil([&] { got += ReadInput(); return got.size() >= expected.size(); }, 20000));
    EXPECT_EQ(got, expected);
}

TEST_F(Input, PastWhatIsKeptALineIsRefusedAndStaysInTheField) {
    // The pipe holds 16 KB and the window keeps 1 MiB more; the line after that is refused.
    std::string line(500, 'k');
    std::size_t sent = 0;
    for (; sent < 3000; ++sent) {
        Type(line);
        Enter();
        PumpPending();
        if (!FieldText().empty()) break;
    }
    ASSERT_LT(sent, 3000u) << "nothing was ever refused";
    EXPECT_GT(sent * (line.size() + 1), std::size_t(1024 * 1024));
    EXPECT_EQ(FieldText(), line);
    // Once the command reads, every accepted line arrives and the refused one can go.
    std::string got;
    ASSERT_TRUE(PumpUntil([&] { got += ReadInput(); return got.size() >= sent * (line.size() + 1); }, 30000));
    Enter();
    ASSERT_TRUE(PumpUntil([&] { got += ReadInput(); return got.size() >= (sent + 1) * (line.size() + 1); }, 10000));
    EXPECT_EQ(got.size(), (sent + 1) * (line.size() + 1));
    EXPECT_EQ(FieldText(), "");
}

}  // namespace
