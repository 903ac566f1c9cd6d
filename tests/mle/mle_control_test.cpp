// The multi-line edit control as a program meets it, on the headless host: a
// frame, an owner that answers MLN_OVERFLOW the way it is told to (trimming
// whole lines from the front, as a console does), and the pixels the host
// was given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"
#include "tests/support/surface_png.h"

namespace {

using test::Pump;
using test::PumpUntil;

// OwnerProc compares the control id in WM_CONTROL with this, so a pane created under another id
// gets its overflow notification passed to the default procedure.
constexpr ULONG kMleId = 7;
constexpr LONG kWidth = 420, kHeight = 220;
// Read-only blocks the keyboard but not MLM_INSERT or MLM_DELETE, which is how the tests fill and
// trim the text.
constexpr ULONG kViewerStyle = WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY | MLS_LIMITVSCROLL;

// How the owner answers MLN_OVERFLOW.
enum class Answer { TrimLines, Refuse, FreeNothing, FreeOneByte };
Answer answer = Answer::TrimLines;
std::vector<MLEOVERFLOW> overflows;  // what each MLN_OVERFLOW carried
std::vector<LONG> lengthAtOverflow;  // the text's length when it came
int findChanges = 0;                 // MLN_FINDCHANGED notifications

// The result is narrowed to a signed LONG so that an answer of -1, as MLM_CHARFROMLINE gives for a
// line that does not exist, compares as -1.
LONG Send(HWND hwnd, ULONG msg, MPARAM mp1 = MPVOID, MPARAM mp2 = MPVOID) {
    return LONG(LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
}

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kMleId && SHORT2FROMMP(mp1) == MLN_FINDCHANGED) ++findChanges;
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kMleId && SHORT2FROMMP(mp1) == MLN_OVERFLOW) {
        HWND mle = WinWindowFromID(hwnd, kMleId);
        const auto* info = static_cast<const MLEOVERFLOW*>(PVOIDFROMMP(mp2));
        overflows.push_back(*info);
        lengthAtOverflow.push_back(Send(mle, MLM_QUERYTEXTLENGTH));
        switch (answer) {
        case Answer::TrimLines: {
            // Whole lines from the front, at least nBytesOver bytes.
            LONG line = Send(mle, MLM_LINEFROMCHAR, MPFROMLONG(ULONG(info->nBytesOver - 1)));
            LONG cut = Send(mle, MLM_CHARFROMLINE, MPFROMLONG(ULONG(line + 1)));
            Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(ULONG(cut)));
            return MRFROMLONG(TRUE);
        }
        case Answer::Refuse: return MRFROMLONG(FALSE);
        case Answer::FreeNothing: return MRFROMLONG(TRUE);
        case Answer::FreeOneByte: Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1)); return MRFROMLONG(TRUE);
        }
    }
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Mle : public testing::Test {
protected:
    // Runs once for each suite built on this fixture, so in a full run both calls are repeated and
    // have to stand that.
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "MleOwner", OwnerProc, 0, 0));
    }

    void SetUp() override {
        answer = Answer::TrimLines;
        overflows.clear();
        lengthAtOverflow.clear();
        const test::HeadlessFrame made = test::MakeFrame("MleOwner", "mle", 100, 100, kWidth, kHeight);
        frame = made.frame;
        owner = made.client;
        mle = WinCreateWindow(owner, WC_MLE, "", kViewerStyle, 0, 0, kWidth, kHeight, owner, HWND_TOP, kMleId, nullptr,
                              nullptr);
        ASSERT_NE(mle, 0u);
        WinShowWindow(frame, TRUE);
        // With the focus the control shows a caret, which counts as ink and causes frames of its
        // own. Tests that count pixels or frames give the focus to the owner first.
        WinSetFocus(HWND_DESKTOP, mle);
        Pump();
        const gpi::FontInfo& info = gpi::Info(pm::WindowFont(mle));
        // Measured once with the default font. A test that changes the font must not use ColumnX,
        // RowY or InkInRow afterwards, since they keep working with these values.
        lineHeight = pm::mle::StateOf(mle)->lineHeight;
        charWidth = info.averageWidth;
        // ColumnX finds a character by multiplying its column by the average width, which is right
        // only if each character is equally wide.
        ASSERT_TRUE(info.monospace) << "the default font should be a monospace face";
    }
    void TearDown() override {
        if (const char* dir = std::getenv("MLE_PICTURES")) {
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            // Lets the paint that is still pending reach the host, so that the picture shows the
            // final state of the test. It has to be taken before the frame is destroyed.
            Pump();
            test::WritePng(std::string(dir) + "/" + name + ".png", Screen());
        }
        WinDestroyWindow(frame);
    }

    // The host knows just the frame. The controls are drawn into the frame's surface, so pixels,
    // counters and injected input go through this one window.
    host::WindowId HostWindow() const { return pm::Find(frame)->hostWindow; }
    // Returns a copy, so a test can keep one screen and compare it with a later one.
    gpi::Surface Screen() const { return host::headless::State(HostWindow()).screen; }
    int Presents() const { return host::headless::State(HostWindow()).presents; }

    // Replaces the selection, or inserts at the cursor if nothing is selected, and returns the
    // number of bytes that went in: 0 when the limit held the text back. The text is passed as a C
    // string, so it ends at the first zero byte.
    LONG Insert(const std::string& text) { return Send(mle, MLM_INSERT, MPFROMP(text.c_str())); }
    // As a console appends its output: the cursor to the end (a position past it), then the text.
    void Append(const std::string& text) {
        // Positions past the end are clamped to the text's length, so this reaches the end as long
        // as the text is shorter than 16484 bytes.
        Send(mle, MLM_SETSEL, MPFROMLONG(16484), MPFROMLONG(16484));
        Insert(text);
    }
    LONG Page() { return LONG(pm::mle::PageLines(*pm::mle::StateOf(mle))); }
    std::string Text() {
        std::string out(std::size_t(Send(mle, MLM_QUERYTEXTLENGTH)), '\0');
        // Goes in as the room in the buffer and comes back as the number of bytes exported, which
        // the resize below then applies.
        ULONG size = ULONG(out.size());
        Send(mle, MLM_EXPORTTEXT, MPFROMP(out.data()), MPFROMP(&size));
        out.resize(size);
        return out;
    }
    LONG Sel(ULONG kind) { return Send(mle, MLM_QUERYSEL, MPFROMLONG(kind)); }
    // The control reports the first visible character as a text position, which is turned into a
    // line number here.
    LONG FirstLine() { return Send(mle, MLM_LINEFROMCHAR, MPFROMLONG(ULONG(Send(mle, MLM_QUERYFIRSTCHAR)))); }
    LONG LineCount() { return Send(mle, MLM_QUERYLINECOUNT); }
    std::string TopLineText() {
        std::string text = Text();
        std::size_t from = std::size_t(Send(mle, MLM_QUERYFIRSTCHAR));
        // On the last line find returns npos. The count is then far too large and substr stops at
        // the end of the text.
        return text.substr(from, text.find('\n', from) - from);
    }

    void Key(unsigned vk, unsigned character, bool ctrl = false, bool shift = false) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = HostWindow();
        e.key.vk = vk;
        e.key.character = character;
        e.key.scancode = 40;
        e.key.ctrl = ctrl;
        e.key.shift = shift;
        host::headless::Inject(e);
        e.key.up = true;
        host::headless::Inject(e);
        Pump();
    }
    void Type(const std::string& text) {
        host::Event e;
        e.kind = host::Event::TextInput;
        e.window = HostWindow();
        e.text = text;
        host::headless::Inject(e);
        Pump();
    }
    void Mouse(host::Event::Kind kind, int x, int y, bool down = false, int clicks = 1, int wheel = 0) {
        host::Event e;
        e.kind = kind;
        e.window = HostWindow();
        e.x = x, e.y = y;
        e.button = 1;
        e.down = down;
        e.clicks = clicks;
        e.wheel = wheel;
        host::headless::Inject(e);
        Pump();
    }
    // A point in the middle of character `column` of the view's row `row` (the border is 1 pixel).
    int ColumnX(int column) const { return 1 + pm::mle::kMargin + column * charWidth + charWidth / 4; }
    int RowY(int row) const { return kHeight - 1 - row * lineHeight - lineHeight / 2; }
    // Pixels of the text area in a view row that are not the background.
    int InkInRow(const gpi::Surface& screen, int row, std::uint32_t colour = 0, bool exact = false) const {
        int ink = 0;
        int top = kHeight - 1 - row * lineHeight;
        for (int y = top - lineHeight; y < top; ++y)
            for (int x = 1; x < kWidth - 1 - pm::mle::kScrollBarSize; ++x) {
                std::uint32_t p = screen.Pixel(x, y);
                if (exact ? p == colour : p != 0xFFFFFF) ++ink;
            }
        return ink;
    }

    HWND frame = 0, owner = 0, mle = 0;
    int lineHeight = 1, charWidth = 1;
};

