// The entry field as a program meets it, on the headless host: a frame, a
// client that owns the field and records what the field tells it, and the
// pixels the host was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/controls/entryfield/state.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"
#include "tests/support/surface_png.h"

namespace {

using test::Pump;
using test::PumpUntil;

constexpr ULONG kFieldId = 42;
constexpr LONG kFieldX = 10, kFieldY = 10, kFieldCx = 300, kFieldCy = 28;

std::vector<USHORT> notifications;  // EN_ codes the owner got from the field
std::vector<USHORT> keysAtOwner;    // virtual keys of WM_CHAR presses the field passed on

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == kFieldId) notifications.push_back(SHORT2FROMMP(mp1));
        return MRFROMLONG(0);
    case WM_CHAR:
        if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) keysAtOwner.push_back(SHORT2FROMMP(mp2));
        return MRFROMLONG(FALSE);
    case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

int Count(USHORT code) { return int(std::count(notifications.begin(), notifications.end(), code)); }

class EntryField : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "EntryFieldOwner", OwnerProc, 0, 0));
    }

    void SetUp() override {
        notifications.clear();
        keysAtOwner.clear();
        const test::HeadlessFrame made = test::MakeFrame("EntryFieldOwner", "entry field", 100, 100, 320, 48);
        frame = made.frame;
        owner = made.client;
        field = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, kFieldX, kFieldY,
                                kFieldCx, kFieldCy, owner, HWND_TOP, kFieldId, nullptr, nullptr);
        ASSERT_NE(field, 0u);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, field);
        Pump();
        notifications.clear();
    }
    void TearDown() override { WinDestroyWindow(frame); }

    bool BlinkTimerRuns() const {
        const auto& timers = pm::CurrentQueue()->timers;
        return std::any_of(timers.begin(), timers.end(), [&](const pm::Timer& t) { return t.hwnd == field; });
    }

    ULONG Send(ULONG flags, MPARAM mp2) {
        return LONGFROMMR(WinSendMsg(field, WM_CHAR, MPFROMLONG(flags | (1u << 16)), mp2));
    }
    // Text as the host delivers it: a key press (scan code, unshifted ASCII)
    // and then the character typed.
    void Type(const std::u32string& text) {
        for (char32_t c : text) {
            if (c < 0x80) Send(KC_SCANCODE, MPFROM2SHORT(USHORT(c), 0));
            Send(KC_CHAR, MPFROMLONG(ULONG(c)));
        }
    }
    ULONG Key(USHORT vk, ULONG modifiers = 0) {
        return Send(KC_VIRTUALKEY | KC_SCANCODE | modifiers, MPFROM2SHORT(0, vk));
    }
    ULONG Ctrl(char letter) { return Send(KC_SCANCODE | KC_CTRL, MPFROM2SHORT(USHORT(letter), 0)); }
    void Click(ULONG msg, LONG x, ULONG modifiers = 0) {
        WinSendMsg(field, msg, MPFROM2SHORT(USHORT(x), USHORT(kFieldCy / 2)),
                   MPFROM2SHORT(HT_NORMAL, USHORT(modifiers)));
    }
    // Window x of the boundary before the index-th character (the default font is monospace).
    LONG XOfChar(int index) const {
        const int advance = gpi::Advance(pm::WindowFont(field), 'm');
        return 3 + index * advance + 1;
    }

    std::string Text() const {
        char buffer[2048];
        WinQueryWindowText(field, sizeof buffer, buffer);
        return buffer;
    }

    host::WindowId HostWindow() const { return pm::Find(frame)->hostWindow; }
    gpi::Surface Screen() const { return host::headless::State(HostWindow()).screen; }
    // The field's pixels as last presented, bottom row first.
    std::vector<std::uint32_t> FieldPixels() const {
        gpi::Surface screen = Screen();
        std::vector<std::uint32_t> out;
        for (LONG y = kFieldY; y < kFieldY + kFieldCy && y < screen.Height(); ++y)
            for (LONG x = kFieldX; x < kFieldX + kFieldCx && x < screen.Width(); ++x) out.push_back(screen.Pixel(x, y));
        return out;
    }
    std::uint32_t PixelInField(LONG x, LONG y) const {
        gpi::Surface screen = Screen();
        return screen.Pixel(kFieldX + x, kFieldY + y);
    }
    // Set ENTRYFIELD_PICTURE to a file name to look at what the field drew.
    void Picture(const char* suffix) const {
        if (const char* base = std::getenv("ENTRYFIELD_PICTURE"))
            test::WritePng(std::string(base) + suffix + ".png", Screen(), 3);
    }

    HWND frame = 0, owner = 0, field = 0;
};

