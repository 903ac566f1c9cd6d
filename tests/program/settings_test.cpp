// Stored settings: what the window takes from the profile at start, and
// the bytes it writes at close.
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/pm/core/window.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;
using test::PumpUntil;

using Bytes = std::vector<BYTE>;

// Writes entries to the user profile, opens the console window and checks the fonts, colours and
// place it took from them; then goes the other way, shaping an open window, closing it and
// comparing the bytes left in the profile. Store and Stored are the two ends of that path, while
// Own and Place read the live window. The profile outlives a window, so a loop over stored cases
// must write or clear its entries before Open, and end with CloseConsole so that the next pass
// starts a new window.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Z(const std::string& s) {  // with its zero byte
    Bytes b = B(s);
    b.push_back(0);
    return b;
}

void Store(const char* key, const Bytes& value) {
    PrfWriteProfileData(HINI_USERPROFILE, "MERVOLAT", key, value.data(), ULONG(value.size()));
}

// Asks for the size first, then reads exactly that many bytes. A missing entry gives the single
// byte 0xEE, which keeps it apart from an entry that exists but is empty, and fails the 36-byte
// size checks.
Bytes Stored(const char* key) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, "MERVOLAT", key, &cb)) return Bytes{0xEE};  // missing
    Bytes b(cb);
    PrfQueryProfileData(HINI_USERPROFILE, "MERVOLAT", key, b.data(), &cb);
    return b;
}

// A control's own parameter, without looking at its owners; empty when none.
Bytes Own(HWND hwnd, ULONG id) {
    BYTE buf[300];
    // Without QPF_NOINHERIT a parameter set on the frame would be reported as the control's own. A
    // count of zero gives an empty vector, which compares equal to kNone.
    ULONG n = WinQueryPresParam(hwnd, id, 0, nullptr, sizeof buf, buf, QPF_NOINHERIT);
    return Bytes(buf, buf + n);
}

// The raw memory of an SWP, as the profile holds it. The fields not given are zeroed first, so the
// record depends on the four numbers alone.
Bytes Position(LONG x, LONG y, LONG cx, LONG cy) {
    SWP swp{};
    swp.x = x, swp.y = y, swp.cx = cx, swp.cy = cy;
    const BYTE* p = reinterpret_cast<const BYTE*>(&swp);
    return Bytes(p, p + sizeof swp);
}

class Settings : public Console {
protected:
    // WinSendMsg returns once the frame has handled WM_CLOSE; the pump then dispatches whatever
    // that left in the queue, so the profile can be read straight afterwards.
    void Close() {
        WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
        PumpPending();
    }
    SWP Place() {
        SWP swp;
        WinQueryWindowPos(hwndFrame, &swp);
        return swp;
    }
};

const Bytes kBlack{0, 0, 0}, kWhite{255, 255, 255}, kNone{};

// One profile and what the two controls must own after opening with it: mle fields belong to
// hwndOutput, ef fields to hwndInput.
struct ProfileCase {
    const char* name;
    std::vector<std::pair<const char*, Bytes>> stored;
    Bytes mleFont, efFont;           // parameters applied ("" = none)
    Bytes mleFg, mleBg, efFg, efBg;  // colours applied (kNone = none)
};

