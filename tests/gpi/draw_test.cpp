// Drawing into a surface: rectangles and text, always inside the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gpi/gpi.h"
#include "platform/text/utf8.h"
#include "tests/support/case_names.h"

namespace {

// Draws text and rectangles through gpi into a small in-memory surface, then judges the result
// pixel by pixel. A fixture gives the tests a white surface, a window offset inside it and a clip
// narrower than the window. A test paints the background, draws, and counts ink inside or outside
// a box, or compares the whole surface with a copy or a model it worked out itself. Rectangles,
// pens and clips are in window coordinates with y growing upwards, while pixels are read in
// surface coordinates, so the window's origin links the two. Rectangle and scroll cases come from
// tables.
constexpr gpi::Colour white = 0xFFFFFF, black = 0x000000;

// A surface with a window inside it at an offset, clipped to part of the window.
class DrawTest : public testing::Test {
protected:
    void SetUp() override {
        surface.Resize(160, 80);
        Paint(white);
        ps.surface = &surface;
        ps.origin = POINTL{10, 5};
        ps.clip = RECTL{20, 10, 120, 60};  // window coordinates: surface x 30..130, y 15..65
        ps.font = gpi::OpenFont("12.DejaVu Sans Mono");
        ASSERT_NE(ps.font, nullptr);
    }
    void Paint(gpi::Colour colour) { surface.Fill(colour); }
    // Is the surface pixel (x, y) inside the window rectangle r?
    bool Inside(const RECTL& r, int x, int y) const {
        int wx = x - ps.origin.x, wy = y - ps.origin.y;
        return wx >= r.xLeft && wx < r.xRight && wy >= r.yBottom && wy < r.yTop;
    }
    std::uint32_t At(int x, int y) { return surface.Row(y)[x]; }
    // Pixels that are not white, outside the window rectangle r.
    int InkOutside(const RECTL& r) {
        int ink = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x) ink += At(x, y) != white && !Inside(r, x, y);
        return ink;
    }
    int InkInside(const RECTL& r) {
        int ink = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x) ink += At(x, y) != white && Inside(r, x, y);
        return ink;
    }

    gpi::Surface surface;
    gpi::PS ps;
};