TEST_F(EntryField, TypedCodePointsBecomeUtf8AndEachChangeIsTold) {
    Type(U"hello wörld");
    EXPECT_EQ(Text(), "hello wörld");
    EXPECT_EQ(WinQueryWindowTextLength(field), LONG(std::strlen("hello wörld")));
    EXPECT_EQ(Count(EN_CHANGE), 11);
    // Control characters and Ctrl/Alt chords are not text.
    Send(KC_CHAR, MPFROMLONG(0x07));
    Send(KC_CHAR | KC_ALT, MPFROMLONG('x'));
    EXPECT_EQ(Text(), "hello wörld");
}

TEST_F(EntryField, HostTextAndKeysReachTheFocusedField) {
    WinSetWindowText(field, "grüße ");
    host::Event text;
    text.kind = host::Event::TextInput;
    text.window = HostWindow();
    text.text = "aus köln";
    host::headless::Inject(text);
    host::Event backspace;
    backspace.kind = host::Event::KeyEvent;
    backspace.window = HostWindow();
    backspace.key.vk = VK_BACKSPACE;
    backspace.key.character = 0x08;
    host::headless::Inject(backspace);
    ASSERT_TRUE(PumpUntil([&] { return Text() == "grüße aus köl"; })) << Text();
}

TEST_F(EntryField, QueryGivesAWholeLineOrStopsBeforeACharacter) {
    const std::string line = std::string(507, 'a') + "ö";  // 509 bytes, the default limit
    WinSetWindowText(field, line.c_str());
    char buffer[510];
    EXPECT_EQ(WinQueryWindowText(field, sizeof buffer, buffer), 509);
    EXPECT_EQ(std::string(buffer), line);
    EXPECT_EQ(WinQueryWindowText(field, 509, buffer), 507);  // no room for the ö: none of it
    EXPECT_EQ(std::string(buffer), std::string(507, 'a'));
    EXPECT_EQ(WinQueryWindowTextLength(field), 509);
}

TEST_F(EntryField, TypingOrPastingPastTheLimitStopsAndBeeps) {
    const std::string full(509, 'x');
    WinSetWindowText(field, full.c_str());
    notifications.clear();
    int beeps = host::headless::Beeps();
    Type(U"y");
    EXPECT_EQ(Text(), full);
    EXPECT_EQ(host::headless::Beeps(), beeps + 1);
    EXPECT_EQ(Count(EN_OVERFLOW), 1);

    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMLONG(8), MPVOID);
    WinSetWindowText(field, "abcdef");
    pm::SetClipboardText("gö€", false);
    notifications.clear();
    beeps = host::headless::Beeps();
    EXPECT_EQ(Ctrl('v'), ULONG(TRUE));
    EXPECT_EQ(Text(), "abcdefg");  // the ö would need the 8th and a 9th byte
    EXPECT_EQ(host::headless::Beeps(), beeps + 1);
    EXPECT_EQ(Count(EN_CHANGE), 1);
    EXPECT_EQ(Count(EN_OVERFLOW), 1);
}

// The flash ends on its timer; the test holds that timer back until it has looked.
bool holdFlash = false;
PFNWP pfnField = nullptr;
MRESULT HoldFlashProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER && LONGFROMMP(mp1) == pm::entryfield::kFlashTimer && holdFlash) return MRFROMLONG(0);
    return pfnField(hwnd, msg, mp1, mp2);
}

