// Opening fonts by "size.Face", their sizes and metrics, and the API's
// GpiQueryFontMetrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/gpi.h"
#include "platform/gpi/gpi.h"

namespace {

// Tests that change the resolution put it back.
class FontTest : public testing::Test {
protected:
    // The resolution is shared by the whole process and decides the size of fonts opened later.
    // Restoring it here, and not at the end of a test, also covers a test that stops at a fatal
    // check.
    void TearDown() override { gpi::SetDpi(96); }
};

struct NameCase {
    const char* name;
    bool opens;
};

class FontNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FontNameTest, OpensOnlyWellFormedNames) {
    const NameCase& c = GetParam();
    gpi::Font* font = gpi::OpenFont(c.name);
    EXPECT_EQ(font != nullptr, c.opens) << c.name;
    if (font) {
        // std::stoi stops at the dot, so "10.DejaVu Sans Mono" gives 10. It throws on a name that
        // doesn't start with a number, which is why it is reached only for a font that opened.
        EXPECT_EQ(gpi::Info(font).points, std::stoi(c.name)) << c.name;
    }
}

// Sizes from 1 to 200 open; 0 and 201 are the first refused on either side, and 99999999999
// doesn't fit a 32-bit int. Signs, letters in the size, a missing dot and a face of nothing but
// blanks are refused too, while an unknown face is not.
const NameCase nameCases[] = {
    {"10.DejaVu Sans Mono", true},
    {"12.Courier", true},
    {"9.Sans", true},
    {"14.DejaVu Sans Bold", true},
    {"200.DejaVu Sans", true},
    {"1.DejaVu Sans", true},
    {"11.No Such Face Anywhere", true},  // fontconfig's closest match
    {"", false},
    {"Courier", false},
    {"10", false},
    {"10.", false},
    {"10.   ", false},
    {".Courier", false},
    {"0.Courier", false},
    {"-3.Courier", false},
    {"+3.Courier", false},
    {"201.Courier", false},
    {"99999999999.Courier", false},
    {"1x.Courier", false},
    {"abc.Courier", false},
};

// The name as it stands, as far as a test name allows: "10.DejaVu Sans" is
// 10_DejaVu_Sans, "-3.Courier" Minus3_Courier.
std::string FontCaseName(const testing::TestParamInfo<NameCase>& info) {
    // GoogleTest wants parameter names that are unique, not empty and made of letters, digits and
    // underscores. Spelling out the signs keeps "-3.Courier" and "+3.Courier" apart, which two
    // underscores would not.
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        else if (*c == '-') name += "Minus";
        else if (*c == '+') name += "Plus";
        else name += '_';
    }
    return name.empty() ? "Empty" : name;
}

INSTANTIATE_TEST_SUITE_P(Table, FontNameTest, testing::ValuesIn(nameCases), FontCaseName);

TEST_F(FontTest, FacesResolveThroughFontconfig) {
    EXPECT_EQ(gpi::Info(gpi::OpenFont("10.DejaVu Sans Mono")).family, "DejaVu Sans Mono");
    EXPECT_TRUE(gpi::Info(gpi::OpenFont("12.Courier")).monospace) << "Courier is the system's monospace face";
    EXPECT_FALSE(gpi::Info(gpi::OpenFont("9.Sans")).monospace);

    FONTMETRICS bold, regular;
    gpi::FillMetrics(gpi::OpenFont("14.DejaVu Sans Bold"), &bold);
    gpi::FillMetrics(gpi::OpenFont("14.DejaVu Sans"), &regular);
    EXPECT_STREQ(bold.szFamilyname, "DejaVu Sans");
    // The weight shows in the face name and the weight class, while the family name stays the same
    // for bold and regular.
    EXPECT_NE(std::string(bold.szFacename).find("Bold"), std::string::npos) << bold.szFacename;
    EXPECT_GT(bold.usWeightClass, regular.usWeightClass);
}

TEST_F(FontTest, FontsAreCachedByFaceSizeAndDpi) {
    gpi::Font* font = gpi::OpenFont("10.DejaVu Sans Mono");
    EXPECT_EQ(gpi::OpenFont("10.DejaVu Sans Mono"), font);
    // The face is matched without regard to case, so both spellings share one cached font.
    EXPECT_EQ(gpi::OpenFont("10.dejavu sans mono"), font);
    EXPECT_NE(gpi::OpenFont("11.DejaVu Sans Mono"), font);
    // The same name now leads to another font: 10 points are 17 pixels at 120 dpi against 13 at
    // 96. The earlier pointer must remain usable with its old size, since windows may go on
    // holding it.
    gpi::SetDpi(120);
    gpi::Font* sharper = gpi::OpenFont("10.DejaVu Sans Mono");
    EXPECT_NE(sharper, font);
    EXPECT_EQ(gpi::Info(font).emHeight, 13) << "a font opened earlier keeps its size";
}