// The box runs from the pen to the returned end and from descender to ascender. Beside plain
// letters, the list has an accented letter, the replacement character, a control character and an
// invalid byte, each of which has to leave ink.
TEST_F(DrawTest, GlyphInkStaysInItsBoxAndInTheClip) {
    const gpi::FontInfo& info = gpi::Info(ps.font);
    const int x = 40, baseline = 30;
    for (const char* text : {"W", "g", "|", "\xc3\x89", "\xef\xbf\xbd", "\x01", "\xff"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        Paint(white);
        int end = gpi::DrawText(ps, x, baseline, text, black);
        EXPECT_EQ(end - x, gpi::TextWidth(ps.font, text));
        RECTL box{x, baseline - info.descender, end, baseline + info.ascender};
        EXPECT_GT(InkInside(box), 0) << "visible";
        EXPECT_EQ(InkOutside(box), 0);
    }
    // Upright: "T" is wide at its top and has nothing below the baseline; "g" has.
    auto inkInRow = [&](int windowY) { return InkInside(RECTL{x - 5, windowY, x + 30, windowY + 1}); };
    Paint(white);
    gpi::DrawText(ps, x, baseline, "T", black);
    // Both scans close in on the glyph: top starts one row above the box and moves down to the
    // first inked row, bottom starts on the baseline and moves up. If T were drawn upside down,
    // its wide bar would be found at the bottom.
    int top = baseline + info.ascender, bottom = baseline;
    while (top > baseline && inkInRow(top) == 0) --top;
    while (bottom < top && inkInRow(bottom) == 0) ++bottom;
    EXPECT_EQ(bottom, baseline) << "T stands on the baseline";
    EXPECT_GT(inkInRow(top), inkInRow(bottom)) << "T's bar is at its top";
    Paint(white);
    gpi::DrawText(ps, x, baseline, "g", black);
    // The rectangle ends below the baseline row, since yTop is exclusive, so only ink under the
    // line counts.
    EXPECT_GT(InkInside(RECTL{x - 5, baseline - info.descender, x + 30, baseline}), 0) << "g descends";

    // Half the glyph outside the clip: nothing lands outside it.
    Paint(white);
    // The pen starts at 17, three pixels left of the clip, and the baseline is at 56, four below
    // its top at 60, so the text is cut at the left and at the top in one drawing.
    gpi::DrawText(ps, ps.clip.xLeft - 3, ps.clip.yTop - 4, "WWW", black);
    EXPECT_EQ(InkOutside(ps.clip), 0);
    EXPECT_GT(InkInside(ps.clip), 0);
}

TEST_F(DrawTest, CoverageBlendsTextColourWithWhatIsBelow) {
    Paint(0xFF0000);
    gpi::DrawText(ps, 40, 30, "@Wg", 0x0000FF);
    int edges = 0;
    for (std::uint32_t pixel : surface.Pixels()) {
        std::uint32_t red = pixel >> 16, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        ASSERT_EQ(green, 0u);
        ASSERT_NEAR(int(red + blue), 255, 1) << std::hex << pixel;
        edges += red != 0 && blue != 0;
    }
    EXPECT_GT(edges, 0) << "anti-aliased edges";
}

TEST_F(DrawTest, RunsMeasureAsTheirCharactersAndDrawAsTheyMeasure) {
    // ASCII, controls, 2-, 3- and 4-byte characters, invalid bytes, a character
    // the face lacks (from another face or a box) and one no face has.
    const std::string text =
        "ab\tc\x1b[m \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xe2\x82 \xe4\xb8\xad \xf4\x8f\xbf\xbd|";
    for (const char* name : {"12.DejaVu Sans Mono", "11.DejaVu Sans"}) {
        SCOPED_TRACE(name);
        ps.font = gpi::OpenFont(name);
        int sum = 0;
        // Steps by the bytes the decoder reports, so invalid and cut-off sequences are split the
        // same way here as in the decoder. Every step must report at least one byte or the loop
        // would not end.
        for (std::size_t at = 0; at < text.size();) {
            text::Char c = text::DecodeChar(std::string_view(text).substr(at));
            int advance = gpi::Advance(ps.font, c.codepoint);
            if (c.codepoint < 0x20 || c.codepoint == 0xFFFD || c.codepoint == 0x10FFFD) {
                // Controls, the replacement character and the code point no face has must still
                // take up room, or they would vanish into their neighbours.
                EXPECT_GT(advance, 0) << c.codepoint;
            }
            sum += advance;
            at += c.bytes;
        }
        EXPECT_EQ(gpi::TextWidth(ps.font, text), sum);
        surface.Resize(500, 80);
        // The clip reaches far past the text on all sides. DrawText is held to its full width
        // here, while with a narrow clip the long-line test asks only that the end reach the
        // clip's right edge.
        ps.clip = RECTL{-1000, -1000, 100000, 100000};
        EXPECT_EQ(gpi::DrawText(ps, 3, 20, text, black), 3 + sum);
    }
}

// Bell, delete, a code point without a glyph, a Chinese character and a stray continuation byte:
// whatever stands in for them must be more than a dot, hence over three inked pixels.
TEST_F(DrawTest, MissingCharactersAndControlsAreVisible) {
    ps.clip = RECTL{0, 0, 150, 75};
    for (const char* text : {"\x07", "\x7f", "\xf4\x8f\xbf\xbd", "\xe4\xb8\xad", "\x80"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        Paint(white);
        gpi::DrawText(ps, 10, 20, text, black);
        EXPECT_GT(InkInside(ps.clip), 3);
    }
}

// Emoji from a colour bitmap font (drawn about 110 pixels high as stored)
// come at the font's size, in their colours, inside the line; a flag's two
// letters are one flag.
TEST_F(DrawTest, ColourEmojiKeepTheirColoursInsideTheLine) {
    surface.Resize(400, 120);
    ps.clip = RECTL{0, 0, 390, 115};
    const char* const smiley = "\xf0\x9f\x98\x80";
    const char* const flag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
    const char* const thumbWithSkinTone = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";
    for (const char* name : {"10.DejaVu Sans Mono", "24.DejaVu Sans"}) {
        ps.font = gpi::OpenFont(name);
        const gpi::FontInfo& info = gpi::Info(ps.font);
        for (const char* emoji : {smiley, flag, thumbWithSkinTone}) {
            SCOPED_TRACE(std::string(name) + " " + testing::PrintToString(emoji));
            Paint(white);
            const int x = 20, baseline = 40;
            int end = gpi::DrawText(ps, x, baseline, emoji, black);
            EXPECT_EQ(end - x, gpi::TextWidth(ps.font, emoji));
            EXPECT_LE(end - x, 2 * info.emHeight) << "one glyph at the font's size";
            RECTL line{x - 2, baseline - info.descender, end + 2, baseline + info.ascender};
            EXPECT_GT(InkInside(line), info.emHeight * info.emHeight / 4);
            EXPECT_EQ(InkOutside(line), 0);
            int coloured = 0;
            for (std::uint32_t pixel : surface.Pixels()) {
                int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80;
            }
            EXPECT_GT(coloured, info.emHeight) << "in colour, not in grey";
        }
    }
}

// e and a combining acute accent: one character as wide as e, the accent's
// ink above the e's, within its advance.  Also where no precomposed letter
// exists (x with the accent).
TEST_F(DrawTest, ACombiningMarkStandsOverItsBase) {
    ps.clip = RECTL{0, 0, 150, 75};
    for (const char* name : {"12.DejaVu Sans Mono", "11.DejaVu Sans"}) {
        ps.font = gpi::OpenFont(name);
        for (const char* base : {"e", "x"}) {
            SCOPED_TRACE(std::string(name) + " " + base);
            const std::string marked = std::string(base) + "\xcc\x81";
            const int x = 30, baseline = 30;
            ASSERT_EQ(gpi::TextWidth(ps.font, marked), gpi::TextWidth(ps.font, base));
            Paint(white);
            gpi::DrawText(ps, x, baseline, base, black);
            std::vector<std::uint32_t> plain = surface.Pixels();
            Paint(white);
            gpi::DrawText(ps, x, baseline, marked, black);
            // Window rows and columns of the base's ink, and of the ink only the accent adds.
            int baseTop = -1, markBottom = 1 << 20, markLeft = 1 << 20, markRight = -1, markInk = 0;
            for (int y = 0; y < surface.Height(); ++y)
                for (int px = 0; px < surface.Width(); ++px) {
                    std::size_t i = std::size_t(y) * surface.Width() + px;
                    int wx = px - ps.origin.x, wy = y - ps.origin.y;
                    if (plain[i] != white) baseTop = std::max(baseTop, wy);
                    if (plain[i] == white && surface.Pixels()[i] != white) {
                        ++markInk;
                        markBottom = std::min(markBottom, wy);
                        markLeft = std::min(markLeft, wx);
                        markRight = std::max(markRight, wx);
                    }
                }
            EXPECT_GT(markInk, 2) << "the accent shows";
            EXPECT_GE(markBottom, baseTop - 1) << "above the letter";
            int advance = gpi::TextWidth(ps.font, base);
            EXPECT_GE(markLeft, x - 1);
            EXPECT_LE(markRight, x + advance) << "over the letter, not in a cell of its own";
        }
    }
}

// Arabic letters take their joined forms in a word: not what each letter
// drawn alone gives, even in right-to-left order.
TEST_F(DrawTest, LettersOfAJoiningScriptAreShapedTogether) {
    ps.clip = RECTL{0, 0, 150, 75};
    ps.font = gpi::OpenFont("14.DejaVu Sans");
    const std::string word = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";  // four letters, two bytes each
    Paint(white);
    gpi::DrawText(ps, 20, 30, word, black);
    std::vector<std::uint32_t> shaped = surface.Pixels();
    EXPECT_GT(InkInside(ps.clip), 10);
    Paint(white);
    int pen = 20;
    for (std::size_t at = word.size(); at > 0; at -= 2) pen = gpi::DrawText(ps, pen, 30, word.substr(at - 2, 2), black);
    EXPECT_FALSE(surface.Pixels() == shaped);
}

struct RectCase {
    const char* what;
    RECTL rect;
};

// All rectangles are in window coordinates. The second case meets the clip in x 20 to 40 and y 10
// to 30, which is surface x 30 to 50 and y 15 to 35. The last four share no pixel with the clip,
// so nothing may change.
const RectCase rectCases[] = {
    {"inside the clip", {30, 20, 50, 40}},
    {"over the clip's left and bottom", {-5, -5, 40, 30}},
    {"over every edge and the surface", {-100, -100, 1000, 1000}},
    {"left of the window", {-30, 20, -10, 40}},
    {"beyond the surface", {200, 20, 300, 40}},
    {"empty", {40, 40, 40, 50}},
    {"inverted", {50, 50, 40, 40}},
};

class RectTest : public DrawTest, public testing::WithParamInterface<RectCase> {};

TEST_P(RectTest, FillAndInvertTouchOnlyRectInsideClip) {
    const RECTL& rect = GetParam().rect;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) surface.Row(y)[x] = std::uint32_t(y * 1000 + x);
    std::vector<std::uint32_t> before = surface.Pixels();
    auto affected = [&](int x, int y) { return Inside(rect, x, y) && Inside(ps.clip, x, y); };

    gpi::InvertRect(ps, rect);
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            ASSERT_EQ(At(x, y), before[y * surface.Width() + x] ^ (affected(x, y) ? 0xFFFFFF : 0)) << x << "," << y;
    gpi::FillRect(ps, rect, 0x123456);
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            ASSERT_EQ(At(x, y), affected(x, y) ? 0x123456 : before[y * surface.Width() + x]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Table, RectTest, testing::ValuesIn(rectCases), test::NamedByWhat());

// Positive dx moves right and positive dy moves up, both in pixels. A case that sets
// keepLeftBehind to false needs dx 0, because the test works out the excused area from dy alone.
struct ScrollCase {
    const char* what;
    RECTL rect;
    int dx, dy;
    RECTL clip{20, 10, 120, 60};  // the fixture's
    int times = 1;                // the same scroll again and again
    bool keepLeftBehind = true;   // else what the move leaves behind may hold anything
};

class ScrollTest : public DrawTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, MovesPixelsWithinRectAndClip) {
    const ScrollCase& c = GetParam();
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) surface.Row(y)[x] = std::uint32_t(y * 1000 + x);
    ps.clip = c.clip;
    std::vector<std::uint32_t> expected = surface.Pixels();
    auto inArea = [&](int x, int y) { return Inside(c.rect, x, y) && Inside(ps.clip, x, y); };

    for (int time = 0; time < c.times; ++time) {
        gpi::ScrollRect(ps, c.rect, c.dx, c.dy, c.keepLeftBehind);
        const std::vector<std::uint32_t> before = expected;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (inArea(x, y) && inArea(x - c.dx, y - c.dy))
                    expected[y * surface.Width() + x] = before[(y - c.dy) * surface.Width() + (x - c.dx)];
    }
    const int totalDy = c.dy * c.times;
    auto leftBehind = [&](int x, int y) { return inArea(x, y) && !inArea(x, y - totalDy); };
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            if (c.keepLeftBehind || !leftBehind(x, y)) {
                ASSERT_EQ(At(x, y), expected[y * surface.Width() + x]) << x << "," << y;
            }
        }
}