TEST_F(EntryField, TextStoppedAtTheLimitFlashesTheFieldForAMoment) {
    pfnField = WinSubclassWindow(field, HoldFlashProc);
    holdFlash = true;
    const LONG x = kFieldCx - 6, y = kFieldCy / 2;  // behind the text
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMLONG(3), MPVOID);
    Type(U"abc");
    Pump();
    EXPECT_EQ(PixelInField(x, y), 0xFFFFFFu) << "text that fits does not flash";
    Type(U"d");
    Pump();
    EXPECT_EQ(PixelInField(x, y), 0xFFB4B4u);
    Picture("-flash");
    holdFlash = false;
    EXPECT_TRUE(PumpUntil([&] { return PixelInField(x, y) == 0xFFFFFFu; }));
    WinSubclassWindow(field, pfnField);
}

TEST_F(EntryField, ClipboardCutCopyPasteRoundTrip) {
    WinSetWindowText(field, "one two three");
    Key(VK_HOME);
    Key(VK_RIGHT, KC_CTRL | KC_SHIFT);  // "one "
    EXPECT_EQ(Ctrl('x'), ULONG(TRUE));
    EXPECT_EQ(Text(), "two three");
    EXPECT_EQ(host::headless::Clipboard(false), "one ");
    Key(VK_END);
    Key(VK_INSERT, KC_SHIFT);
    EXPECT_EQ(Text(), "two threeone ");
    Ctrl('a');
    Key(VK_INSERT, KC_CTRL);
    EXPECT_EQ(host::headless::Clipboard(false), "two threeone ");
    Key(VK_END);
    Key(VK_HOME, KC_SHIFT);  // from the end: the whole line again
    Key(VK_DELETE, KC_SHIFT);
    EXPECT_EQ(Text(), "");
    pm::SetClipboardText("first\nsecond\r\nthird", false);
    Ctrl('v');
    EXPECT_EQ(Text(), "first second third");  // one line: breaks became blanks
}

// A field that types pasted line breaks as Enter ends a paste scrolled and
// drawn as if its text had been typed: the scroll and the paint wait for
// the paste's end, and must not be forgotten there.
TEST_F(EntryField, APasteTypedAsLinesEndsScrolledToItsCursorAndDrawnSo) {
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(512), MPVOID);
    WinSendMsg(field, EM_SETPASTELINES, MPFROMLONG(TRUE), MPVOID);
    const std::string tail(120, 'x');
    pm::SetClipboardText("one\ntwo\r\n" + tail, false);
    Ctrl('v');
    Pump();
    EXPECT_EQ(std::count(keysAtOwner.begin(), keysAtOwner.end(), VK_NEWLINE), 2);
    EXPECT_EQ(Text(), "onetwo" + tail);  // nobody here empties the field on Enter
    const LONG firstPasted = LONGFROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, MPVOID, MPVOID));
    const std::vector<std::uint32_t> pasted = FieldPixels();

    WinSetWindowText(field, "");
    Pump();
    Type(U"onetwo" + std::u32string(tail.size(), U'x'));
    Pump();
    EXPECT_GT(firstPasted, 0) << "the end of a long paste is out of sight";
    EXPECT_EQ(firstPasted, LONGFROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, MPVOID, MPVOID)));
    EXPECT_TRUE(pasted == FieldPixels()) << "the pasted field is drawn otherwise than the typed one";
}

TEST_F(EntryField, MouseSelectionIsThePrimaryAndTheMiddleButtonPastesIt) {
    WinSetWindowText(field, "hello world");
    Click(WM_BUTTON1DOWN, XOfChar(0));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), field);
    WinSendMsg(field, WM_MOUSEMOVE, MPFROM2SHORT(USHORT(XOfChar(5)), 5), MPFROM2SHORT(HT_NORMAL, 0));
    Click(WM_BUTTON1UP, XOfChar(5));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_EQ(host::headless::Clipboard(true), "hello");

    Click(WM_BUTTON1DBLCLK, XOfChar(8));
    EXPECT_EQ(host::headless::Clipboard(true), "world");
    Click(WM_BUTTON3DOWN, XOfChar(0));
    EXPECT_EQ(Text(), "worldhello world");
    // Shift+click extends from where the cursor was left.
    Click(WM_BUTTON1DOWN, XOfChar(16), KC_SHIFT);
    Click(WM_BUTTON1UP, XOfChar(16));
    EXPECT_EQ(host::headless::Clipboard(true), "hello world");
}