// The fixed width holds for numbers from 0 to 999. The tests rely on it for their positions: in
// Lines(0, n), line i starts at byte 10 * i.
std::string Lines(int from, int to) {  // "L000-abcd\n" ... : 10 bytes a line
    std::string out;
    char line[32];
    for (int i = from; i < to; ++i) {
        std::snprintf(line, sizeof line, "L%03d-abcd\n", i);
        out += line;
    }
    return out;
}

// ---- the text limit and MLN_OVERFLOW ----------------------------------------

TEST_F(Mle, OverflowComesBeforeTheLimitIsPassedAndTheOwnerTrimsWholeLines) {
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(100));
    EXPECT_EQ(Send(mle, MLM_QUERYTEXTLIMIT), 100);
    EXPECT_EQ(Insert(Lines(0, 10)), 100);  // exactly at the limit: no overflow
    EXPECT_TRUE(overflows.empty());
    EXPECT_EQ(Insert(Lines(10, 11)), 10);
    ASSERT_EQ(overflows.size(), 1u);
    EXPECT_EQ(overflows[0].afErrInd, MLFEFR_TEXTLIMIT);
    EXPECT_EQ(overflows[0].nBytesOver, 10);
    // The old length shows that nothing of the new text was in yet when the owner was asked.
    EXPECT_EQ(lengthAtOverflow[0], 100);
    EXPECT_EQ(Text(), Lines(1, 11));
    EXPECT_EQ(Insert(std::string(24, 'x') + "\n"), 25);
    ASSERT_EQ(overflows.size(), 2u);
    EXPECT_EQ(overflows[1].nBytesOver, 25);
    EXPECT_EQ(Text(), Lines(4, 11) + std::string(24, 'x') + "\n");
    // The cursor ends behind the inserted text, although the trimming moved that place forward.
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), Send(mle, MLM_QUERYTEXTLENGTH));
}

struct OwnerCase {
    const char* name;
    Answer answer;
    std::vector<LONG> bytesOver;  // nBytesOver of each notification
    LONG inserted;
    std::string text;  // afterwards
};

class MleOwnerAnswer : public Mle, public testing::WithParamInterface<OwnerCase> {};
// Found by GoogleTest when it prints the parameter, which would otherwise appear as raw bytes in
// the test's output.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

TEST_P(MleOwnerAnswer, DecidesWhetherTheInsertionGoesIn) {
    const OwnerCase& c = GetParam();
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(20));
    // 10 + 1 + 9 bytes fill the limit exactly and raise no notification, so `overflows` holds just
    // those of the next insertion.
    ASSERT_EQ(Insert("0123456789\n012345678"), 20);
    answer = c.answer;
    EXPECT_EQ(Insert("abc"), c.inserted);
    std::vector<LONG> over;
    for (const MLEOVERFLOW& o : overflows) over.push_back(o.nBytesOver);
    EXPECT_EQ(over, c.bytesOver);
    EXPECT_EQ(Text(), c.text);
}

// Three bytes are over in each case. Trimming lines cuts 11 bytes, the first line with its
// newline. A TRUE that freed nothing is not asked again and counts as a refusal, which keeps the
// control from looping. Freeing one byte a time brings the overshoot from 3 to 2 to 1 and then to
// 0, at the price of "012" from the front.
INSTANTIATE_TEST_SUITE_P(
    Answers, MleOwnerAnswer,
    testing::Values(OwnerCase{"TrimmedLines", Answer::TrimLines, {3}, 3, "012345678abc"},
                    OwnerCase{"Refused", Answer::Refuse, {3}, 0, "0123456789\n012345678"},
                    OwnerCase{"TrueButFreedNothing", Answer::FreeNothing, {3}, 0, "0123456789\n012345678"},
                    OwnerCase{"FreedOneByteEachTime", Answer::FreeOneByte, {3, 2, 1}, 3, "3456789\n012345678abc"}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST_F(Mle, TrimmingInFrontOfTheSelectionMovesWhereTheTextGoes) {
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(10));
    Insert("aaaa\nbbbb\n");
    Send(mle, MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(9));  // "bbbb"
    // The selection's four bytes are given up, so 10 - 4 + 6 = 12 is two over. After the owner's
    // cut of five bytes the selection is at 0 to 4; had the control kept the old offset 5, the new
    // text would have gone behind "bbbb\n" instead of replacing "bbbb".
    EXPECT_EQ(Insert("cccccc"), 6);                       // 2 over: the owner cuts "aaaa\n"
    ASSERT_EQ(overflows.size(), 1u);
    EXPECT_EQ(overflows[0].nBytesOver, 2);
    EXPECT_EQ(Text(), "cccccc\n");
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 6);
}

TEST_F(Mle, ALimitBelowTheLengthOnlyStopsGrowth) {
    Insert("abcdef");
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(3));
    EXPECT_EQ(Text(), "abcdef");
    answer = Answer::Refuse;
    EXPECT_EQ(Insert("x"), 0);
    ASSERT_EQ(overflows.size(), 1u);
    // 6 + 1 - 3: the amount over is counted from the limit, not from the present length.
    EXPECT_EQ(overflows[0].nBytesOver, 4);
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(2));
    // Two bytes go and one comes, which leaves 5. That is still above the limit of 3 but shorter
    // than before, so it passes.
    EXPECT_EQ(Insert("y"), 1);  // shrinks the text: no question asked
    EXPECT_EQ(overflows.size(), 1u);
    EXPECT_EQ(Text(), "ycdef");
}

// ---- positions and the window text --------------------------------------------

TEST_F(Mle, PositionsAndLinesAnswerAsDocumented) {
    // "\r\n" ends one line but takes two positions: "cd" starts at 4, "ef" at 7, and the length is
    // 9.
    Insert("ab\r\ncd\nef");  // lines "ab", "cd", "ef"
    EXPECT_EQ(LineCount(), 3);
    const std::pair<ULONG, LONG> lineFromChar[] = {{0, 0}, {3, 0}, {4, 1}, {7, 2}, {9, 2}, {1000, 2}};
    for (auto [pos, line] : lineFromChar) EXPECT_EQ(Send(mle, MLM_LINEFROMCHAR, MPFROMLONG(pos)), line) << pos;
    // One line past the last gives the length of the text, here 9. OwnerProc needs this when its
    // cut reaches the last line. Higher numbers give -1.
    const std::pair<ULONG, LONG> charFromLine[] = {{0, 0}, {1, 4}, {2, 7}, {3, 9}, {4, -1}, {100, -1}};
    for (auto [line, pos] : charFromLine) EXPECT_EQ(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(line)), pos) << line;

    // The anchor is clamped to 9 and lies behind the cursor. Anchor and cursor keep that
    // direction, while the minimum and maximum are sorted.
    Send(mle, MLM_SETSEL, MPFROMLONG(100), MPFROMLONG(1));
    EXPECT_EQ(Sel(MLFQS_ANCHORSEL), 9);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 1);
    EXPECT_EQ(Sel(MLFQS_MINSEL), 1);
    EXPECT_EQ(Sel(MLFQS_MAXSEL), 9);

    char buffer[16] = {0};
    // Limits the export to four bytes, which takes the first line with both bytes of its line end.
    ULONG size = 4;
    EXPECT_EQ(Send(mle, MLM_EXPORTTEXT, MPFROMP(buffer), MPFROMP(&size)), 4);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(buffer, 4), "ab\r\n");

    char text[64];
    EXPECT_EQ(WinQueryWindowText(mle, sizeof text, text), 9);
    EXPECT_STREQ(text, "ab\r\ncd\nef");
    EXPECT_EQ(WinQueryWindowTextLength(mle), 9);
    // The window text and the control's text are the same thing, so this replaces the whole
    // content and the lines are counted anew.
    WinSetWindowText(mle, "new\ntext");
    EXPECT_EQ(Text(), "new\ntext");
    EXPECT_EQ(LineCount(), 2);
}

// ---- the view -------------------------------------------------------------------