// The wide panes span x -8 to 148 on a surface whose window range is -10 to 150. The two columns
// left on each side must stay where they are even when whole rows are reordered.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollTest,
    testing::Values(ScrollCase{"up, overlapping", {20, 10, 120, 60}, 0, 7},
                    ScrollCase{"down, overlapping", {20, 10, 120, 60}, 0, -7},
                    ScrollCase{"right, inside rows", {20, 10, 120, 60}, 5, 0},
                    ScrollCase{"left", {20, 10, 120, 60}, -5, 0}, ScrollCase{"diagonal", {30, 15, 90, 50}, -3, 4},
                    ScrollCase{"wider than the clip", {0, 0, 150, 75}, 2, -2},
                    ScrollCase{"past everything", {20, 10, 120, 60}, 0, 500},
                    ScrollCase{"not at all", {20, 10, 120, 60}, 0, 0},
                    // Nearly the surface's width: rows are reordered, not copied.
                    ScrollCase{"a wide pane up a line", {-8, 0, 148, 70}, 0, 12, {-10, -5, 150, 75}},
                    ScrollCase{"a wide pane down a line", {-8, 0, 148, 70}, 0, -12, {-10, -5, 150, 75}},
                    ScrollCase{"a wide pane up, line after line", {-8, 0, 148, 70}, 0, 5, {-10, -5, 150, 75}, 9},
                    ScrollCase{"a wide pane down, line after line", {-8, 3, 148, 71}, 0, -7, {-10, -5, 150, 75}, 6},
                    ScrollCase{"the whole surface", {-10, -5, 150, 75}, 0, 3, {-10, -5, 150, 75}, 2},
                    ScrollCase{"a wide pane up, what comes into view left to be painted",
                               {-8, 0, 148, 70},
                               0,
                               6,
                               {-10, -5, 150, 75},
                               3,
                               false},
                    ScrollCase{"a wide pane down, what comes into view left to be painted",
                               {-8, 0, 148, 70},
                               0,
                               -9,
                               {-10, -5, 150, 75},
                               2,
                               false}),
    test::NamedByWhat());