// With no entries at all nothing is applied. As soon as one entry exists, even an empty or
// unusable font, both controls get colours, black on white where none is stored.
TEST_F(Settings, AppliesWhatTheProfileHolds) {
    // With its zero byte this makes 301 bytes.
    std::string huge(300, 'F');
    // Colours are copied over the default up to three bytes: {1, 2, 3, 4} gives {1, 2, 3}, while
    // {9, 8} over white gives {9, 8, 255}. A font stored without its zero byte is applied with
    // one; a font that is too long is dropped, not cut.
    const ProfileCase cases[] = {
        {"first run", {}, kNone, kNone, kNone, kNone, kNone, kNone},
        {"only the pane's font",
         {{"MLE_FONT", Z("12.DejaVu Sans Mono")}},
         Z("12.DejaVu Sans Mono"),
         kNone,
         kBlack,
         kWhite,
         kBlack,
         kWhite},
        {"an empty font string", {{"EF_FONT", Z("")}}, kNone, kNone, kBlack, kWhite, kBlack, kWhite},
        {"colours of 4 and of 2 bytes",
         {{"MLE_FOREGROUNDCOLOR", Bytes{1, 2, 3, 4}}, {"EF_BACKGROUNDCOLOR", Bytes{9, 8}}},
         kNone,
         kNone,
         Bytes{1, 2, 3},
         kWhite,
         kBlack,
         Bytes{9, 8, 255}},
        {"a colour of 5 bytes",
         {{"EF_FOREGROUNDCOLOR", Bytes{7, 7, 7, 7, 7}}},
         kNone,
         kNone,
         kBlack,
         kWhite,
         Bytes{7, 7, 7},
         kWhite},
        {"a font without its zero byte",
         {{"EF_FONT", B("9.DejaVu Sans")}},
         kNone,
         Z("9.DejaVu Sans"),
         kBlack,
         kWhite,
         kBlack,
         kWhite},
        {"a font too long for its buffer", {{"MLE_FONT", Z(huge)}}, kNone, kNone, kBlack, kWhite, kBlack, kWhite},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null key deletes the application's whole section. Otherwise entries of the case before
        // would mix with this one, and the first run would not be one.
        PrfWriteProfileData(HINI_USERPROFILE, "MERVOLAT", nullptr, nullptr, 0);
        for (auto& [key, value] : c.stored) Store(key, value);
        Open();
        EXPECT_EQ(Own(hwndOutput, PP_FONTNAMESIZE), c.mleFont);
        EXPECT_EQ(Own(hwndInput, PP_FONTNAMESIZE), c.efFont);
        EXPECT_EQ(Own(hwndOutput, PP_FOREGROUNDCOLOR), c.mleFg);
        EXPECT_EQ(Own(hwndOutput, PP_BACKGROUNDCOLOR), c.mleBg);
        EXPECT_EQ(Own(hwndInput, PP_FOREGROUNDCOLOR), c.efFg);
        EXPECT_EQ(Own(hwndInput, PP_BACKGROUNDCOLOR), c.efBg);
        CloseConsole();
    }
}