TEST_F(Mle, TheViewFollowsNewTextOnlyWhileItShowsTheEnd) {
    // 100 lines that each end in a newline give 101 lines, the last one empty.
    Append(Lines(0, 100));
    LONG page = Page();
    ASSERT_GT(page, 3);
    EXPECT_EQ(FirstLine(), LineCount() - page) << "the last (empty) line sits at the bottom";
    Append(Lines(100, 110));
    EXPECT_EQ(FirstLine(), LineCount() - page);

    // Scrolled back, the view stays with its text, also when lines above it go.
    Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, 2);
    // Two notches at three lines each.
    EXPECT_EQ(FirstLine(), LineCount() - page - 6);
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(ULONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(50)))));
    EXPECT_EQ(TopLineText(), "L050-abcd");
    Append(Lines(110, 120));
    EXPECT_EQ(TopLineText(), "L050-abcd");
    // 300 bytes are 30 lines, all above the view. The same text stays on top, so its line number
    // drops from 50 to 20.
    Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(30 * 10));
    EXPECT_EQ(TopLineText(), "L050-abcd");
    EXPECT_EQ(FirstLine(), 20);

    // Back at the end, it follows again, also while the owner trims at the limit.
    Key(VK_END, 0, true);
    EXPECT_EQ(FirstLine(), LineCount() - page);
    // The limit is the present length, so each 10-byte line appended below is 10 over and costs
    // one line at the front. That gives one notification per append, 30 in all, with the number of
    // lines unchanged.
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(Send(mle, MLM_QUERYTEXTLENGTH))));
    for (int i = 0; i < 30; ++i) {
        Append(Lines(200 + i, 201 + i));
        ASSERT_EQ(FirstLine(), LineCount() - page) << i;
    }
    EXPECT_EQ(overflows.size(), 30u);
}

TEST_F(Mle, ResizingAndANewFontKeepTheEndInView) {
    Append(Lines(0, 100));
    // With SWP_SIZE alone the position and the place in the stacking order are left as they are.
    WinSetWindowPos(mle, 0, 0, 0, kWidth, kHeight / 2, SWP_SIZE);
    EXPECT_LT(Page(), LineCount());
    EXPECT_EQ(FirstLine(), LineCount() - Page());
    WinSetWindowPos(mle, 0, 0, 0, kWidth, kHeight, SWP_SIZE);
    EXPECT_EQ(FirstLine(), LineCount() - Page());
    LONG page = Page();
    const char font[] = "20.DejaVu Sans Mono";
    // The length includes the terminating zero, as sizeof on the array gives it.
    WinSetPresParam(mle, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font));
    EXPECT_LT(Page(), page);
    // Page has to be asked again here, since taller lines mean fewer of them in the same pane.
    EXPECT_EQ(FirstLine(), LineCount() - Page());
}

// At the end the last line stands wholly above the horizontal bar, at any
// height (rarely a whole number of rows) and after the pane is resized.
TEST_F(Mle, AtTheEndTheLastLineIsNeverUnderTheHorizontalBar) {
    struct Case {
        const char* name;
        const char* last;  // the text's end
        LONG heights[3];   // the pane's height, then two resizes
    };
    const Case cases[] = {
        {"a last line without a line feed", "LAST-LINE", {kHeight, kHeight / 2 + 5, kHeight - 7}},
        {"a last line with one", "LAST-LINE\n", {kHeight - 3, kHeight / 3 + 1, kHeight}},
        {"rows that just fit", "LAST-LINE", {2 + pm::mle::kScrollBarSize + 6 * 17, kHeight - 1, kHeight / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
        for (LONG height : c.heights) {
            SCOPED_TRACE(height);
            WinSetWindowPos(mle, 0, 0, 0, kWidth, height, SWP_SIZE);
            Append(Lines(0, 60));
            Append(c.last);
            Pump();
            const pm::mle::MleState& st = *pm::mle::StateOf(mle);
            std::size_t lastText =
                std::string(c.last).back() == '\n' ? st.text.LineCount() - 2 : st.text.LineCount() - 1;
            for (std::size_t line : {lastText, st.text.LineCount() - 1}) {
                LONG bottom = pm::mle::LineTop(st, line) - st.lineHeight;
                EXPECT_GE(bottom, pm::mle::HorizontalBar(st).yTop) << "line " << line;
            }
            // And it is drawn there: the row above the bar holds its ink.
            const gpi::Surface screen = Screen();
            LONG rowTop = pm::mle::LineTop(st, lastText);
            int ink = 0;
            RECTL text = pm::mle::TextArea(st);
            for (LONG y = rowTop - st.lineHeight; y < rowTop; ++y)
                for (LONG x = text.xLeft; x < text.xRight; ++x)
                    if (screen.Pixel(x, y) != 0xFFFFFF) ++ink;
            EXPECT_GT(ink, 0) << "the last line's row shows text";
        }
    }
}

TEST_F(Mle, TheWheelAndTheScrollBarScroll) {
    Insert(Lines(0, 100));
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(0), MPVOID);  // a read-only view scrolls only when told
    ASSERT_EQ(FirstLine(), 0);
    LONG page = LONG(pm::mle::PageLines(*pm::mle::StateOf(mle)));

    Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, -1);
    EXPECT_EQ(FirstLine(), 3);
    Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, 1);
    EXPECT_EQ(FirstLine(), 0);

    // A click on the track below the thumb pages down.
    int barX = kWidth - 1 - pm::mle::kScrollBarSize / 2;
    // Clears the border and the strip that the horizontal bar takes at the bottom, so the click
    // falls on the lowest part of the track. The view is at the top, so the thumb is well above
    // it.
    int trackBottomY = 1 + pm::mle::kScrollBarSize + 2;
    Mouse(host::Event::MouseButton, barX, trackBottomY, true);
    Mouse(host::Event::MouseButton, barX, trackBottomY, false);
    EXPECT_EQ(FirstLine(), page);

    // Dragging the thumb to the bottom shows the end, the last line at the bottom.
    pm::mle::Thumb thumb = pm::mle::VerticalThumb(*pm::mle::StateOf(mle));
    ASSERT_TRUE(thumb.shown);
    // The thumb's start is measured downwards from the top of the track while y grows upwards.
    // Half its length more gives the middle of the thumb.
    int thumbY = thumb.track.yTop - thumb.start - thumb.length / 2;
    Mouse(host::Event::MouseButton, barX, thumbY, true);
    // Moves far below the window, so the scroll position has to stop at its maximum.
    Mouse(host::Event::MouseMove, barX, thumbY - kHeight);
    Mouse(host::Event::MouseButton, barX, thumbY - kHeight, false);
    EXPECT_EQ(FirstLine(), LineCount() - page);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 0) << "scrolling does not move the cursor";
}

// ---- keys and the clipboard --------------------------------------------------

TEST_F(Mle, CtrlAAndCtrlCCopyExactlyTheText) {
    // Holds both kinds of line end, a two-byte character, a byte that is not valid UTF-8 and a
    // tab. Copying must not normalise or replace any of them.
    const std::string text = "one\r\ntwo \xC3\xA9 \xFF\n\tend";
    Insert(text);
    Key(0, 'a', true);
    Key(0, 'c', true);
    EXPECT_EQ(host::headless::Clipboard(false), text);
    // "one\r\n" takes positions 0 to 4, so 5 to 8 is "two".
    Send(mle, MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(8));
    Key(VK_INSERT, 0, true);
    EXPECT_EQ(host::headless::Clipboard(false), "two");
}

TEST_F(Mle, ReadOnlyIgnoresTypingButTheCursorMoves) {
    Insert("abc\ndef");
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(0), MPVOID);  // a read-only view scrolls only when told
    // Text input, the two deleting keys and pasting each try to change the text; the cursor is
    // still at 0 after them.
    Type("x");
    Key(VK_BACKSPACE, 0x08);
    Key(VK_DELETE, 0);
    Key(0, 'v', true);
    EXPECT_EQ(Text(), "abc\ndef");
    Key(VK_RIGHT, 0);
    Key(VK_DOWN, 0);
    // Right goes to position 1 and Down keeps column 1 in the line that starts at 4, which gives
    // 5.
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 5);
    Key(VK_END, 0, false, true);
    EXPECT_EQ(Sel(MLFQS_ANCHORSEL), 5);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 7);

    Send(mle, MLM_SETREADONLY, MPFROMLONG(FALSE));
    // Typing replaces the selected "ef" left by Shift+End.
    Type("\xC3\xB6!");
    Key(VK_NEWLINE, 0x0D);
    EXPECT_EQ(Text(), "abc\nd\xC3\xB6!\n");
    Key(VK_BACKSPACE, 0x08);
    // The first Backspace removed the newline and this one removes "!". The two-byte character
    // before them stays whole.
    Key(VK_BACKSPACE, 0x08);
    EXPECT_EQ(Text(), "abc\nd\xC3\xB6");
}

// ---- the mouse ----------------------------------------------------------------