TEST_F(EntryField, KeysItLeavesGoToTheOwnerAndReleasesAreNotConsumed) {
    WinSetWindowText(field, "abc");
    EXPECT_EQ(Send(KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP, MPFROM2SHORT(0x0D, VK_NEWLINE)), ULONG(FALSE));
    EXPECT_EQ(Send(KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP, MPFROM2SHORT(0, VK_LEFT)), ULONG(FALSE));
    const std::vector<USHORT> passedOn{VK_NEWLINE, VK_ENTER, VK_TAB, VK_ESC, VK_UP, VK_DOWN, VK_F1 + 4};
    for (USHORT vk : passedOn) EXPECT_EQ(Key(vk), ULONG(FALSE)) << vk;
    EXPECT_EQ(keysAtOwner, passedOn);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Key(VK_LEFT), ULONG(TRUE));  // handled keys stay with the field
    EXPECT_EQ(keysAtOwner, passedOn);
}

TEST_F(EntryField, FontChangeRepaintsTheField) {
    WinSetWindowText(field, "Abc");
    Pump();
    const std::vector<std::uint32_t> before = FieldPixels();
    const int presents = host::headless::State(HostWindow()).presents;
    const char* font = "18.DejaVu Sans Mono";
    WinSetPresParam(field, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char*>(font));
    EXPECT_FALSE(pm::Find(field)->invalid.Empty());
    Pump();
    EXPECT_GT(host::headless::State(HostWindow()).presents, presents);
    EXPECT_NE(FieldPixels(), before);
    Picture("-font");
}

TEST_F(EntryField, CaretShowsWhileFocusedAndGoesWithTheFocus) {
    // An empty field: the caret is the bar at the text's start, inside the margin.
    auto caretDrawn = [&] { return PixelInField(3, kFieldCy / 2) == 0x000000; };
    ASSERT_TRUE(PumpUntil(caretDrawn));
    Type(U"Type here ▸ grüße");
    Key(VK_HOME);
    Key(VK_RIGHT, KC_SHIFT | KC_CTRL);
    Pump();
    Picture("-focused");
    WinSetFocus(HWND_DESKTOP, owner);
    EXPECT_FALSE(BlinkTimerRuns());
    Key(VK_END);  // keys sent straight to it still work, but show no caret
    ASSERT_TRUE(PumpUntil([&] { return !caretDrawn(); }));
    EXPECT_FALSE(BlinkTimerRuns());
    Picture("-unfocused");
}

TEST_F(EntryField, CaretBlinksAfterInputThenStaysSolidWhenIdleSoNothingWakesUp) {
    test::StoppedClock clock;
    auto caretDrawn = [&] { return PixelInField(3, kFieldCy / 2) == 0x000000; };
    Pump();
    EXPECT_TRUE(caretDrawn());
    EXPECT_FALSE(BlinkTimerRuns()) << "the focus alone shows a solid caret";
    Key(VK_HOME);
    EXPECT_TRUE(BlinkTimerRuns());
    bool seenOff = false;
    // A minute of the clock, a tenth of a second at a time.
    for (int tenths = 0; tenths < 600 && BlinkTimerRuns(); ++tenths) {
        host::headless::AdvanceClock(100);
        Pump();
        seenOff |= !caretDrawn();
    }
    EXPECT_FALSE(BlinkTimerRuns()) << "the caret should stop blinking when the field is idle";
    EXPECT_TRUE(seenOff) << "the caret should have blinked before it stopped";
    Pump();
    EXPECT_TRUE(caretDrawn());
    Key(VK_HOME);  // input makes it blink again
    EXPECT_TRUE(BlinkTimerRuns());
}