// A place saved on a larger screen, or on a monitor since removed, comes
// back onto this 1920 x 1080 one; one with any part on it stays.
TEST_F(Settings, UsesAStoredPlaceOnTheScreenAsIsButOnlyAWholeRecord) {
    struct Case {
        const char* name;
        Bytes position;
        LONG x, y, cx, cy;
    };
    // One byte less and one byte more than the 36 of an SWP. Both must be ignored as a whole,
    // which leaves the default place of 0, 0, 640, 360.
    Bytes shortRecord = Position(50, 60, 700, 500);
    shortRecord.pop_back();
    Bytes longRecord = Position(50, 60, 700, 500);
    longRecord.push_back(0);
    // The origin is at the bottom left, so at y 1079 only the lowest row of a window shows. A
    // window that is moved back is first cut to the screen's size, then shifted just far enough: x
    // 1915 with width 300 becomes 1920 - 300 = 1620. At x -250 the same width leaves 50 columns
    // showing, and the window stays. The extreme values check the edge sums, since INT32_MAX + 300
    // does not fit a LONG.
    const Case cases[] = {
        {"on the screen", Position(50, 60, 700, 500), 50, 60, 700, 500},
        {"partly on the screen, its top strip showing", Position(-250, 500, 300, 200), -250, 500, 300, 200},
        {"only its bottom row on the screen", Position(-250, 1079, 300, 200), 0, 880, 300, 200},
        {"a few pixels at the screen's right edge", Position(1915, 400, 300, 200), 1620, 400, 300, 200},
        {"x at the least a LONG holds", Position(INT32_MIN, 100, 300, 200), 0, 100, 300, 200},
        {"x and y at the most", Position(INT32_MAX, INT32_MAX, 300, 200), 1620, 880, 300, 200},
        {"far larger than the screen, on it", Position(0, 0, 30000, 30000), 0, 0, 1920, 1080},
        {"above and left of the screen", Position(-5000, 9000, 300, 200), 0, 880, 300, 200},
        {"right of the screen", Position(1920, 60, 300, 200), 1620, 60, 300, 200},
        {"below the screen", Position(50, -200, 300, 200), 50, 0, 300, 200},
        {"off and larger than the screen", Position(5000, 100, 3000, 2000), 0, 0, 1920, 1080},
        {"35 bytes", shortRecord, 0, 0, 640, 360},
        {"37 bytes", longRecord, 0, 0, 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the record of the pass before, so no clearing is needed here.
        Store("POSITION", c.position);
        Open();
        SWP swp = Place();
        EXPECT_EQ(swp.x, c.x);
        EXPECT_EQ(swp.y, c.y);
        EXPECT_EQ(swp.cx, c.cx);
        EXPECT_EQ(swp.cy, c.cy);
        CloseConsole();
    }
}

// A stored size too small to use opens the window as small as shows one line
// of output over the input line, at the stored place.
TEST_F(Settings, AStoredSizeTooSmallToUseIsRaisedToOneLineOfOutputAndTheInputLine) {
    // Both sides too small, then each side alone, then negative ones. The mixed pairs show that
    // raising one side must not shrink the other.
    const LONG sizes[][2] = {{0, 0}, {1, 1}, {1, 400}, {400, 1}, {-5, -5}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        Store("POSITION", Position(100, 100, size[0], size[1]));
        Open();
        FONTMETRICS fmOutput, fmInput;
        // Each control is measured through its own presentation space, because the two may use
        // different fonts.
        HPS hps = WinGetPS(hwndOutput);
        GpiQueryFontMetrics(hps, sizeof fmOutput, &fmOutput);
        WinReleasePS(hps);
        hps = WinGetPS(hwndInput);
        GpiQueryFontMetrics(hps, sizeof fmInput, &fmInput);
        WinReleasePS(hps);
        SWP swp = Place(), swpOutput, swpInput;
        WinQueryWindowPos(hwndOutput, &swpOutput);
        WinQueryWindowPos(hwndInput, &swpInput);
        EXPECT_EQ(swp.x, 100);
        EXPECT_EQ(swp.y, 100);
        EXPECT_GE(swpOutput.cy, fmOutput.lMaxBaselineExt) << "no whole line of output shows";
        // The input line keeps its exact height of one em; extra height goes to the output pane.
        EXPECT_EQ(swpInput.cy, fmInput.lEmHeight);
        EXPECT_GE(swp.cx, 16 * fmOutput.lAveCharWidth);
        // A stored side that is already large enough must survive: {1, 400} still gives a height
        // of at least 400. Negative sizes count as 0 here.
        EXPECT_GE(swp.cx, std::max<LONG>(size[0], 0));
        EXPECT_GE(swp.cy, std::max<LONG>(size[1], 0));
        CloseConsole();
    }
}

TEST_F(Settings, FirstCloseWritesAllSevenEntries) {
    Open();
    Close();
    // Read after closing, so this relies on WM_CLOSE leaving the frame window in existence.
    SWP swp = Place();
    Bytes pos = Stored("POSITION");
    // Must stop the test on failure, because the copy below reads 36 bytes.
    ASSERT_EQ(pos.size(), 36u);
    SWP stored;
    memcpy(&stored, pos.data(), 36);
    EXPECT_EQ(stored.x, swp.x);
    EXPECT_EQ(stored.cy, swp.cy);
    // No font is written as an empty string, a lone zero byte, not as an empty entry. Read back,
    // it applies no font.
    EXPECT_EQ(Stored("MLE_FONT"), Bytes{0});
    EXPECT_EQ(Stored("EF_FONT"), Bytes{0});
    // The colours are written as black on white although nothing here has set them.
    EXPECT_EQ(Stored("MLE_FOREGROUNDCOLOR"), kBlack);
    EXPECT_EQ(Stored("MLE_BACKGROUNDCOLOR"), kWhite);
    EXPECT_EQ(Stored("EF_FOREGROUNDCOLOR"), kBlack);
    EXPECT_EQ(Stored("EF_BACKGROUNDCOLOR"), kWhite);
}

TEST_F(Settings, WritesTheExactBytesOfAKnownWindow) {
    Open();
    WinSetWindowPos(hwndFrame, 0, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE);
    const char* font = "11.DejaVu Sans Mono";
    WinSetPresParam(hwndOutput, PP_FONTNAMESIZE, ULONG(strlen(font) + 1), const_cast<char*>(font));
    RGB fg{1, 2, 3}, bg{4, 5, 6};
    WinSetPresParam(hwndOutput, PP_FOREGROUNDCOLOR, 3, &fg);
    WinSetPresParam(hwndInput, PP_BACKGROUNDCOLOR, 3, &bg);
    Close();
    Bytes pos = Stored("POSITION");
    ASSERT_EQ(pos.size(), 36u);
    // fl, then cy, cx, y, x as 32-bit little-endian values.
    Bytes sizeAndPlace(pos.begin() + 4, pos.begin() + 20);
    // The width 300 is 44 + 1 * 256, hence the bytes 44, 1, 0, 0.
    EXPECT_EQ(sizeAndPlace, (Bytes{200, 0, 0, 0, 44, 1, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0}));
    EXPECT_EQ(Stored("MLE_FONT"), Z(font));
    EXPECT_EQ(Stored("MLE_FOREGROUNDCOLOR"), (Bytes{1, 2, 3}));
    // Only one colour was set on each control; the other must fall back to its own default and not
    // pick up its neighbour's value.
    EXPECT_EQ(Stored("MLE_BACKGROUNDCOLOR"), kWhite);
    EXPECT_EQ(Stored("EF_FONT"), Bytes{0});
    EXPECT_EQ(Stored("EF_FOREGROUNDCOLOR"), kBlack);
    EXPECT_EQ(Stored("EF_BACKGROUNDCOLOR"), (Bytes{4, 5, 6}));
}

TEST_F(Settings, AWindowClosedMaximisedOrMinimisedComesBackAtItsPlaceNotInThatState) {
    for (ULONG state : {ULONG(SWP_MAXIMIZE), ULONG(SWP_MINIMIZE)}) {
        SCOPED_TRACE(state == SWP_MAXIMIZE ? "maximised" : "minimised");
        Open();
        WinSetWindowPos(hwndFrame, 0, 100, 120, 500, 400, SWP_MOVE | SWP_SIZE);
        // Only the state flag is passed, so the four zeros are not taken as a place or size.
        WinSetWindowPos(hwndFrame, 0, 0, 0, 0, 0, state);
        host::WindowId hostWindow = pm::Find(hwndFrame)->hostWindow;
        // The host window reaches the new state only while messages are pumped. Closing sooner
        // would test a window still in its normal state.
        ASSERT_TRUE(PumpUntil([&] {
            auto g = host::headless::State(hostWindow).geometry;
            return state == SWP_MAXIMIZE ? g.maximized : g.minimized;
        }));
        // Lets the frame take in what the host reported before it saves its place.
        PumpPending();
        Close();
        CloseConsole();
        Open();
        // The restored place from before the state change, not the screen-filling or minimised
        // one.
        SWP swp = Place();
        EXPECT_EQ(swp.x, 100);
        EXPECT_EQ(swp.y, 120);
        EXPECT_EQ(swp.cx, 500);
        EXPECT_EQ(swp.cy, 400);
        // Open has made a new frame, so its host window must be looked up again.
        auto g = host::headless::State(pm::Find(hwndFrame)->hostWindow).geometry;
        EXPECT_FALSE(g.maximized);
        EXPECT_FALSE(g.minimized);
        CloseConsole();
    }
}

}  // namespace