TEST_F(Mle, ADragSelectsAndBecomesThePrimarySelection) {
    Insert("alpha beta\ngamma delta\nlast");
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(0), MPVOID);  // a read-only view scrolls only when told
    // Takes the focus away first, so that the click has something to change.
    WinSetFocus(HWND_DESKTOP, owner);
    Mouse(host::Event::MouseButton, ColumnX(0), RowY(0), true);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), mle) << "a click takes the focus";
    Mouse(host::Event::MouseMove, ColumnX(5), RowY(1));
    Mouse(host::Event::MouseButton, ColumnX(5), RowY(1), false);
    EXPECT_EQ(Sel(MLFQS_MINSEL), 0);
    EXPECT_EQ(Sel(MLFQS_MAXSEL), 16);
    EXPECT_EQ(host::headless::Clipboard(true), "alpha beta\ngamma");

    Mouse(host::Event::MouseButton, ColumnX(8), RowY(1), true, 2);  // double click: the word
    Mouse(host::Event::MouseButton, ColumnX(8), RowY(1), false);
    EXPECT_EQ(host::headless::Clipboard(true), "delta");
    Mouse(host::Event::MouseButton, ColumnX(8), RowY(1), true, 3);  // triple click: the line
    Mouse(host::Event::MouseButton, ColumnX(8), RowY(1), false);
    // A triple click takes the newline with the line, unlike a double click, which takes the word
    // alone.
    EXPECT_EQ(host::headless::Clipboard(true), "gamma delta\n");

    Mouse(host::Event::MouseButton, ColumnX(2), RowY(0), true);  // Shift+click extends from the anchor
    Mouse(host::Event::MouseButton, ColumnX(2), RowY(0), false);
    // Built by hand because Mouse has no way to hold Shift.
    host::Event shiftClick;
    shiftClick.kind = host::Event::MouseButton;
    shiftClick.window = HostWindow();
    shiftClick.x = ColumnX(2), shiftClick.y = RowY(2);
    shiftClick.button = 1, shiftClick.down = true, shiftClick.shift = true;
    host::headless::Inject(shiftClick);
    shiftClick.down = false;
    host::headless::Inject(shiftClick);
    Pump();
    EXPECT_EQ(Sel(MLFQS_ANCHORSEL), 2);
    // "last" starts at 23, so column 2 is 25. The anchor stays where the plain click put it.
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 25);
}

TEST_F(Mle, DraggingBelowThePaneScrollsAndSelectsOn) {
    Insert(Lines(0, 100));
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(0), MPVOID);  // a read-only view scrolls only when told
    Mouse(host::Event::MouseButton, ColumnX(0), RowY(0), true);
    // A negative y is below the window. No further mouse event follows, so the scrolling has to
    // continue by itself while messages are pumped.
    Mouse(host::Event::MouseMove, ColumnX(3), -20);
    ASSERT_TRUE(PumpUntil([&] { return FirstLine() >= 5; }));
    Mouse(host::Event::MouseButton, ColumnX(3), -20, false);
    LONG cursorLine = Send(mle, MLM_LINEFROMCHAR, MPFROMLONG(ULONG(Sel(MLFQS_CURSORSEL))));
    EXPECT_GE(cursorLine, FirstLine() + Page() - 1) << "the selection reaches the bottom of the view";
    // The drag started at position 0, so the selection is the text up to its upper end.
    EXPECT_EQ(host::headless::Clipboard(true), Text().substr(0, std::size_t(Sel(MLFQS_MAXSEL))));
    EXPECT_FALSE(pm::mle::StateOf(mle)->autoscrolling) << "autoscrolling ends with the drag";
}

// ---- painting -------------------------------------------------------------------

// Scrolling moves the rows already shown (the host moves them too) and
// paints only what comes into view: after each step the host shows exactly
// what painting everything again shows, and a new line costs its own rows.
TEST_F(Mle, ScrollsMoveTheShownRowsAndPaintOnlyTheNewOnes) {
    Append(Lines(0, 100));
    Pump();
    auto repaintedScreen = [&] {
        WinInvalidateRect(frame, nullptr, TRUE);
        Pump();
        return Screen();
    };
    const LONG limit = Send(mle, MLM_QUERYTEXTLENGTH) + 200;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a line", [&] { Append(Lines(100, 101)); }},
        {"three lines in one frame",
         [&] {
             for (int i = 101; i < 104; ++i) Append(Lines(i, i + 1));
         }},
        {"a line in two pieces, two frames",
         [&] {
             Append("half");
             Pump();
             Append(" done\n");
         }},
        {"more lines than a page", [&] { Append(Lines(104, 104 + Page() + 2)); }},
        {"the wheel up, then down",
         [&] {
             Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, 1);
             Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, -1);
         }},
        {"a selection, then a line",
         [&] {
             Send(mle, MLM_SETSEL, MPFROMLONG(ULONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(ULONG(FirstLine() + 1))))),
                  MPFROMLONG(ULONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(ULONG(FirstLine() + 2))) + 3)));
             Append(Lines(130, 131));
         }},
        {"a line wider than the pane: the horizontal thumb appears",
         [&] { Append(std::string(kWidth / 2, 'w') + "\n"); }},
        {"a wider one: the thumb shrinks", [&] { Append(std::string(kWidth, 'w') + "\n"); }},
        {"the widest line deleted: the thumb grows",
         [&] {
             const LONG line = Send(mle, MLM_QUERYLINECOUNT) - 2;
             const LONG start = Send(mle, MLM_CHARFROMLINE, MPFROMLONG(ULONG(line)));
             Send(mle, MLM_DELETE, MPFROMLONG(ULONG(start)), MPFROMLONG(ULONG(kWidth + 1)));
         }},
        {"lines trimmed at the limit while following",
         [&] {
             Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(limit)));
             for (int i = 200; i < 230; ++i) Append(Lines(i, i + 1));
         }},
        {"scrolled back while lines come and go",
         [&] {
             Mouse(host::Event::MouseWheel, kWidth / 2, kHeight / 2, false, 1, 1);
             for (int i = 230; i < 240; ++i) Append(Lines(i, i + 1));
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        Pump();
        const gpi::Surface shown = Screen();
        EXPECT_EQ(shown.Pixels(), repaintedScreen().Pixels()) << what;
    }

    Key(VK_END, 0, true);
    Pump();
    const host::headless::WindowState before = host::headless::State(HostWindow());
    Append(Lines(300, 301));
    Pump();
    const host::headless::WindowState after = host::headless::State(HostWindow());
    EXPECT_GT(after.copies, before.copies) << "the rows shown were moved, not sent again";
    EXPECT_LT(after.presentedPixels - before.presentedPixels, kWidth * kHeight / 3)
        << "the new row, the one above it and the scroll bars; not the pane";
    EXPECT_EQ(Screen().Pixels(), repaintedScreen().Pixels());
}