// Moving the caret paints a few pixels at a time: however often, that keeps
// no framebuffer, which goes once the last bigger paint is long enough ago.
TEST_F(EntryField, PaintsOfAFewPixelsKeepNoFramebuffer) {
    test::StoppedClock clock;
    Type(U"abc");
    Pump();
    pm::Window* top = pm::Find(frame);
    for (int i = 0; i < 10; ++i) {
        Key(i % 2 ? VK_RIGHT : VK_LEFT);
        Pump();
        host::headless::AdvanceClock(100);
    }
    EXPECT_FALSE(top->backing.Released());
    pm::ReleaseIdleSurfaces(pm::CurrentQueue(), pm::Now());
    EXPECT_TRUE(top->backing.Released());
}

// Once the window has given its framebuffer back, the blink paints and
// presents only the caret's few pixels, and what the screen shows is what
// painting the whole window shows.
TEST_F(EntryField, ABlinkAfterTheFramebufferWasGivenBackPaintsOnlyTheCaret) {
    test::StoppedClock clock;
    Type(U"some text");
    Pump();
    pm::Window* top = pm::Find(frame);
    auto caretDrawn = [&] { return PixelInField(XOfChar(9) - 1, kFieldCy / 2) == 0x000000; };
    // Waiting for the next blink lets the window go idle; the clock jumps to each end of a wait.
    auto nextMessage = [&] {
        QMSG qmsg;
        ASSERT_TRUE(WinGetMsg(0, &qmsg, 0, 0, 0));
        WinDispatchMsg(0, &qmsg);
    };
    for (int i = 0; i < 20 && !top->backing.Released(); ++i) nextMessage();
    ASSERT_TRUE(top->backing.Released());
    ASSERT_TRUE(BlinkTimerRuns());

    // Asking a presentation space about its font makes no framebuffer; drawing into it would.
    FONTMETRICS fm;
    HPS hps = WinGetPS(field);
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    WinReleasePS(hps);
    EXPECT_TRUE(top->backing.Released());

    for (int blinks = 0; blinks < 3; ++blinks) {
        const bool drawn = caretDrawn();
        const host::headless::WindowState before = host::headless::State(HostWindow());
        for (int i = 0; i < 20 && caretDrawn() == drawn; ++i) nextMessage();
        ASSERT_NE(caretDrawn(), drawn) << "blink " << blinks;
        EXPECT_TRUE(top->backing.Released()) << "blink " << blinks;
        EXPECT_EQ(top->backing.HeldBytes(), 0u) << "the patch goes once presented";
        EXPECT_LT(host::headless::State(HostWindow()).presentedPixels - before.presentedPixels, kFieldCy * 8)
            << "blink " << blinks;
    }
    Pump();  // the blink the last wait ended in
    EXPECT_TRUE(top->backing.Released());
    const gpi::Surface shown = Screen();
    WinInvalidateRect(frame, nullptr, TRUE);
    Pump();
    EXPECT_EQ(shown.Pixels(), Screen().Pixels());

    for (int i = 0; i < 20 && !top->backing.Released(); ++i) nextMessage();
    ASSERT_TRUE(top->backing.Released());
    hps = WinGetPS(field);
    gpi::FillRect(*gpi::FromHandle(hps), RECTL{0, 0, 4, 4}, 0xFF0000);
    WinReleasePS(hps);
    EXPECT_FALSE(top->backing.Released()) << "drawing needs the framebuffer";
}

// The shell editing keys, as a table: the line with its caret '|', the keys
// pressed ("C-w" Ctrl+W, "M-b" Alt+B, "M-BS" Alt+Backspace, "BS", "x" typed),
// the line after, and what the kill buffer then holds.
struct ShellKeyCase {
    const char* name;
    const char* before;
    std::vector<std::string> keys;
    const char* after;
    const char* killed;
    bool masked = false;  // ES_UNREADABLE
};

void PrintTo(const ShellKeyCase& c, std::ostream* os) { *os << c.name; }