// One long line scrolled sideways in a narrow clip: only the clip changes,
// and it shows what drawing just the visible part there shows.
TEST_F(DrawTest, LongLineDrawsOnlyItsVisiblePart) {
    std::string line;
    while (line.size() < 100 * 1024) line += "0123456789 abcdefghijklmnopqrstuvwxyz ABC \xc3\xa9\x1b \xe2\x82\xac|";
    ps.clip = RECTL{30, 10, 110, 60};
    const int baseline = 30;
    for (const char* name : {"12.DejaVu Sans Mono", "11.DejaVu Sans"}) {
        ps.font = gpi::OpenFont(name);
        int total = gpi::TextWidth(ps.font, line);
        int sum = 0;
        for (std::size_t at = 0; at < line.size();) {
            text::Char c = text::DecodeChar(std::string_view(line).substr(at));
            sum += gpi::Advance(ps.font, c.codepoint);
            at += c.bytes;
        }
        ASSERT_EQ(total, sum) << name;
        for (int scroll : {0, 1234, total / 2 + 5, total - 60}) {
            SCOPED_TRACE(std::string(name) + " scrolled " + std::to_string(scroll));
            Paint(white);
            int end = gpi::DrawText(ps, ps.clip.xLeft - scroll, baseline, line, black);
            EXPECT_GE(end, std::min(ps.clip.xRight, ps.clip.xLeft - scroll + total));
            EXPECT_EQ(InkOutside(ps.clip), 0);
            EXPECT_GT(InkInside(ps.clip), 0);
            std::vector<std::uint32_t> whole = surface.Pixels();

            // The same pixels from a piece that starts a little left of the clip.
            std::size_t from = 0;
            int pen = ps.clip.xLeft - scroll;
            while (from < line.size()) {
                text::Char c = text::DecodeChar(std::string_view(line).substr(from));
                int advance = gpi::Advance(ps.font, c.codepoint);
                if (pen + advance * 4 > ps.clip.xLeft) break;
                pen += advance;
                from += c.bytes;
            }
            Paint(white);
            gpi::DrawText(ps, pen, baseline, std::string_view(line).substr(from, 200), black);
            EXPECT_TRUE(surface.Pixels() == whole);
        }
    }
}

}  // namespace