// A window that painted nothing for a while gives its framebuffer back, and
// once something changes it is made again and painted whole.
TEST_F(Mle, AnIdleWindowGivesItsFramebufferBackAndPaintsItWholeAgain) {
    Append(Lines(0, 100));
    Pump();
    pm::Window* top = pm::Find(frame);
    // Another thread wakes the waiting loop now and then (a timer would keep the framebuffer).
    std::atomic<bool> done{false};
    std::thread waker([&] {
        while (!done) {
            WinPostMsg(owner, WM_USER, MPVOID, MPVOID);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QMSG qmsg;
    while (!top->backing.Released() && std::chrono::steady_clock::now() < giveUp && WinGetMsg(0, &qmsg, 0, 0, 0))
        WinDispatchMsg(0, &qmsg);
    done = true;
    waker.join();
    Pump();
    ASSERT_TRUE(top->backing.Released());
    EXPECT_EQ(top->backing.HeldBytes(), 0u);
    EXPECT_GE(host::headless::State(HostWindow()).idles, 1) << "the host may give back what it keeps too";

    Append(Lines(100, 101));
    Pump();
    EXPECT_FALSE(top->backing.Released());
    const gpi::Surface shown = Screen();
    WinInvalidateRect(frame, nullptr, TRUE);
    Pump();
    EXPECT_EQ(shown.Pixels(), Screen().Pixels());
}

TEST_F(Mle, InsertsOnlyInvalidateAndOnePumpPaintsThemAll) {
    // Without the focus there is no blinking caret to add frames to the count.
    WinSetFocus(HWND_DESKTOP, owner);
    Pump();
    int before = Presents();
    for (int i = 0; i < 100; ++i) Insert("chunk " + std::to_string(i) + "\n");
    EXPECT_EQ(Presents(), before) << "nothing is drawn while inserting";
    Pump();
    EXPECT_EQ(Presents(), before + 1);
    gpi::Surface screen = Screen();
    // The rows that fit between the two border lines and above the horizontal bar. With the view
    // at the end, the empty last line is row `rows - 1` and the last chunk is the row above it.
    int rows = (kHeight - 2 - pm::mle::kScrollBarSize) / lineHeight;
    EXPECT_GT(InkInRow(screen, 0), 0);
    EXPECT_GT(InkInRow(screen, rows - 2), 0);
    EXPECT_EQ(InkInRow(screen, rows - 1), 0) << "the empty last line, no caret without the focus";
    WinSetFocus(HWND_DESKTOP, mle);
    Pump();
    // The row holds no text, so the ink is exactly the caret: a solid bar as high as the line.
    EXPECT_EQ(InkInRow(Screen(), rows - 1), lineHeight * pm::mle::kCaretWidth) << "the caret";
}

TEST_F(Mle, TheSelectionIsHighlightedAndACharacterSplitAcrossInsertsHeals) {
    Insert("Hello \xC3");
    Insert("\xA9t\xC3\xA9\nworld");
    Pump();
    gpi::Surface split = Screen();
    WinSetWindowText(mle, "Hello \xC3\xA9t\xC3\xA9\nworld");
    Send(mle, MLM_SETSEL, MPFROMLONG(ULONG(-1)), MPFROMLONG(ULONG(-1)));  // the caret where it was
    Pump();
    gpi::Surface whole = Screen();
    EXPECT_EQ(split.Pixels(), whole.Pixels());
    EXPECT_GT(InkInRow(whole, 0), 0);
    EXPECT_EQ(InkInRow(whole, 2), 0);

    EXPECT_EQ(InkInRow(whole, 1, 0x3874D8, true), 0);
    Send(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(16));  // into "world"
    Pump();
    EXPECT_GT(InkInRow(Screen(), 1, 0x3874D8, true), 0);
}

TEST_F(Mle, TheEndOfAVeryLongLineCanBeScrolledTo) {
    std::string line(100 * 1024, 'x');
    line += "END";
    Insert(line);
    Key(VK_END, 0);
    Pump();
    gpi::Surface screen = Screen();
    EXPECT_GT(InkInRow(screen, 0), 0);
    pm::mle::MleState* s = pm::mle::StateOf(mle);
    // The offset is in pixels and has to exceed the width of the x's less one pane, so it must not
    // be capped at some smaller range.
    EXPECT_GT(s->xOffset, 100 * 1024 * charWidth - kWidth);
    // A click there lands on the character under the pointer.
    Mouse(host::Event::MouseButton, ColumnX(10), RowY(0), true);
    Mouse(host::Event::MouseButton, ColumnX(10), RowY(0), false);
    // The margin and a character cut off at the left edge can shift the result by one, hence the
    // tolerance below.
    LONG expected = (s->xOffset + 10 * charWidth) / charWidth;
    EXPECT_NEAR(Sel(MLFQS_CURSORSEL), expected, 1);
    Key(VK_HOME, 0);
    EXPECT_EQ(s->xOffset, 0);
}

TEST_F(Mle, InTerminalModeSgrRunsDrawInTheirColours) {
    EXPECT_EQ(Send(mle, MLM_SETTERMINALMODE, MPFROMLONG(TRUE)), FALSE);
    WinSetFocus(HWND_DESKTOP, owner);  // no caret
    Append("\x1b[31mred\x1b[0m and \x1b[7minv\x1b[27m\n");
    EXPECT_EQ(Text(), "red and inv\n");
    Pump();
    gpi::Surface screen = Screen();
    // Pixels of row 0 within columns [from, to) that `is` picks.
    auto count = [&](int from, int to, auto is) {
        int n = 0;
        int top = kHeight - 1;
        for (int y = top - lineHeight; y < top; ++y)
            for (int x = ColumnX(from) - charWidth / 4; x < ColumnX(to) - charWidth / 4; ++x)
                if (is(screen.Pixel(x, y))) ++n;
        return n;
    };
    auto red = [](std::uint32_t p) { return (p >> 16) > 0x90 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    auto black = [](std::uint32_t p) { return p == 0x000000; };
    EXPECT_GT(count(0, 3, red), 0) << "\"red\" in red";
    EXPECT_EQ(count(0, 3, black), 0);
    EXPECT_EQ(count(4, 7, red), 0) << "\"and\" after the reset in the control's own black";
    EXPECT_GT(count(4, 7, black), 0);
    // Inverse: the cells filled with the foreground, the letters in the background's white.
    EXPECT_GT(count(8, 11, black), charWidth * lineHeight * 3 / 2);
    EXPECT_EQ(Send(mle, MLM_SETTERMINALMODE, MPFROMLONG(FALSE)), TRUE);
}

// ---- finding -------------------------------------------------------------------------

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// What a search of the whole text from scratch finds.
Spans FoundAfresh(const std::string& text, const std::string& needle) {
    text::Finder finder(needle);
    Spans found;
    for (std::size_t from = 0;;) {
        auto match = finder.Next(text, from);
        if (match.first == text::Finder::kNone) return found;
        found.push_back(match);
        from = match.second;
    }
}

Spans Highlighted(HWND mle) {
    const pm::mle::MleState& s = *pm::mle::StateOf(mle);
    Spans spans;
    for (const pm::mle::FoundSpan& f : pm::mle::MatchesIn(s, 0, s.text.Length())) spans.emplace_back(f.from, f.to);
    return spans;
}

// Output streaming in and trimmed at the limit: after every chunk the
// matches are exactly those a search from scratch finds, the count says so,
// and the owner heard of every change.
TEST_F(Mle, MatchesFollowStreamingOutputAndTrimmingExactly) {
    Send(mle, MLM_SETTERMINALMODE, MPFROMLONG(TRUE));
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(2000));
    Append("warning: first\n");
    EXPECT_EQ(Send(mle, MLM_SETFINDTEXT, MPFROMP("warning")), 1);
    const std::string chunks[] = {
        "ok\nWARNING: loud\n",                          // another case
        "\x1b[31mwar\x1b[1mning\x1b[0m: in colours\n",  // across runs of colour
        "a warn",                                       // split between two chunks...
        "ing that heals\n",                             // ...found once whole
        "progress 10%\rwarning at 20%\n",               // rewritten by a carriage return
        "cafe",                                         // a match at the end...
        "\xCC\x81 is no cafe\n",                        // ...undone by a combining accent
    };
    int told = findChanges;
    for (const std::string& chunk : chunks) {
        SCOPED_TRACE(chunk);
        Append(chunk);
        EXPECT_EQ(Highlighted(mle), FoundAfresh(Text(), "warning"));
        EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES), LONG(FoundAfresh(Text(), "warning").size()));
    }
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES), 5);
    EXPECT_GT(findChanges, told);

    // Trimming takes the oldest matches, also one cut in two at the trim boundary.
    Send(mle, MLM_SETFINDTEXT, MPFROMP("cafe"));
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES), 1) << "only the cafe without an accent";
    Send(mle, MLM_SETFINDTEXT, MPFROMP("warning"));
    for (int i = 0; i < 200; ++i) {
        Append("line " + std::to_string(i) + (i % 7 ? " quiet\n" : " warning\n"));
        ASSERT_EQ(Highlighted(mle), FoundAfresh(Text(), "warning")) << i;
    }
    std::string text = Text();
    ASSERT_LE(text.size(), 2000u);
    ASSERT_EQ(Send(mle, MLM_QUERYFINDMATCHES), LONG(FoundAfresh(text, "warning").size()));
    Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(LONG(text.find("warning") + 3)));  // into the first match
    EXPECT_EQ(Highlighted(mle), FoundAfresh(Text(), "warning"));

    // The current match goes on being the same one until it is trimmed away.
    ULONG current = 0;
    Send(mle, MLM_FINDNEXT, MPFROMLONG(TRUE));
    LONG count = Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current));
    EXPECT_EQ(current, 2u);
    std::size_t currentAt = Highlighted(mle)[1].first;
    std::size_t cut = Highlighted(mle)[0].second;
    Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(LONG(cut)));
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current)), count - 1);
    EXPECT_EQ(current, 1u);
    EXPECT_EQ(Highlighted(mle)[0].first, currentAt - cut) << "the same match, moved with its text";
    Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(LONG(Highlighted(mle)[0].second)));
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current)), count - 2);
    EXPECT_EQ(current, 1u) << "the next one becomes current";

    // Clearing the text leaves nothing to find; stopping finding highlights nothing.
    Send(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current)), 0);
    EXPECT_EQ(current, 0u);
    Append("warning\n");
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES), 1);
    Send(mle, MLM_SETFINDTEXT, MPVOID);
    EXPECT_EQ(Send(mle, MLM_QUERYFINDMATCHES), 0);
    EXPECT_TRUE(Highlighted(mle).empty());
}

