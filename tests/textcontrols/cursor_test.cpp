// The cursor keys and clicks in both text controls, on the headless host:
// each case runs in a multi-line edit and in an entry field, which must step
// over the same characters (whole clusters) and stop at the same words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/api/platform.h"
#include "platform/text/cluster.h"
#include "tests/support/headless_window.h"

namespace {

enum class Control { Mle, EntryField };

// A virtual key and the KC_ flags held with it; Press adds the flags common to all keys.
struct Key {
    USHORT vk;
    ULONG modifiers;
};
const Key kRight{VK_RIGHT, 0}, kLeft{VK_LEFT, 0}, kCtrlRight{VK_RIGHT, KC_CTRL}, kCtrlLeft{VK_LEFT, KC_CTRL},
    kBackspace{VK_BACKSPACE, 0}, kDelete{VK_DELETE, 0};

// The text with the cursor at '|' before and after the keys.
struct Case {
    const char* name;
    std::string before;
    std::vector<Key> keys;
    std::string after;
};

// Three emoji with a zero width joiner between them, 18 bytes that count as one cluster.
const char* const kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
// A flag is two regional indicator letters of four bytes each, so two flags in a row must be split
// after byte 8, not after each letter.
const char* const kGermany = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
const char* const kFrance = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
// Three clusters of 3, 3 and 12 bytes, the last a conjunct held together by a virama: two steps
// left from the end go from 18 to 6 to 3.
const char* const kNamaste = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";
const char* const kEAcute = "e\xCC\x81";  // e and a combining acute accent

const Case kCases[] = {
    {"RightOverAMarkedLetter", std::string("|") + kEAcute + "x", {kRight}, std::string(kEAcute) + "|x"},
    {"LeftOverAMarkedLetter", std::string(kEAcute) + "|x", {kLeft}, std::string("|") + kEAcute + "x"},
    {"RightOverAZwjSequence", std::string("|") + kFamily + "!", {kRight}, std::string(kFamily) + "|!"},
    {"FlagsOneAtATime", std::string("|") + kGermany + kFrance, {kRight}, std::string(kGermany) + "|" + kFrance},
    {"LeftOverAFlag", std::string(kGermany) + kFrance + "|", {kLeft}, std::string(kGermany) + "|" + kFrance},
    {"LeftOverAConjunct",
     std::string(kNamaste) + "|",
     {kLeft, kLeft},
     "\xE0\xA4\xA8|\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"},
    {"BackspaceTakesTheWholeCluster", std::string("a") + kEAcute + "|b", {kBackspace}, "a|b"},
    {"DeleteTakesTheWholeCluster", std::string("a|") + kFamily + "b", {kDelete}, "a|b"},
    {"CtrlRightStopsAtEachWord", "|cd ../src", {kCtrlRight, kCtrlRight}, "cd ../|src"},
    {"CtrlLeftStopsAtEachWord", "cd ../src|", {kCtrlLeft, kCtrlLeft}, "cd |../src"},
    {"CtrlRightTakesMarksWithTheWord",
     std::string("|caf") + kEAcute + " au",
     {kCtrlRight},
     std::string("caf") + kEAcute + " |au"},
};

struct Param {
    Control control;
    Case c;
};

class Cursor : public testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() { test::StartHeadless(); }

