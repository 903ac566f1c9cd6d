// The command's end as the window shows it, the platform's message played
// by the test: one line of its own after the output, the window asking for
// attention when it is not active, lines after it refused, the command's
// menu items greyed.
#include <string>

#include "platform/pm/core/window.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PaneText;
using test::PumpPending;
using test::PumpUntil;

class CommandEnd : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }
    bool Urgent() { return host::headless::State(pm::Find(hwndFrame)->hostWindow).urgent; }
    // The host gives the keyboard to the window, or to another program's.
    void Activate(bool active) {
        host::Event e;
        e.kind = active ? host::Event::FocusGained : host::Event::FocusLost;
        e.window = pm::Find(hwndFrame)->hostWindow;
        host::headless::Inject(e);
        PumpUntil([&] { return (WinQueryActiveWindow(HWND_DESKTOP) == hwndFrame) == active; });
    }
    USHORT ItemAttrs(HWND hwndControl, USHORT id) {
        for (const pm::ProgramMenuItem& item : pm::Find(hwndControl)->menuItems)
            if (item.id == id) return item.attrs;
        ADD_FAILURE() << "no item " << id;
        return 0;
    }
};

TEST_F(CommandEnd, ShowsHowItEndedOnALineOfItsOwnAndRefusesLinesAfter) {
    struct Case {
        const char* name;
        std::string output;  // what the command wrote before it ended
        USHORT code, value;  // as the platform tells the end
        bool active;         // the window has the keyboard
        std::string shown;
    };
    const Case cases[] = {
        {"an exit status, after a whole line", "done\n", TC_EXIT, 3, true, "done\n[exited with status 3]\n"},
        {"a signal, after a line left open", "partial", TC_SIGNAL, 9, false,
         "partial\n[killed by signal 9 (SIGKILL)]\n"},
        {"nothing written", "", TC_SIGNAL, 2, false, "[killed by signal 2 (SIGINT)]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.output.empty()) {
            WriteOutput(c.output);
            ASSERT_TRUE(PumpUntil([&] { return PaneText(hwndOutput) == c.output; }));
        }
        Activate(c.active);
        WinPostMsg(hwndClient, UM_COMMANDENDED, MPFROMLONG(4321), MPFROM2SHORT(c.code, c.value));
        ASSERT_TRUE(PumpUntil([&] { return PaneText(hwndOutput) == c.shown; })) << PaneText(hwndOutput);
        EXPECT_EQ(Urgent(), !c.active);
        for (HWND hwndControl : {hwndOutput, hwndInput})
            for (USHORT id : {IDM_INTERRUPT, IDM_ENDOFINPUT, IDM_KILL})
                EXPECT_TRUE(ItemAttrs(hwndControl, id) & MIA_DISABLED) << id;

        Activate(true);
        const int beeps = host::headless::Beeps();
        Type("too late");
        Key(VK_NEWLINE, 0x0D, false);
        Key(VK_NEWLINE, 0x0D, true);
        ASSERT_TRUE(PumpUntil([&] { return PaneText(hwndOutput) == c.shown + "[not sent: the command has ended]\n"; }))
            << PaneText(hwndOutput);
        EXPECT_GT(host::headless::Beeps(), beeps);
        CHAR szField[64];
        WinQueryWindowText(hwndInput, sizeof szField, szField);
        EXPECT_STREQ(szField, "too late");
        PumpPending();
        EXPECT_EQ(ReadInput(), "");
        CloseConsole();
        Open();
    }
}

}  // namespace