// Next and previous go round the matches and bring each into view; every
// match is drawn highlighted, the current one in a colour of its own.
TEST_F(Mle, NextAndPreviousGoRoundTheMatchesShowingEachHighlighted) {
    // Lines 3, 8, 13, ... 98 hold a needle: 20 matches.
    for (int i = 0; i < 100; ++i) Append(i % 5 == 3 ? "a needle here\n" : "hay " + std::to_string(i) + "\n");
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(10))));
    EXPECT_EQ(Send(mle, MLM_SETFINDTEXT, MPFROMP("Needle")), 0) << "a capital makes it exact";
    EXPECT_EQ(Send(mle, MLM_SETFINDTEXT, MPFROMP("needle")), 20);
    ULONG current = 0;
    Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current));
    EXPECT_EQ(current, 3u) << "the first at or after the top of the view";
    auto lineOf = [](ULONG match) { return LONG(3 + 5 * (match - 1)); };
    // Far away (round the end and back), each comes into view.
    struct Step {
        bool forward;
        ULONG expected;
    };
    const Step steps[] = {{true, 4}, {false, 3}, {false, 2}, {false, 1}, {false, 20}, {true, 1}, {true, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        EXPECT_EQ(Send(mle, MLM_FINDNEXT, MPFROMLONG(step.forward)), LONG(step.expected));
        Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current));
        EXPECT_EQ(current, step.expected);
        EXPECT_LE(FirstLine(), lineOf(current));
        EXPECT_LT(lineOf(current), FirstLine() + Page()) << "the current match is in view";
    }

    // Pixels: the current match in its colour, the others in theirs.
    while (current != 11) current = ULONG(Send(mle, MLM_FINDNEXT, MPFROMLONG(TRUE)));  // line 53
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(50))));
    WinSetFocus(HWND_DESKTOP, owner);
    Pump();
    gpi::Surface screen = Screen();
    const int needle = 6 * charWidth * lineHeight;  // the cells of "needle"
    EXPECT_GT(InkInRow(screen, 3, 0xFF9632, true), needle / 2) << "the current match";
    EXPECT_EQ(InkInRow(screen, 3, 0xFFE35B, true), 0);
    EXPECT_GT(InkInRow(screen, 8, 0xFFE35B, true), needle / 2) << "another match";
    EXPECT_EQ(InkInRow(screen, 8, 0xFF9632, true), 0);
    EXPECT_EQ(InkInRow(screen, 4, 0xFFE35B, true), 0) << "no highlight where nothing matches";
    Send(mle, MLM_FINDNEXT, MPFROMLONG(TRUE));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(Send(mle, MLM_CHARFROMLINE, MPFROMLONG(50))));
    Pump();
    screen = Screen();
    EXPECT_GT(InkInRow(screen, 3, 0xFFE35B, true), needle / 2) << "no longer current";
    EXPECT_GT(InkInRow(screen, 8, 0xFF9632, true), needle / 2) << "the current one now";
}

// ---- wrapping long lines --------------------------------------------------------

// "a000 a001 ...": words of four characters and a blank, `count` of them.
std::string Words(char tag, int count) {
    std::string out;
    char word[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(word, sizeof word, "%s%c%03d", i ? " " : "", tag, i);
        out += word;
    }
    return out;
}

class Wrapped : public Mle {
protected:
    void SetUp() override {
        Mle::SetUp();
        EXPECT_EQ(Send(mle, MLM_SETWRAP, MPFROMLONG(TRUE)), FALSE);
        EXPECT_EQ(Send(mle, MLM_QUERYWRAP), TRUE);
    }
    pm::mle::MleState& State() { return *pm::mle::StateOf(mle); }
    // Words of five cells (the last one's blank hangs) that fit in a row.
    int WordsPerRow() { return (pm::mle::WrapWidth(State()) / charWidth + 1) / 5; }
    LONG Rows() { return LONG(pm::mle::RowCount(State())); }
    // The rightmost column of the text area with ink in a row, -1 none.
    int RightmostInk(const gpi::Surface& screen, int row, int width = kWidth) const {
        int top = kHeight - 1 - row * lineHeight, right = -1;
        for (int y = top - lineHeight; y < top; ++y)
            for (int x = 1; x < width - 1 - pm::mle::kScrollBarSize; ++x)
                if (screen.Pixel(x, y) != 0xFFFFFF) right = std::max(right, x);
        return right;
    }
    // What painting the whole control afresh shows.
    gpi::Surface Repainted() {
        WinInvalidateRect(mle, nullptr, FALSE);
        Pump();
        return Screen();
    }
};

TEST_F(Wrapped, LongLinesBreakAtWordsAndCopyAsWritten) {
    const int perRow = WordsPerRow();
    ASSERT_GE(perRow, 4);
    const std::string line = Words('a', perRow * 3 + 1);  // four rows, the last holding one word
    const std::string text = line + "\nshort\n" + line;
    Insert(text);
    WinSetFocus(HWND_DESKTOP, owner);
    Pump();
    EXPECT_EQ(Rows(), 4 + 1 + 4);
    EXPECT_EQ(LineCount(), 3) << "rows are not lines";
    gpi::Surface screen = Screen();
    const int textRight = 1 + pm::mle::kMargin + pm::mle::WrapWidth(State());
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_GT(InkInRow(screen, row), 0);
        EXPECT_LT(RightmostInk(screen, row), textRight) << "nothing runs past the view's width";
    }
    EXPECT_LT(RightmostInk(screen, 3), 1 + pm::mle::kMargin + 5 * charWidth) << "one word in the last row";
    EXPECT_LT(RightmostInk(screen, 4), 1 + pm::mle::kMargin + 6 * charWidth) << "then the next line";
    EXPECT_TRUE(pm::IsEmpty(pm::mle::HorizontalBar(State()))) << "no horizontal bar while wrapping";
    EXPECT_EQ(State().xOffset, 0);

    // Ctrl+A, Ctrl+C: the text as written, without the rows' breaks.
    WinSetFocus(HWND_DESKTOP, mle);
    Key(0, 'a', true);
    Key(0, 'c', true);
    EXPECT_EQ(host::headless::Clipboard(false), text);

    // A selection over rows: highlighted in each row it crosses, copied whole.
    const LONG rowStart = 5 * perRow;  // the second row's first character
    Send(mle, MLM_SETSEL, MPFROMLONG(2), MPFROMLONG(ULONG(rowStart + 2)));
    Key(VK_INSERT, 0, true);
    EXPECT_EQ(host::headless::Clipboard(false), line.substr(2, std::size_t(rowStart)));
    screen = Screen();
    EXPECT_GT(InkInRow(screen, 0, 0x3874D8, true), 0);
    EXPECT_GT(InkInRow(screen, 1, 0x3874D8, true), 0);
    EXPECT_EQ(InkInRow(screen, 2, 0x3874D8, true), 0);
    EXPECT_EQ(Repainted().Pixels(), screen.Pixels()) << "the selection's rows were all invalidated";
}

TEST_F(Wrapped, TheCaretAndTheKeysGoByRows) {
    const int perRow = WordsPerRow();
    Insert(Words('b', perRow * 3) + "\nend");
    const LONG rowChars = 5 * perRow;
    // A click on the second row's third column.
    Mouse(host::Event::MouseButton, ColumnX(2), RowY(1), true);
    Mouse(host::Event::MouseButton, ColumnX(2), RowY(1), false);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), rowChars + 2);
    Key(VK_DOWN, 0);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 2 * rowChars + 2) << "Down: the next row, not the next line";
    Key(VK_UP, 0);
    Key(VK_UP, 0);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), 2);
    // Past a row's end (its hanging blank): still on that row.
    Mouse(host::Event::MouseButton, kWidth - 20, RowY(0), true);
    Mouse(host::Event::MouseButton, kWidth - 20, RowY(0), false);
    EXPECT_EQ(Sel(MLFQS_CURSORSEL), rowChars - 1);
    // The caret is drawn in the row it is on: at the start of the third row.
    Send(mle, MLM_SETSEL, MPFROMLONG(ULONG(2 * rowChars)), MPFROMLONG(ULONG(2 * rowChars)));
    Pump();
    gpi::Surface screen = Screen();
    const int caretX = 1 + pm::mle::kMargin - 1;
    auto caretIn = [&](int row) {
        int y = kHeight - 1 - row * lineHeight - lineHeight / 2;
        return screen.Pixel(caretX, y) != 0xFFFFFF;
    };
    EXPECT_TRUE(caretIn(2));
    EXPECT_FALSE(caretIn(1));
    EXPECT_FALSE(caretIn(3));
    // Its character box for a screen reader is there too.
    RECTL box{};
    ASSERT_TRUE(Send(mle, pm::WM_ACCESSCHARBOX, MPFROMLONG(ULONG(2 * rowChars)), MPFROMP(&box)));
    EXPECT_EQ(box.yTop, kHeight - 1 - 2 * lineHeight);
    EXPECT_EQ(box.xLeft, 1 + pm::mle::kMargin);
}