TEST(Surface, AWindowMuchSmallerThanBeforeGivesItsFramebufferBack) {
    gpi::Surface surface;
    surface.Resize(4000, 4000);
    surface.Resize(3800, 3900);
    EXPECT_GE(surface.HeldBytes(), 4u * 4000u * 4000u) << "a little smaller keeps the allocation";
    surface.Resize(600, 400);
    EXPECT_EQ(surface.Pixels().size(), 600u * 400u);
    EXPECT_LT(surface.HeldBytes(), 2u * 4u * 600u * 400u);
}

// A pane scrolled by a line moves its rows by reordering them: every way of
// reading the surface back sees them in order, as a copy of the pixels would
// have left them.
TEST(Surface, ReorderedRowsReadBackInOrder) {
    constexpr int kWidth = 200, kHeight = 60;
    auto pattern = [](int x, int y) { return std::uint32_t(y * 1000 + x); };
    gpi::Surface surface(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) surface.Row(y)[x] = pattern(x, y);
    gpi::PS ps;
    ps.surface = &surface;
    ps.clip = RECTL{0, 0, kWidth, kHeight};
    // Nearly the surface's width, a few rows at a time: the reordering's case.
    const RECTL pane{2, 5, kWidth - 3, kHeight - 4};
    for (int dy : {3, 3, -7, 1}) gpi::ScrollRect(ps, pane, 0, dy);

    gpi::Surface copied(kWidth, kHeight);  // the same moves by copying each pixel
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) copied.Row(y)[x] = pattern(x, y);
    for (int dy : {3, 3, -7, 1}) {
        const gpi::Surface before = copied;
        for (int y = int(pane.yBottom); y < pane.yTop; ++y)
            for (int x = int(pane.xLeft); x < pane.xRight; ++x)
                if (y - dy >= pane.yBottom && y - dy < pane.yTop) copied.Row(y)[x] = before.Pixel(x, y - dy);
    }

    EXPECT_TRUE(surface == copied);
    EXPECT_EQ(surface.Pixels(), copied.Pixels());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(surface.Pixel(x, y), copied.Pixel(x, y)) << x << "," << y;
    const gpi::Surface copy = surface;  // a copy keeps its rows in order
    EXPECT_TRUE(copy == copied);
    // Pixels() is row 0 first: the first row of the copy's pixels is row 0.
    const std::vector<std::uint32_t> all = surface.Pixels();
    EXPECT_TRUE(std::equal(all.begin() + std::ptrdiff_t(kWidth) * 10, all.begin() + std::ptrdiff_t(kWidth) * 11,
                           copied.Row(10)));
}
