// Secrets in the input line: which lines are password prompts, the field
// hidden at one or by hand, and the line sent from it kept nowhere.
#include <algorithm>
#include <string>

#include "platform/pm/core/window.h"
#include "settings/history_store.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;
using test::PumpUntil;

TEST(PasswordPrompt, PromptsAreRecognisedAndOrdinaryLinesAreNot) {
    const char* prompts[] = {
        "Password:",
        "Password: ",
        "password:\t",
        "[sudo] password for user: ",
        "Enter passphrase for key '/home/user/.ssh/id_ed25519': ",
        "Password for 'https://user@example.org': ",
        "user@host's password: ",
        "Enter PIN for 'PIV Card Holder pin (PIV_II)': ",
        "PIN:",
        "Passcode: ",
        "Enter your secret: ",
        "API token:",
        "Verification code: ",
        "Enter the verification  code:",
        "Enter pass phrase for server.key:",
        "New password: ",
        "Retype new password:",
        "Password (again): ",
        "(current) UNIX password: ",
        "OTP: ",
        "PASSWORD:",
    };
    for (const char* line : prompts) EXPECT_TRUE(IsPasswordPrompt(line)) << line;
    const char* ordinary[] = {
        "Password changed.",
        "passwords.txt",
        "passwords:",  // a heading over a list, not a word of ours
        "Password",
        "Enter your name: ",
        "Opinion:",
        "Shipping: ",
        "Spinning:",
        "Pinned:",
        "secrets.txt:",
        "tokens:",
        "token count: 5",
        "Are you sure you want to continue connecting (yes/no/[fingerprint])? ",
        ":",
        "",
        "the password is: hunter2",
        "password: changed",
    };
    for (const char* line : ordinary) EXPECT_FALSE(IsPasswordPrompt(line)) << line;
    // A prompt is a short line: a long log line that happens to end so is not.
    EXPECT_FALSE(IsPasswordPrompt((std::string(600, 'x') + " password:").c_str()));
}

class Secret : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }

public:
    void Press(unsigned vk, unsigned character = 0, bool ctrl = false, bool shift = false) {
        Key(vk, character, false, shift, false, ctrl);
        Key(vk, character, true, shift, false, ctrl);
    }
    void Enter() { Press(VK_NEWLINE, 0x0D); }
    void Send(const std::string& line) {
        Type(line);
        Enter();
    }
    std::string FieldText() {
        char buf[1024];
        WinQueryWindowText(hwndInput, sizeof buf, buf);
        return buf;
    }
    bool Hidden() { return (WinQueryWindowULong(hwndInput, QWL_STYLE) & ES_UNREADABLE) != 0; }
    bool HideItemChecked() {
        const auto& items = pm::Find(hwndInput)->menuItems;
        auto it = std::find_if(items.begin(), items.end(),
                               [](const pm::ProgramMenuItem& i) { return i.id == IDM_HIDEINPUT; });
        return it != items.end() && (it->attrs & MIA_CHECKED);
    }
    // Chooses an item of the input line's context menu from the keyboard, counting from the last one.
    void MenuItem(int fromLast) {
        Press(VK_F10, 0, false, true);
        Press(VK_END);
        for (int i = 0; i < fromLast; ++i) Press(VK_UP);
        Press(VK_NEWLINE, 0x0D);
        PumpPending();
    }
    // The first of the program's items: above Interrupt, End of input, Kill and
    // "Clear history", which the keys pass over while it is grey (no history yet).
    void HideInputItem() { MenuItem(5); }
    void ShowSentLines() { MenuItem(1); }
    std::string Received(const std::string& until) {
        std::string got;
        EXPECT_TRUE(PumpUntil([&] {
            got += ReadInput();
            return got.find(until) != std::string::npos;
        })) << got;
        return got;
    }
    std::string Stored() {
        ULONG cb = 0;
        PCHAR pch = QueryHistoryEntry("test", &cb);
        if (!pch) return "(none)";
        std::string lines(pch + 1, cb - 1);
        free(pch);
        return lines;
    }
};