    // The frame is created hidden and shown once the control is in it as its client. Both controls
    // are stored in the same field, so the tests differ only in the messages the helpers choose.
    void SetUp() override {
        ULONG fcf = FCF_TITLEBAR;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "cursor", 0, 100, 100, 400, 120, 0, HWND_TOP, 1, &fcf, nullptr);
        if (GetParam().control == Control::Mle)
            control = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | MLS_BORDER, 0, 0, 400, 120, frame, HWND_TOP,
                                      FID_CLIENT, nullptr, nullptr);
        else
            control = WinCreateWindow(frame, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 0, 0, 400, 30,
                                      frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
        ASSERT_NE(control, 0u);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, control);
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // Sets both ends of the selection to the cursor, so nothing is selected and Backspace or
    // Delete acts on a cluster, not on a selection. The multi-line edit takes the ends as two
    // longs, the entry field as two shorts packed into the first parameter.
    void Place(const std::string& text, std::size_t cursor) {
        WinSetWindowText(control, text.c_str());
        if (GetParam().control == Control::Mle)
            WinSendMsg(control, MLM_SETSEL, MPFROMLONG(ULONG(cursor)), MPFROMLONG(ULONG(cursor)));
        else WinSendMsg(control, EM_SETSEL, MPFROM2SHORT(USHORT(cursor), USHORT(cursor)), MPVOID);
    }
    // Sent straight to the control, without KC_KEYUP, so it is a press; the character code stays 0
    // and the key goes in the upper half of the second parameter.
    void Press(const Key& key) {
        WinSendMsg(control, WM_CHAR, MPFROMLONG(KC_VIRTUALKEY | KC_SCANCODE | key.modifiers | (1u << 16)),
                   MPFROM2SHORT(0, key.vk));
    }
    // Button 1 pressed and released at x on the first line.
    void Click(LONG x) {
        // Window coordinates count up from the bottom: the first line of the 120 high multi-line
        // edit lies near y 115, while the entry field is 30 high and is hit in the middle.
        const LONG y = GetParam().control == Control::Mle ? 120 - 5 : 15;
        for (ULONG msg : {ULONG(WM_BUTTON1DOWN), ULONG(WM_BUTTON1UP)})
            WinSendMsg(control, msg, MPFROM2SHORT(USHORT(x), USHORT(y)), MPFROM2SHORT(HT_NORMAL, 0));
    }
    std::size_t CursorPosition() {
        std::string shown = Shown();
        return shown.find('|');
    }
    // The text with '|' where the cursor is.
    std::string Shown() {
        char buffer[512];
        WinQueryWindowText(control, sizeof buffer, buffer);
        std::string text = buffer;
        // The entry field returns both ends of its selection; the first is the cursor as long as
        // nothing is selected.
        std::size_t cursor =
            GetParam().control == Control::Mle
                ? std::size_t(LONGFROMMR(WinSendMsg(control, MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL), MPVOID)))
                : std::size_t(SHORT1FROMMR(WinSendMsg(control, EM_QUERYSEL, MPVOID, MPVOID)));
        // insert throws for a position past the end, so a cursor out of range is shown at the end
        // and fails the comparison instead.
        return text.insert(std::min(cursor, text.size()), "|");
    }

    HWND frame = 0, control = 0;
};

TEST_P(Cursor, StepsOverWholeClustersAndStopsAtWords) {
    const Case& c = GetParam().c;
    std::string text = c.before;
    std::size_t at = text.find('|');
    text.erase(at, 1);
    Place(text, at);
    for (const Key& key : c.keys) Press(key);
    EXPECT_EQ(Shown(), c.after);
}

// Wherever a click lands, the cursor goes between two clusters, and
// further right never puts it further left.
TEST_P(Cursor, ClicksPutTheCursorBetweenClusters) {
    // Only the text of the case is used here; its keys and its expected result play no part.
    std::string text = GetParam().c.before;
    text.erase(text.find('|'), 1);
    Place(text, 0);
    std::size_t last = 0;
    // The clicks sweep the line from left to right in steps of two, far enough that the last ones
    // fall behind the text. The first failure ends the sweep, as each step is measured against the
    // one before.
    for (LONG x = 0; x < 300; x += 2) {
        Click(x);
        std::size_t cursor = CursorPosition();
        ASSERT_TRUE(text::IsClusterBoundary(text, cursor)) << "x " << x << ": " << Shown();
        ASSERT_GE(cursor, last) << "x " << x << ": " << Shown();
        last = cursor;
    }
    EXPECT_EQ(last, text.size()) << "a click past the end goes to the end";
}

// Crosses each control with the whole table, so a new row in kCases is tested in both.
std::vector<Param> AllParams() {
    std::vector<Param> all;
    for (Control control : {Control::Mle, Control::EntryField})
        for (const Case& c : kCases) all.push_back(Param{control, c});
    return all;
}

// Test names may hold only letters, digits and underscores, and must be unique, hence the
// control's prefix before the case name.
INSTANTIATE_TEST_SUITE_P(BothControls, Cursor, testing::ValuesIn(AllParams()), [](const auto& info) {
    return std::string(info.param.control == Control::Mle ? "Mle_" : "EntryField_") + info.param.c.name;
});

}  // namespace