// Home and End go to the ends of the row the cursor is on; pressed again at
// a wrapped row's end, to the line's.  A cursor that End put at a row's end
// stays on that row (its position is also the next row's start), so Up,
// Down, Home, the caret and a selection to there all keep to it.
TEST_F(Wrapped, HomeAndEndGoToTheRowsEndsThenTheLines) {
    const int perRow = WordsPerRow();
    const LONG R = 5 * perRow;                               // characters of a full row
    const LONG W = pm::mle::WrapWidth(State()) / charWidth;  // cells of a row broken inside a word
    const std::string words = Words('b', perRow * 3 + 1);    // rows 0..3, the last one word
    const LONG L = LONG(words.size());                       // the line's end
    const LONG X = L + 1 + 4;                                // the long word's line
    const std::string text = words + "\nend\n" + std::string(std::size_t(W) * 2 + 3, 'x');
    Insert(text);
    ASSERT_EQ(Rows(), 4 + 1 + 3);

    struct Press {
        USHORT vk;
        bool shift;
    };
    constexpr Press kHome{VK_HOME, false}, kEnd{VK_END, false}, kShiftHome{VK_HOME, true}, kShiftEnd{VK_END, true},
        kUp{VK_UP, false}, kDown{VK_DOWN, false};
    struct Case {
        const char* what;
        bool wrapped;
        LONG from;
        std::vector<Press> keys;
        LONG cursor, anchor;
        LONG row;             // the view row the cursor is on
        bool copies = false;  // the selection copied (Ctrl+Insert) is its text, as written
    };
    const Case cases[] = {
        {"Home in a later row: its start", true, R + 2, {kHome}, R, R, 1},
        {"Home twice: the line's start", true, R + 2, {kHome, kHome}, 0, 0, 0},
        {"Home in the first row", true, 2, {kHome}, 0, 0, 0},
        {"End: the row's end, on that row", true, R + 2, {kEnd}, 2 * R, 2 * R, 1},
        {"End twice: the line's end", true, R + 2, {kEnd, kEnd}, L, L, 3},
        {"End in the last row: the line's end", true, 3 * R + 1, {kEnd}, L, L, 3},
        {"End then Home: that row's start", true, R + 2, {kEnd, kHome}, R, R, 1},
        {"End then Down: the next row, at its end", true, R + 2, {kEnd, kDown}, 3 * R - 1, 3 * R - 1, 2},
        {"End then Up: the row above, at its end", true, R + 2, {kEnd, kUp}, R - 1, R - 1, 0},
        {"Shift+Home, Shift+End: from the row's start to its end",
         true,
         R + 2,
         {kShiftHome, kShiftEnd},
         2 * R,
         R + 2,
         1},
        {"Home, Shift+End: the row selected", true, R + 2, {kHome, kShiftEnd}, 2 * R, R, 1, true},
        {"Shift+End twice: to the line's end, no breaks copied",
         true,
         R + 2,
         {kShiftEnd, kShiftEnd},
         L,
         R + 2,
         3,
         true},
        {"A word longer than the row: End at the break", true, X + 1, {kHome, kShiftEnd}, X + W, X, 5, true},
        {"A word longer than the row: Home twice", true, X + W + 1, {kHome, kHome}, X, X, 5},
        {"Unwrapped: End goes to the line's end", false, R + 2, {kEnd}, L, L, 0},
        {"Unwrapped: Home goes to the line's start", false, R + 2, {kHome}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(mle, MLM_SETWRAP, MPFROMLONG(c.wrapped));
        Send(mle, MLM_SETSEL, MPFROMLONG(ULONG(c.from)), MPFROMLONG(ULONG(c.from)));
        for (const Press& p : c.keys) Key(p.vk, 0, false, p.shift);
        EXPECT_EQ(Sel(MLFQS_CURSORSEL), c.cursor);
        EXPECT_EQ(Sel(MLFQS_ANCHORSEL), c.anchor);
        EXPECT_EQ(LONG(pm::mle::CursorRow(State())), c.row);
        if (!c.copies) continue;
        Key(VK_INSERT, 0, true);
        const std::size_t from = std::size_t(std::min(c.cursor, c.anchor));
        const std::size_t to = std::size_t(std::max(c.cursor, c.anchor));
        EXPECT_EQ(host::headless::Clipboard(false), text.substr(from, to - from));
        EXPECT_EQ(host::headless::Clipboard(false).find('\n'), std::string::npos) << "no break of the rows copied";
    }

    // The caret End left is drawn at the end of its row, not at the next one's start.
    Send(mle, MLM_SETWRAP, MPFROMLONG(TRUE));
    Send(mle, MLM_SETSEL, MPFROMLONG(ULONG(R + 2)), MPFROMLONG(ULONG(R + 2)));
    Key(VK_END, 0);
    gpi::Surface screen = Screen();
    const int atRowEnd = 1 + pm::mle::kMargin + std::min<int>(int(R) * charWidth, pm::mle::WrapWidth(State())) - 1;
    const int atRowStart = 1 + pm::mle::kMargin - 1;
    EXPECT_NE(screen.Pixel(atRowEnd, RowY(1)), 0xFFFFFFu) << "the caret at the row's end";
    EXPECT_EQ(screen.Pixel(atRowStart, RowY(2)), 0xFFFFFFu) << "no caret at the next row's start";
    EXPECT_EQ(Repainted().Pixels(), screen.Pixels());
    // Home takes it off that row's end; the next row's start has no caret still.
    Key(VK_HOME, 0);
    screen = Screen();
    EXPECT_EQ(screen.Pixel(atRowEnd, RowY(1)), 0xFFFFFFu);
    EXPECT_NE(screen.Pixel(atRowStart, RowY(1)), 0xFFFFFFu);
    EXPECT_EQ(Repainted().Pixels(), screen.Pixels()) << "the rows the caret left were repainted";
}

TEST_F(Wrapped, AResizeBreaksTheRowsAgainAndKeepsTheTopLine) {
    const int perRow = WordsPerRow();
    std::string text;
    for (char tag = 'a'; tag <= 'z'; ++tag) text += Words(tag, perRow * 2) + "\n";
    Insert(text);
    const LONG tenth = Send(mle, MLM_CHARFROMLINE, MPFROMLONG(10));
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(ULONG(tenth)));
    EXPECT_EQ(Send(mle, MLM_QUERYFIRSTCHAR), tenth);
    const LONG rows = Rows();
    EXPECT_EQ(rows, 26 * 2 + 1);
    for (LONG width : {kWidth / 2, kWidth * 3 / 4, kWidth}) {
        SCOPED_TRACE(width);
        WinSetWindowPos(mle, 0, 0, 0, width, kHeight, SWP_SIZE);
        Pump();
        EXPECT_EQ(Send(mle, MLM_QUERYFIRSTCHAR), tenth) << "the top line stays at the top";
        gpi::Surface screen = Screen();
        EXPECT_LT(RightmostInk(screen, 0, width), 1 + pm::mle::kMargin + pm::mle::WrapWidth(State()));
        EXPECT_GT(RightmostInk(screen, 0, width), pm::mle::WrapWidth(State()) - 5 * charWidth) << "rows are filled";
        EXPECT_EQ(Repainted().Pixels(), screen.Pixels());
    }
    EXPECT_EQ(Rows(), rows);
    // A view at the end stays at the end.
    Send(mle, WM_VSCROLL, MPVOID, MPFROM2SHORT(0, SB_BOTTOM));
    WinSetWindowPos(mle, 0, 0, 0, kWidth / 2, kHeight, SWP_SIZE);
    EXPECT_TRUE(pm::mle::ShowsEnd(State()));
    EXPECT_GT(Rows(), rows);
    // Unwrapped again: one row a line, the top line kept, the bar back.
    Send(mle, MLM_SETFIRSTCHAR, MPFROMLONG(ULONG(tenth)));
    EXPECT_EQ(Send(mle, MLM_SETWRAP, MPFROMLONG(FALSE)), TRUE);
    EXPECT_EQ(FirstLine(), 10);
    EXPECT_EQ(Rows(), LineCount());
    EXPECT_FALSE(pm::IsEmpty(pm::mle::HorizontalBar(State())));
}

TEST_F(Wrapped, StreamedOutputTrimmedAtTheTopFollowsTheEndInRows) {
    const int perRow = WordsPerRow();
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(4096));
    Send(mle, MLM_SETTERMINALMODE, MPFROMLONG(TRUE));
    Send(mle, MLM_SETFINDTEXT, MPFROMP("needle"));
    WinSetFocus(HWND_DESKTOP, owner);
    // Lines of one to three rows, some coloured, every seventh with a match.
    for (int i = 0; i < 200; ++i) {
        std::string line = Words(char('a' + i % 26), perRow * (1 + i % 3));
        if (i % 5 == 0) line = "\x1b[31m" + line.substr(0, 20) + "\x1b[0m" + line.substr(20);
        if (i % 7 == 0) line += " needle";
        Append(line + "\n");
        if (i % 9 == 0) Pump();
    }
    Pump();
    EXPECT_FALSE(overflows.empty()) << "the top was trimmed";
    EXPECT_TRUE(pm::mle::ShowsEnd(State()));
    EXPECT_EQ(pm::mle::TopRow(State()), pm::mle::MaxTopRow(State()));
    gpi::Surface streamed = Screen();
    EXPECT_EQ(Repainted().Pixels(), streamed.Pixels()) << "streaming painted what a fresh paint does";
    ULONG current = 0;
    const LONG matches = Send(mle, MLM_QUERYFINDMATCHES, MPFROMP(&current));
    EXPECT_EQ(std::size_t(matches), [&] {
        std::size_t n = 0;
        for (std::size_t at = Text().find("needle"); at != std::string::npos; at = Text().find("needle", at + 1)) ++n;
        return n;
    }());
    // The current match in view on its wrapped row, highlighted there.
    Send(mle, MLM_FINDNEXT, MPFROMLONG(TRUE));
    Pump();
    gpi::Surface screen = Screen();
    int highlighted = 0;
    for (int row = 0; row < Page(); ++row) highlighted += InkInRow(screen, row, 0xFF9632, true);
    EXPECT_GT(highlighted, 3 * charWidth * lineHeight);
    const std::size_t matchPos = Text().find("needle", std::size_t(Send(mle, MLM_QUERYFIRSTCHAR)));
    ASSERT_NE(matchPos, std::string::npos);
    const std::size_t matchRow = pm::mle::RowOfPosition(State(), matchPos) - pm::mle::TopRow(State());
    EXPECT_GT(InkInRow(screen, int(matchRow), 0xFF9632, true) + InkInRow(screen, int(matchRow), 0xFFE35B, true), 0);
}

