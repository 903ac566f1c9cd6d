// How static text breaks into lines, measured with the platform's font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pm/controls/static/static_state.h"
#include "tests/support/headless_window.h"

namespace {

TEST(StaticLines, BreakAtLineFeedsAndBetweenWordsToFitTheWidth) {
    test::StartHeadless();
    const gpi::Font* font = gpi::DefaultFont();
    const int ch = gpi::Advance(font, 'm');  // the default face is monospace
    struct Case {
        const char* text;
        // Width in characters, so the expected lines hold whatever pixel size the font has.
        int columns;
        // When false, only a line feed breaks: "aaa bbb ccc" stays whole though its 11 characters
        // exceed 7 columns.
        bool wordBreak;
        std::vector<std::string> lines;
    };
    // In the 24-column case "Enter passphrase for key" fits exactly, and the blank at the break
    // belongs to neither line. The quoted path has no blank to break at, so it is cut after 24
    // characters.
    const Case cases[] = {
        {"Password:", 40, true, {"Password:"}},
        {"one\ntwo", 40, false, {"one", "two"}},
        {"Enter passphrase for key '/home/user/.ssh/id_ed25519':",
         24,
         true,
         {"Enter passphrase for key", "'/home/user/.ssh/id_ed25", "519':"}},
        {"aaa bbb ccc", 7, true, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 7, false, {"aaa bbb ccc"}},
        {"~Yes", 10, true, {"Yes"}},
        {"", 10, true, {""}},
        {"wide", 0, true, {"w", "i", "d", "e"}},  // one character a line at least
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pm::statictext::BreakLines(font, c.text, c.columns * ch, c.wordBreak), c.lines);
    }
}

}  // namespace
