// Keys a screen reader hears first: the window gets every key the screen
// reader did not take, in the order typed and with the text it typed; a
// taken key and its text never reach the window; a key not answered in
// time goes on all the same, and so does every key held when the bridge
// ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/access/reports.h"
#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

std::vector<std::string> got;  // what the window got: "a", "a up", "Up", "Up up", "text a"

MRESULT KeysProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_CHAR) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const USHORT flags = SHORT1FROMMP(mp1);
    std::string what;
    if (!(flags & KC_SCANCODE)) what = "text " + std::string(1, char(LONGFROMMP(mp2)));
    else if (flags & KC_VIRTUALKEY) what = SHORT2FROMMP(mp2) == VK_UP ? "Up" : "vk";
    else what = std::string(1, char(SHORT1FROMMP(mp2)));
    if (flags & KC_KEYUP) what += " up";
    got.push_back(what);
    return MRFROMLONG(TRUE);
}

struct NoBridge final : a11y::Bridge {
    void Changed() override {}
    void Reconnect() override {}
    void Stop() override {}
};

void Wake() {}

class HeldKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "Keys", KeysProc, 0, 0));
    }
    void SetUp() override {
        got.clear();
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "k", 0, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        client = WinCreateWindow(frame, "Keys", "", WS_VISIBLE, 0, 0, 200, 100, frame, HWND_TOP, FID_CLIENT, nullptr,
                                 nullptr);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, client);
        test::Pump();
        a11y::Hooks hooks;
        hooks.wake = Wake;
        a11y::StartWith(&bridge, hooks);
        a11y::Reported().HearKeys(true);
    }
    void TearDown() override {
        a11y::Stop();
        WinDestroyWindow(frame);
    }
    void Key(unsigned keysym, unsigned vk, unsigned character, bool up) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = pm::Find(frame)->hostWindow;
        e.key.keysym = keysym;
        e.key.vk = vk;
        e.key.character = character;
        e.key.scancode = 10 + (keysym & 0x3F);
        e.key.state = 0x10;  // Num Lock on
        e.key.up = up;
        host::headless::Inject(e);
        if (!up && character >= 'a' && character <= 'z') {
            host::Event typed;
            typed.kind = host::Event::TextInput;
            typed.window = e.window;
            typed.text = std::string(1, char(character));
            host::headless::Inject(typed);
        }
    }
    // The one key the bridge was handed since, answered.
    a11y::Change Answer(bool taken) {
        test::Pump();
        std::vector<a11y::Change> all, keys;
        a11y::Reported().Take(&all);
        for (const auto& c : all)
            if (c.kind == a11y::Change::Key || c.kind == a11y::Change::KeyUp) keys.push_back(c);
        EXPECT_EQ(keys.size(), 1u) << "one key at a time";
        if (keys.empty()) return {};
        a11y::Reported().KeyAnswered((unsigned long)keys[0].offset, taken);
        test::Pump();
        return keys[0];
    }
    NoBridge bridge;
    HWND frame = 0, client = 0;
};

constexpr unsigned kUp = 0xFF97;  // the keypad's Up, a screen reader's review key

TEST_F(HeldKeys, TakenKeysNeverReachTheWindowAndTheOthersComeInOrder) {
    test::StoppedClock clock;
    Key('a', 0, 'a', false);
    Key('a', 0, 'a', true);
    Key(kUp, VK_UP, 0, false);
    Key(kUp, VK_UP, 0, true);
    Key('b', 0, 'b', false);
    Key('b', 0, 'b', true);
    test::Pump();
    EXPECT_TRUE(got.empty()) << "held until the screen reader answers";
    a11y::Change press = Answer(false);
    EXPECT_EQ(press.kind, a11y::Change::Key);
    EXPECT_EQ(press.length, long('a'));
    EXPECT_EQ(press.text, "a");
    EXPECT_EQ(press.states, 0x10u);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "text a"}));
    // Each key is handed over once the window is done with the ones before.
    EXPECT_EQ(Answer(false).kind, a11y::Change::KeyUp);
    EXPECT_EQ(got.back(), "a up");
    // The screen reader takes its review key, press and release.
    a11y::Change review = Answer(true);
    EXPECT_EQ(review.length, long(kUp));
    EXPECT_EQ(review.text, "");
    Answer(true);
    Answer(false);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "text a", "a up", "b", "text b"}));

    // Unanswered, the last goes on when its time is up, and not before.
    test::Pump();
    std::vector<a11y::Change> unanswered;
    a11y::Reported().Take(&unanswered);
    host::headless::AdvanceClock(100);
    test::Pump();
    EXPECT_EQ(got.size(), 5u);
    host::headless::AdvanceClock(1000);
    test::Pump();
    EXPECT_EQ(got.back(), "b up");
}

TEST_F(HeldKeys, KeysHeldWhenTheBridgeEndsGoOnAndKeysAfterItAreNotHeld) {
    test::StoppedClock clock;
    Key('c', 0, 'c', false);
    Key('c', 0, 'c', true);
    test::Pump();
    EXPECT_TRUE(got.empty());
    a11y::Stop();
    test::Pump();
    EXPECT_EQ(got, (std::vector<std::string>{"c", "text c", "c up"}));
    got.clear();
    Key('d', 0, 'd', false);
    test::Pump();
    EXPECT_EQ(got, (std::vector<std::string>{"d", "text d"}));
}

}  // namespace