TEST_F(FontTest, DefaultFontIsMonospaceAtTenPoints) {
    std::string name = gpi::DefaultFontName();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The three characters it confirms are the ones substr(3) drops below to leave the
    // family name.
    ASSERT_EQ(name.rfind("10.", 0), 0u) << name;
    gpi::Font* font = gpi::DefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(gpi::OpenFont(name), font);
    EXPECT_EQ(gpi::Info(font).family, name.substr(3));
    // A narrow and a wide letter with equal advances show that the face really is monospaced,
    // whatever its name says.
    EXPECT_EQ(gpi::Advance(font, 'i'), gpi::Advance(font, 'W'));
}

struct EmCase {
    int points;
    int dpi;
    int emHeight;  // points * dpi / 72, rounded
};

class EmHeightTest : public testing::TestWithParam<EmCase> {
protected:
    void TearDown() override { gpi::SetDpi(96); }
};

TEST_P(EmHeightTest, PointsBecomePixelsAtTheDpi) {
    const EmCase& c = GetParam();
    // Must come before OpenFont, as a font takes its pixel size from the resolution at the time it
    // is opened.
    gpi::SetDpi(c.dpi);
    EXPECT_EQ(gpi::Dpi(), c.dpi);
    gpi::Font* font = gpi::OpenFont(std::to_string(c.points) + ".DejaVu Sans Mono");
    ASSERT_NE(font, nullptr);
    const gpi::FontInfo& info = gpi::Info(font);
    EXPECT_EQ(info.emHeight, c.emHeight);
    // The face really is at that size: its line is a little more than an em.
    EXPECT_GE(info.lineHeight, c.emHeight);
    // For an em of 13 the line may be 13 to 19 pixels high, the upper bound being cut down from
    // 19.5. The average width below is 7.8 give or take 1, so 7 or 8.
    EXPECT_LE(info.lineHeight, c.emHeight * 3 / 2);
    EXPECT_NEAR(info.averageWidth, c.emHeight * 0.6, 1.0);  // DejaVu Sans Mono: 1233/2048 of an em
}

// Worked out: 10 * 96 / 72 is 13.3 and becomes 13, 12 * 96 / 72 is 16, 10 points at 72 dpi stay
// 10, and 12 * 120 / 72 is 20.
INSTANTIATE_TEST_SUITE_P(Table, EmHeightTest,
                         testing::Values(EmCase{10, 96, 13}, EmCase{12, 96, 16}, EmCase{10, 72, 10},
                                         EmCase{12, 120, 20}),
                         [](const testing::TestParamInfo<EmCase>& info) {
                             return std::to_string(info.param.points) + "pt_" + std::to_string(info.param.dpi) + "dpi";
                         });

TEST_F(FontTest, MetricsAreConsistent) {
    for (const char* name :
         {"10.DejaVu Sans Mono", "9.DejaVu Sans", "14.DejaVu Sans Bold", "12.Courier", "30.DejaVu Serif"}) {
        SCOPED_TRACE(name);
        gpi::Font* font = gpi::OpenFont(name);
        ASSERT_NE(font, nullptr);
        const gpi::FontInfo& info = gpi::Info(font);
        EXPECT_GT(info.ascender, 0);
        EXPECT_GT(info.descender, 0);
        // Not an equality, since a face may ask for extra space between lines.
        EXPECT_LE(info.ascender + info.descender, info.lineHeight);
        EXPECT_GT(info.averageWidth, 0);
        EXPECT_GE(info.maxAdvance, info.averageWidth);

        FONTMETRICS m;
        // Fills the structure with a non-zero pattern first, so a field that FillMetrics leaves
        // alone fails its check and a missing end of string can't be hidden by zeros that happened
        // to be there.
        std::memset(&m, 0x5A, sizeof m);
        gpi::FillMetrics(font, &m);
        EXPECT_STREQ(m.szFamilyname, info.family.c_str());
        EXPECT_NE(std::memchr(m.szFacename, 0, sizeof m.szFacename), nullptr);
        EXPECT_EQ(m.usCodePage, 1208);
        EXPECT_EQ(m.lEmHeight, info.emHeight);
        EXPECT_EQ(m.lMaxAscender, info.ascender);
        EXPECT_EQ(m.lMaxDescender, info.descender);
        EXPECT_EQ(m.lMaxBaselineExt, info.lineHeight);
        EXPECT_EQ(m.lAveCharWidth, info.averageWidth);
        EXPECT_EQ(m.lMaxCharInc, info.maxAdvance);
        EXPECT_GT(m.lXHeight, 0);
        EXPECT_LT(m.lXHeight, m.lMaxAscender);
        // The nominal size is in tenths of a point, so a 12 point font reports 120.
        EXPECT_EQ(m.sNominalPointSize, info.points * 10);
        EXPECT_EQ(m.sXDeviceRes, 96);
        EXPECT_EQ((m.fsType & FM_TYPE_FIXED) != 0, info.monospace);
        EXPECT_GE(m.usWeightClass, 1);
        EXPECT_LE(m.usWeightClass, 9);
        EXPECT_GT(m.lUnderscoreSize, 0);
    }
    EXPECT_TRUE(gpi::Info(gpi::OpenFont("10.DejaVu Sans Mono")).monospace);
    EXPECT_FALSE(gpi::Info(gpi::OpenFont("10.DejaVu Sans")).monospace);
}