// ---- scrolls waiting for the frame ------------------------------------------------

// Rows of colours that differ from each other and from anything a control
// paints: a row put back one line off beside a scrolled pane shows.
MRESULT StripesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL paint{0, 0, 0, 0};
    HPS hps = WinBeginPaint(hwnd, 0, &paint);
    // The colour depends on y alone, so each row of pixels shows where it belongs. Just the
    // rectangle to be painted is filled, which leaves pixels wrongly moved outside it visible.
    if (gpi::PS* ps = gpi::FromHandle(hps))
        for (LONG y = paint.yBottom; y < paint.yTop; ++y)
            gpi::FillRect(*ps, RECTL{paint.xLeft, y, paint.xRight, y + 1}, 0x402000u + std::uint32_t(y) * 0x010103u);
    WinEndPaint(hps);
    return MRFROMLONG(0);
}

// Two panes with stripes between them.  A scroll moves the framebuffer's
// pixels only when they are next needed, once for all the scrolls of a pane
// since the last frame; what the host then shows must be what painting
// everything from scratch shows.
class PendingScrolls : public Mle {
protected:
    // The second edit control gets what is left: 420 - 170 - 80 = 170, as wide as the first.
    static constexpr LONG kPaneWidth = 170, kStripesWidth = 80;

    static void SetUpTestSuite() {
        // This function hides the one in Mle, and GoogleTest calls just this one, so the owner's
        // class has to be registered from here.
        Mle::SetUpTestSuite();
        ASSERT_TRUE(WinRegisterClass(0, "Stripes", StripesProc, 0, 0));
    }
    void SetUp() override {
        Mle::SetUp();
        WinSetWindowPos(mle, 0, 0, 0, kPaneWidth, kHeight, SWP_SIZE | SWP_MOVE);
        stripes = WinCreateWindow(owner, "Stripes", "", WS_VISIBLE, kPaneWidth, 0, kStripesWidth, kHeight, owner,
                                  HWND_TOP, 0, nullptr, nullptr);
        // The other id keeps OwnerProc from answering for this pane, as it trims the first one.
        other = WinCreateWindow(owner, WC_MLE, "", kViewerStyle, kPaneWidth + kStripesWidth, 0,
                                kWidth - kPaneWidth - kStripesWidth, kHeight, owner, HWND_TOP, kMleId + 1, nullptr,
                                nullptr);
        ASSERT_NE(stripes, 0u);
        ASSERT_NE(other, 0u);
        WinSetFocus(HWND_DESKTOP, owner);  // no caret, so no blinking
        // Forty lines are more than the pane holds, so both panes start scrolled to the end and a
        // further line moves their rows.
        Append(mle, Lines(0, 40));
        Append(other, Lines(500, 540));
        Pump();
    }

    static void Append(HWND pane, const std::string& text) {
        Send(pane, MLM_SETSEL, MPFROMLONG(16484), MPFROMLONG(16484));
        Send(pane, MLM_INSERT, MPFROMP(text.c_str()));
    }
    // Shows line `line` at the top of the pane.
    static void ShowAtTop(HWND pane, LONG line) {
        Send(pane, MLM_SETFIRSTCHAR, MPFROMLONG(ULONG(Send(pane, MLM_CHARFROMLINE, MPFROMLONG(ULONG(line))))));
    }
    // What the host shows after the frame (the rows it moved itself), then
    // what it shows once the framebuffer is presented whole, as when the
    // window is uncovered.
    std::pair<gpi::Surface, gpi::Surface> ShownAndExposed() {
        Pump();
        const gpi::Surface shown = Screen();
        host::Event e;
        e.kind = host::Event::Exposed;
        e.window = HostWindow();
        host::headless::Inject(e);
        Pump();
        return {shown, Screen()};
    }
    // Every pixel of the framebuffer wrong, then all of it painted again.
    gpi::Surface PaintedAfresh() {
        pm::Window* top = pm::Find(frame);
        top->backing.Framebuffer().Fill(0xFF00FFu);
        WinInvalidateRect(frame, nullptr, TRUE);
        Pump();
        return Screen();
    }

    HWND stripes = 0, other = 0;
};

TEST_F(PendingScrolls, ScrollsBetweenTwoFramesShowWhatPaintingAfreshShows) {
    const LONG page = Page();
    const std::vector<std::pair<const char*, std::function<void()>>> frames = {
        {"three lines, one at a time",
         [&] {
             for (int i = 40; i < 43; ++i) Append(mle, Lines(i, i + 1));
         }},
        {"lines in pieces",
         [&] {
             Append(mle, "part");
             Append(mle, " one\npart");
             Append(mle, " two\n");
         }},
        {"more lines than the page, one at a time",
         [&] {
             for (int i = 43; i < 43 + page + 2; ++i) Append(mle, Lines(i, i + 1));
         }},
        {"back by a few lines, forward by one",
         [&] {
             const LONG first = FirstLine();
             ShowAtTop(mle, first - 4);
             ShowAtTop(mle, first - 3);
         }},
        {"back by more than the page in two moves, forward by one of them",
         [&] {
             const LONG first = FirstLine();
             ShowAtTop(mle, first - (page - 1));
             ShowAtTop(mle, first - 2 * (page - 1));
             ShowAtTop(mle, first - (page - 1));
         }},
    };
    for (const auto& [what, frame] : frames) {
        const int copiesBefore = host::headless::State(HostWindow()).copies;
        frame();
        const auto [shown, exposed] = ShownAndExposed();
        const gpi::Surface afresh = PaintedAfresh();
        EXPECT_EQ(shown.Pixels(), afresh.Pixels()) << what;
        EXPECT_EQ(exposed.Pixels(), afresh.Pixels()) << what << ": the framebuffer";
        EXPECT_GT(host::headless::State(HostWindow()).copies, copiesBefore) << what << ": scrolled, not repainted";
    }
}

TEST_F(PendingScrolls, DrawingThroughASpaceAfterAScrollDrawsOnTheScrolledPixels) {
    Append(mle, Lines(40, 41));
    // Over the second row of text, which the scroll keeps and nothing paints again.
    const RECTL spot{10, kHeight - 1 - 2 * lineHeight + 2, 40, kHeight - 1 - lineHeight - 2};
    HPS hps = WinGetPS(mle);
    ASSERT_NE(gpi::FromHandle(hps), nullptr);
    gpi::FillRect(*gpi::FromHandle(hps), spot, 0x00C000u);
    WinReleasePS(hps);
    const auto [shown, exposed] = ShownAndExposed();
    const gpi::Surface afresh = PaintedAfresh();
    for (const gpi::Surface* screen : {&shown, &exposed}) {
        int drawn = 0, wrong = 0;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x) {
                const bool inSpot = x >= spot.xLeft && x < spot.xRight && y >= spot.yBottom && y < spot.yTop;
                if (inSpot) drawn += screen->Pixel(int(x), int(y)) == 0x00C000u;
                else wrong += screen->Pixel(int(x), int(y)) != afresh.Pixel(int(x), int(y));
            }
        const char* which = screen == &shown ? "after the frame" : "the framebuffer";
        EXPECT_EQ(drawn, (spot.xRight - spot.xLeft) * (spot.yTop - spot.yBottom)) << which << ": where it was drawn";
        EXPECT_EQ(wrong, 0) << which << ": the rest as painted afresh";
    }
}

TEST_F(PendingScrolls, ScrollsOfTwoPanesInOneFrameMoveEachPane) {
    for (int i = 0; i < 3; ++i) {
        Append(mle, Lines(40 + i, 41 + i));
        Append(other, Lines(540 + i, 541 + i));
    }
    Append(other, Lines(543, 544));
    const auto [shown, exposed] = ShownAndExposed();
    const gpi::Surface afresh = PaintedAfresh();
    EXPECT_EQ(shown.Pixels(), afresh.Pixels());
    EXPECT_EQ(exposed.Pixels(), afresh.Pixels()) << "the framebuffer";
}

}  // namespace