class ShellKeys : public EntryField, public testing::WithParamInterface<ShellKeyCase> {
protected:
    void Press(const std::string& key) {
        if (key == "BS") Key(VK_BACKSPACE);
        else if (key == "M-BS") Key(VK_BACKSPACE, KC_ALT);
        else if (key == "Home") Key(VK_HOME);
        else if (key == "S-Home") Key(VK_HOME, KC_SHIFT);
        else if (key == "Ctrl") Key(VK_CTRL);
        else if (key.size() == 3 && key[1] == '-')
            Send(KC_SCANCODE | (key[0] == 'C' ? KC_CTRL : KC_ALT), MPFROM2SHORT(USHORT(key[2]), 0));
        else Type(std::u32string(key.begin(), key.end()));
    }
    std::string Marked() const {
        const std::string text = Text();
        const std::size_t caret = pm::entryfield::StateOf(field)->model.Cursor();
        return text.substr(0, caret) + "|" + text.substr(caret);
    }
};

TEST_P(ShellKeys, EditTheLineAndFillTheKillBuffer) {
    const ShellKeyCase& c = GetParam();
    EXPECT_EQ(WinSendMsg(field, EM_SETSHELLKEYS, MPFROMLONG(TRUE), MPVOID), MRFROMLONG(FALSE));
    if (c.masked) pm::Find(field)->style |= ES_UNREADABLE;
    const std::string before = c.before;
    const std::size_t caret = before.find('|');
    WinSetWindowText(field, (before.substr(0, caret) + before.substr(caret + 1)).c_str());
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(caret, caret), MPVOID);
    for (const std::string& key : c.keys) Press(key);
    EXPECT_EQ(Marked(), c.after);
    EXPECT_EQ(pm::entryfield::StateOf(field)->killBuffer, c.killed);
}