TEST(FontThreads, OpeningAndMeasuringFromManyThreadsAgrees) {
    // Every thread asks for the same fonts and for characters no one has
    // rendered yet, so they race for the cache and the glyphs.
    const std::string text = "x\xc3\xa6\xc5\x93\xe2\x84\x96\xe2\x85\xab\xe4\xb9\x9d\xf0\x9f\x82\xa1";
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The results are read only after all threads are joined.
    std::vector<int> widths(6, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &text, &widths] {
            // Odd threads take the regular face and even ones the bold, so three threads compete
            // for each font. The comparison after the join pairs them by t % 2.
            gpi::Font* font = gpi::OpenFont(t % 2 ? "17.DejaVu Serif" : "17.DejaVu Serif Bold");
            // A font that didn't open gives width 0, which the checks after the join report
            // instead of a crash inside a thread.
            widths[t] = font ? gpi::TextWidth(font, text) : 0;
        });
    for (auto& thread : threads) thread.join();
    for (int t = 2; t < 6; ++t) EXPECT_EQ(widths[t], widths[t % 2]);
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[1], gpi::TextWidth(gpi::OpenFont("17.DejaVu Serif"), text));
}

TEST(GpiQueryFontMetrics, CopiesAtMostWhatWasAskedForOfThePSFont) {
    gpi::PS space;
    space.font = gpi::OpenFont("12.DejaVu Sans");
    HPS hps = gpi::CreatePS(space);
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_EQ(gpi::FromHandle(hps)->font, space.font);

    FONTMETRICS expected;
    gpi::FillMetrics(space.font, &expected);
    FONTMETRICS whole;
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof whole, &whole));
    EXPECT_EQ(std::memcmp(&whole, &expected, sizeof whole), 0);

    // A short buffer gets a prefix and nothing past it; a long one gets 228 bytes.
    unsigned char buffer[300];
    // Nothing, a part, and more than there is. With 300 bytes asked for, 228 are copied and the
    // last 72 must keep their 0xEE filling; with 0 the call still succeeds and the whole buffer
    // stays untouched.
    for (LONG cb : {0L, 40L, 300L}) {
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_TRUE(GpiQueryFontMetrics(hps, cb, reinterpret_cast<PFONTMETRICS>(buffer)));
        std::size_t copied = std::min<std::size_t>(cb, sizeof(FONTMETRICS));
        EXPECT_EQ(std::memcmp(buffer, &expected, copied), 0) << cb;
        for (std::size_t i = copied; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << cb << " byte " << i;
    }

    EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof whole, nullptr));
    gpi::DestroyPS(hps);
    EXPECT_EQ(gpi::FromHandle(hps), nullptr);
    // A handle that has been destroyed must be refused just as the null handle is, not lead to the
    // old presentation space.
    EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof whole, &whole));
    EXPECT_FALSE(GpiQueryFontMetrics(NULLHANDLE, sizeof whole, &whole));
}

TEST(PresentationSpaces, HandlesAreDistinctAndSafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<std::vector<HPS>> made(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < 200; ++i) {
                gpi::PS space;
                // Marks each space with its thread and number. The lookup right after creation
                // must find that mark while other threads are adding spaces, and a handle that
                // leads elsewhere is left out, so the count falls below 200.
                space.origin = POINTL{t, i};
                HPS hps = gpi::CreatePS(space);
                gpi::PS* found = gpi::FromHandle(hps);
                if (found && found->origin.x == t && found->origin.y == i) made[t].push_back(hps);
            }
        });
    for (auto& thread : threads) thread.join();
    std::set<HPS> all;
    for (auto& handles : made) {
        EXPECT_EQ(handles.size(), 200u);
        all.insert(handles.begin(), handles.end());
    }
    // No space is destroyed before this point, so 4 * 200 handles must all differ; a handle given
    // out twice would merge in the set.
    EXPECT_EQ(all.size(), 800u);
    for (HPS hps : all) gpi::DestroyPS(hps);
    for (HPS hps : all) ASSERT_EQ(gpi::FromHandle(hps), nullptr);
}

}  // namespace