TEST_F(Secret, APromptHidesTheNextLineWhichIsSentButKeptNowhere) {
    ShowSentLines();
    Send("ls");
    EXPECT_EQ(Received("ls\n"), "ls\n");
    WriteOutput("\x1b[1m[sudo] password for user:\x1b[0m ");
    ASSERT_TRUE(PumpUntil([&] { return Hidden(); }));
    EXPECT_TRUE(HideItemChecked());
    pm::SetClipboardText("clipboard before", false);
    pm::SetClipboardText("primary before", true);
    Type("hunter2");
    PumpPending();
    // Select all, copy, cut: nothing leaves the field.
    Press(0, 'a', true);
    Press(0, 'c', true);
    Press(0, 'x', true);
    PumpPending();
    EXPECT_EQ(FieldText(), "hunter2");
    EXPECT_EQ(pm::ClipboardText(false), "clipboard before");
    EXPECT_EQ(pm::ClipboardText(true), "primary before");
    // The shell keys' kills keep nothing of it: Ctrl+K and Ctrl+Y give nothing back.
    Press(VK_HOME);
    Press(0, 'k', true);
    Press(0, 'y', true);
    PumpPending();
    EXPECT_EQ(FieldText(), "");
    Type("hunter2");
    PumpPending();
    // Up would keep what is typed, to give it back with Down: it does nothing here.
    Press(VK_UP);
    PumpPending();
    EXPECT_EQ(FieldText(), "hunter2");
    Press(VK_END);
    Enter();
    EXPECT_EQ(Received("hunter2\n"), "hunter2\n");
    // The field is empty and shows again; the pane has "ls" only, as sent.
    EXPECT_EQ(FieldText(), "");
    EXPECT_EQ(WinQueryWindowTextLength(hwndInput), 0);
    EXPECT_FALSE(Hidden());
    EXPECT_FALSE(HideItemChecked());
    EXPECT_EQ(test::PaneText(hwndOutput).find("hunter2"), std::string::npos);
    Press(VK_UP);
    PumpPending();
    EXPECT_EQ(FieldText(), "ls");
    WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
    PumpPending();
    EXPECT_EQ(Stored(), "ls\n");
}

TEST_F(Secret, ALineOfOutputAfterThePromptLeavesTheFieldHiddenAndOrdinaryOutputHidesNothing) {
    WriteOutput("Password changed.\npasswords.txt\nName: ");
    ASSERT_TRUE(PumpUntil([&] { return test::PaneText(hwndOutput).find("Name: ") != std::string::npos; }));
    EXPECT_FALSE(Hidden());
    // The prompt comes in pieces, and an error line follows it before anything is typed.
    WriteOutput("Pass");
    ASSERT_TRUE(PumpUntil([&] { return test::PaneText(hwndOutput).find("Pass") != std::string::npos; }));
    EXPECT_FALSE(Hidden());
    WriteOutput("word: ");
    ASSERT_TRUE(PumpUntil([&] { return Hidden(); }));
    WriteOutput("\nwarning: something\n");
    ASSERT_TRUE(PumpUntil([&] { return test::PaneText(hwndOutput).find("something") != std::string::npos; }));
    EXPECT_TRUE(Hidden());
    Send("s3cret");
    EXPECT_EQ(Received("s3cret\n"), "s3cret\n");
    EXPECT_FALSE(Hidden());
    // A prompt at the end of a chunk full of lines, an open escape sequence
    // among them, is found as well as one that comes alone.
    std::string flood;
    for (int i = 0; flood.size() < 12000; i++) flood += "line " + std::to_string(i) + (i == 7 ? "\x1b]0;" : "") + "\n";
    WriteOutput(flood + "Enter passphrase for key '/home/user/.ssh/id_ed25519': ");
    ASSERT_TRUE(PumpUntil([&] { return Hidden(); }));
}

TEST_F(Secret, HideInputByHandFromTheMenuOrCtrlShiftH) {
    HideInputItem();
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(HideItemChecked());
    Send("pin-1234");
    EXPECT_EQ(Received("pin-1234\n"), "pin-1234\n");
    EXPECT_FALSE(Hidden());

    Press(0, 'h', true, true);
    PumpPending();
    EXPECT_TRUE(Hidden());
    Press(0, 'h', true, true);  // shown again: the line is an ordinary one
    PumpPending();
    EXPECT_FALSE(Hidden());
    Press(0, 'h', true);  // Ctrl+H alone is no toggle
    PumpPending();
    EXPECT_FALSE(Hidden());
    Send("plain");
    EXPECT_EQ(Received("plain\n"), "plain\n");
    WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
    PumpPending();
    EXPECT_EQ(Stored(), "plain\n");
}

}  // namespace