const ShellKeyCase kShellKeyCases[] = {
    {"CtrlEGoesToTheEnd", "ec|ho hi", {"C-e"}, "echo hi|", ""},
    {"HomeStillGoesToTheStart", "echo h|i", {"Home"}, "|echo hi", ""},
    {"CtrlBAndCtrlFByCharacter", "wö|rld", {"C-b", "C-b", "C-f"}, "w|örld", ""},
    {"AltBAltFByWord", "ls -la /tmp|", {"M-b", "M-b", "M-b", "M-f"}, "ls -la |/tmp", ""},
    {"AltLettersTypeNothing", "ab|", {"M-x", "M-q"}, "ab|", ""},
    {"CtrlWKillsTheWordBefore", "echo hello|", {"C-w"}, "echo |", "hello"},
    {"AltBackspaceKillsTheWordBefore", "echo hello wor|ld", {"M-BS"}, "echo hello |ld", "wor"},
    {"CtrlWInARowKeepsBothWords", "cat one two|", {"C-w", "Ctrl", "C-w"}, "cat |", "one two"},
    {"AltDKillsTheWordAfter", "|rm -rf x", {"M-d", "M-d"}, "|rf x", "rm -"},
    {"CtrlUKillsToTheStart", "sudo rm| x", {"C-u"}, "| x", "sudo rm"},
    {"CtrlKKillsToTheEnd", "echo |secret", {"C-k"}, "echo |", "secret"},
    {"CtrlYYanksTheKill", "abc |def", {"C-k", "C-a", "BS", "C-y"}, "def|", "def"},
    {"CtrlYTwiceYanksTwice", "x|", {"C-w", "C-y", "C-y"}, "xx|", "x"},
    {"ATypedKeyEndsTheRunOfKills", "one two|", {"C-w", "z", "BS", "C-w"}, "|", "one "},
    {"CtrlTSwapsAroundTheCaret", "ab|cd", {"C-t"}, "acb|d", ""},
    {"CtrlTAtTheEndSwapsTheLastTwo", "grüß|", {"C-t"}, "grßü|", ""},
    {"CtrlTAtTheStartDoesNothing", "|ab", {"C-t"}, "|ab", ""},
    {"CtrlAStillSelectsAll", "abc|", {"C-a", "C-k"}, "|", "abc"},
    {"AKillTakesTheSelection", "one two three|", {"S-Home", "C-u"}, "|", "one two three"},
    {"AMaskedFieldKeepsNothing", "hunter2|", {"C-u", "C-y"}, "|", "", true},
    {"AMaskedFieldKillsWordsToo", "pass word|", {"C-w", "M-BS"}, "|", "", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShellKeys, testing::ValuesIn(kShellKeyCases),
                         [](const testing::TestParamInfo<ShellKeyCase>& info) { return std::string(info.param.name); });

TEST_F(EntryField, WithoutShellKeysCtrlAndAltLettersEditNothing) {
    WinSetWindowText(field, "echo hi");
    for (char letter : std::string("ewukyt")) EXPECT_EQ(Ctrl(letter), ULONG(FALSE)) << letter;
    EXPECT_EQ(Text(), "echo hi");
}

TEST_F(EntryField, AnInputMethodsCompositionShowsUnderlinedAtTheCursorUntilCommitted) {
    WinSetWindowText(field, "ad");
    Key(VK_HOME);
    Key(VK_RIGHT);
    const auto host = [&](host::Event::Kind kind, const std::string& text, int caret) {
        host::Event e;
        e.kind = kind;
        e.window = HostWindow();
        e.text = text;
        e.x = caret;
        host::headless::Inject(e);
    };
    // Rows of the field whose pixels from x0 to x1 are all of the text's colour.
    const auto ruled = [&](LONG x0, LONG x1) {
        int rows = 0;
        for (LONG y = 0; y < kFieldCy; ++y) {
            bool all = true;
            for (LONG x = x0; x < x1 && all; ++x) all = (PixelInField(x, y) & 0xFFFFFF) < 0x404040;
            rows += all;
        }
        return rows;
    };
    const LONG composed = XOfChar(1), after = XOfChar(3);
    Pump();
    EXPECT_EQ(ruled(composed, after), 0);
    host(host::Event::Preedit, "bc", 2);
    ASSERT_TRUE(PumpUntil([&] { return ruled(composed, after) > 0; }));
    Picture("-composing");
    // Not in the text yet, which still moves over for it: "d" is drawn after the composition.
    EXPECT_EQ(Text(), "ad");
    int inked = 0;
    for (LONG y = 0; y < kFieldCy; ++y)
        for (LONG x = after; x < XOfChar(4); ++x) inked += (PixelInField(x, y) & 0xFFFFFF) < 0x808080;
    EXPECT_GT(inked, 4);
    // Committed: typed where it stood, and no longer underlined.
    host(host::Event::TextInput, "bc", 0);
    host(host::Event::Preedit, "", 0);
    ASSERT_TRUE(PumpUntil([&] { return Text() == "abcd" && ruled(composed, after) == 0; })) << Text();
    // A composition dropped with the focus.
    host(host::Event::Preedit, "x", 1);
    ASSERT_TRUE(PumpUntil([&] { return ruled(XOfChar(3), XOfChar(4)) > 0; }));
    WinSetFocus(HWND_DESKTOP, owner);
    Pump();
    EXPECT_EQ(ruled(XOfChar(3), XOfChar(4)), 0);
    EXPECT_EQ(Text(), "abcd");
}

TEST_F(EntryField, HostTextOfAnAltKeyIsNotTyped) {
    WinSendMsg(field, EM_SETSHELLKEYS, MPFROMLONG(TRUE), MPVOID);
    WinSetWindowText(field, "one two");
    // Alt+B as a host gives it: the key, then the text its keysym makes.
    host::Event press;
    press.kind = host::Event::KeyEvent;
    press.window = HostWindow();
    press.key.character = 'b';
    press.key.alt = true;
    host::headless::Inject(press);
    host::Event text;
    text.kind = host::Event::TextInput;
    text.window = HostWindow();
    text.text = "b";
    host::headless::Inject(text);
    host::Event release = press;
    release.key.up = true;
    host::headless::Inject(release);
    host::Event typed = text;
    typed.text = "x";
    host::headless::Inject(typed);
    ASSERT_TRUE(PumpUntil([&] { return Text() == "one xtwo"; })) << Text();
}

}  // namespace
