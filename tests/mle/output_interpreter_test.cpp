// The output interpreter on its own: a sequence read in one piece gives the
// text and attributes that the same bytes give one at a time, whichever way
// the interpreter reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi/output_interpreter.h"

namespace {

using pm::mle::AttrRun;
using pm::mle::kAttrBold;
using pm::mle::kAttrUnderline;
using pm::mle::kDefaultColour;
using pm::mle::OutputInterpreter;
using pm::mle::TextAttr;

// The text shown and the attributes of each of its bytes.
struct Shown {
    std::string text;
    // Holds one entry per byte of text, not per character, so the two members have to grow
    // together; the test checks that their sizes agree before it compares attributes.
    std::vector<TextAttr> attrs;
};

// Feeds the chunks in order; none of them erases (no CR, no BS).
Shown Interpret(const std::vector<std::string>& chunks) {
    // One interpreter serves all the chunks, because a sequence cut by a chunk's end is finished
    // by the next one. With a new interpreter per chunk the byte by byte reading could not work.
    OutputInterpreter interpreter;
    Shown shown;
    for (const std::string& chunk : chunks) {
        OutputInterpreter::Change change;
        // The second argument is the text shown before this chunk, so the chunk's own text is
        // appended only after the call.
        interpreter.Interpret(chunk, shown.text, &change);
        EXPECT_EQ(change.eraseBytes, 0u);
        for (std::size_t k = 0; k < change.runs.size(); ++k) {
            const AttrRun& run = change.runs[k];
            // A run reaches up to the start of the next one, and the last run up to the end of the
            // chunk's text. For the text "ab" with runs from 0 and 1, the ends are 1 and 2, so
            // each byte gets one entry. Runs have to come in ascending order, or the unsigned end
            // - run.from would wrap.
            const std::size_t end = k + 1 < change.runs.size() ? change.runs[k + 1].from : change.text.size();
            shown.attrs.insert(shown.attrs.end(), end - run.from, run.attr);
        }
        shown.text += change.text;
    }
    return shown;
}

// Each byte becomes a chunk of its own, built as a count of 1 and the character, so "\x1b[m" gives
// three chunks and an empty string gives none.
std::vector<std::string> Bytes(const std::string& s) {
    std::vector<std::string> bytes;
    for (char c : s) bytes.emplace_back(1, c);
    return bytes;
}

// The defaults let a case name only what differs from plain text; a background alone needs
// kDefaultColour as the first argument.
TextAttr Colours(std::uint32_t foreground, std::uint32_t background = kDefaultColour, std::uint8_t flags = 0) {
    return TextAttr{foreground, background, flags};
}

// "1;" k times: parameters ahead of a last one.
std::string Bolds(int k) {
    std::string s;
    // The trailing semicolon stays, so what the caller appends is parameter k + 1: Bolds(31) +
    // "32m" has 32 parameters.
    for (int i = 0; i < k; ++i) s += "1;";
    return s;
}

std::string Repeat(const std::string& piece, int k) {
    std::string s;
    for (int i = 0; i < k; ++i) s += piece;
    return s;
}

// k pieces "ab", each in the next of the eight colours: a run each.
std::string Rainbow(int k) {
    std::string s;
    for (int i = 0; i < k; ++i) s += "\x1b[3" + std::to_string(i % 8) + "mab";
    return s;
}

// The expected values cover the text and the last attributes only. Attributes of earlier
// characters are compared between the two readings, not with a value written here.
struct CsiCase {
    const char* name;
    std::string output;  // ends with the character whose attributes are checked
    std::string text;
    TextAttr last;  // the last character's attributes
};

TEST(OutputInterpreter, ASequenceInOneChunkActsAsItsBytesOneByOne) {
    // A dropped sequence has no partial effect: with 33 parameters the g stays red and does not
    // turn bold either. The two direct colour forms differ in layout: 48;2;1;2;3 gives 0x010203,
    // while in 38:2:0:9:8:7 the 0 after the 2 is no colour component and the result is 0x090807.
    const CsiCase cases[] = {
        {"one colour", "a\x1b[31mb", "ab", Colours(pm::mle::PaletteColour(1))},
        {"bold and colour, then a reset", "\x1b[1;32mx\x1b[0my", "xy", TextAttr{}},
        {"bold and colour", "\x1b[1;32mx", "x", Colours(pm::mle::PaletteColour(2), kDefaultColour, kAttrBold)},
        {"no parameter resets", "\x1b[4mu\x1b[mv", "uv", TextAttr{}},
        {"an empty parameter is a reset", "\x1b[31m\x1b[;4mu", "u",
         Colours(kDefaultColour, kDefaultColour, kAttrUnderline)},
        {"256 colours", "\x1b[38;5;208mo", "o", Colours(pm::mle::PaletteColour(208))},
        {"direct colour, background", "\x1b[48;2;1;2;3mo", "o", Colours(kDefaultColour, 0x010203)},
        {"a huge number is clamped, not wrapped", "\x1b[99999999999931mo", "o", TextAttr{}},
        {"too many parameters: the sequence is dropped",
         "\x1b[31mr\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32mg", "rg",
         Colours(pm::mle::PaletteColour(1))},
        {"32 parameters are read", "\x1b[31mr\x1b[" + Bolds(31) + "32mg", "rg",
         Colours(pm::mle::PaletteColour(2), kDefaultColour, kAttrBold)},
        {"33 parameters are too many", "\x1b[31mr\x1b[" + Bolds(32) + "32mg", "rg", Colours(pm::mle::PaletteColour(1))},
        {"sub-parameters", "\x1b[38:2:0:9:8:7mo", "o", Colours(0x090807)},
        {"a private marker: consumed only", "\x1b[31m\x1b[?25lo", "o", Colours(pm::mle::PaletteColour(1))},
        {"an intermediate: consumed only", "\x1b[31m\x1b[1 qo", "o", Colours(pm::mle::PaletteColour(1))},
        {"other finals are consumed", "\x1b[2J\x1b[3;4Ho", "o", TextAttr{}},
        {"a control inside ends nothing", "\x1b[3\n1mo", "\no", Colours(pm::mle::PaletteColour(1))},
        {"a malformed byte shows", "\x1b[1\xC3o", "\xC3o", TextAttr{}},
        {"ESC inside starts again", "\x1b[3\x1b[32mo", "o", Colours(pm::mle::PaletteColour(2))},
        {"a bright colour", "\x1b[95mo", "o", Colours(pm::mle::PaletteColour(13))},
        {"a bright background, three digits", "\x1b[104mo", "o", Colours(kDefaultColour, pm::mle::PaletteColour(12))},
        {"four digits", "\x1b[0031mo", "o", Colours(pm::mle::PaletteColour(1))},
        {"38 alone changes nothing", "\x1b[31m\x1b[38mo", "o", Colours(pm::mle::PaletteColour(1))},
        {"changes with nothing between", "a\x1b[31m\x1b[32mb\x1b[33m", "ab", Colours(pm::mle::PaletteColour(2))},
        {"pieces longer than a copy block", "\x1b[1m" + std::string(40, 'x') + "\x1b[22m" + std::string(17, 'y'),
         std::string(40, 'x') + std::string(17, 'y'), TextAttr{}},
        {"hundreds of runs in one chunk", Rainbow(300), Repeat("ab", 300), Colours(pm::mle::PaletteColour(299 % 8))},
        {"a cut sequence at the end", "\x1b[31ma\x1b[3", "a", Colours(pm::mle::PaletteColour(1))},
    };
    for (const CsiCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown whole = Interpret({c.output});
        const Shown byByte = Interpret(Bytes(c.output));
        EXPECT_EQ(whole.text, c.text);
        EXPECT_EQ(byByte.text, c.text);
        // Stops the test on a mismatch, since attributes that don't line up with the text make the
        // comparisons below meaningless.
        ASSERT_EQ(whole.attrs.size(), whole.text.size());
        EXPECT_TRUE(whole.attrs == byByte.attrs);
        // back() on an empty vector is undefined, so a case that shows nothing skips this check.
        if (!whole.attrs.empty()) {
            EXPECT_TRUE(whole.attrs.back() == c.last);
        }
    }
}

struct ReplaceCase {
    const char* name;
    std::string chunk;
    std::string text;
    // Offsets count in the text that remains, not in the chunk: in "goX" green starts at 0 and red
    // at 2, the replaced "red" having left no run behind.
    std::vector<AttrRun> runs;
};

// A CR in the chunk that began the line: what it replaced goes with its runs.
TEST(OutputInterpreter, ACarriageReturnTakesTheLineWithItsColours) {
    const TextAttr red = Colours(pm::mle::PaletteColour(1)), green = Colours(pm::mle::PaletteColour(2));
    const ReplaceCase cases[] = {
        {"a coloured line replaced", "\x1b[31mred\r\x1b[32mgo\x1b[31mX", "goX", {{0, green}, {2, red}}},
        {"the colour goes on after the CR", "a\x1b[31mb\rc", "c", {{0, red}}},
        {"lines before stay", "ab\n\x1b[31mcd\rxy\n", "ab\nxy\n", {{0, TextAttr{}}, {3, red}}},
        {"CR LF keeps the line and its runs", "\x1b[31mab\r\n\x1b[32mc", "ab\nc", {{0, red}, {3, green}}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        OutputInterpreter interpreter;
        OutputInterpreter::Change change;
        // Nothing was shown before, so the line that the CR replaces lies inside the chunk and
        // eraseBytes has to stay 0.
        interpreter.Interpret(c.chunk, "", &change);
        EXPECT_EQ(change.eraseBytes, 0u);
        EXPECT_EQ(change.text, c.text);
        // Has to stop here on a mismatch, because the loop indexes change.runs by the expected
        // count.
        ASSERT_EQ(change.runs.size(), c.runs.size());
        for (std::size_t k = 0; k < c.runs.size(); ++k) {
            EXPECT_EQ(change.runs[k].from, c.runs[k].from) << k;
            EXPECT_TRUE(change.runs[k].attr == c.runs[k].attr) << k;
        }
    }
}

// The text a pane holds after the chunks, as the output pane keeps it: each
// change erases from the end of the line before the insertion point, then
// inserts.
std::string Pane(const std::vector<std::string>& chunks) {
    OutputInterpreter interpreter;
    std::string pane;
    for (const std::string& chunk : chunks) {
        const std::size_t lineStart = pane.rfind('\n') == std::string::npos ? 0 : pane.rfind('\n') + 1;
        OutputInterpreter::Change change;
        interpreter.Interpret(chunk, std::string_view(pane).substr(lineStart), &change);
        EXPECT_LE(change.eraseBytes, pane.size() - lineStart);
        pane.resize(pane.size() - std::min(change.eraseBytes, pane.size() - lineStart));
        pane += change.text;
    }
    return pane;
}

struct SplitCase {
    const char* name;
    std::string output;
    std::string shown;  // the pane's text, however the output was split into reads; empty: as read whole
};

// The same bytes give the same text however the reads split them: each case
// read whole, and split in two at every byte, and in three around the middle.
TEST(OutputInterpreter, TheSameBytesGiveTheSameTextHoweverTheReadsSplitThem) {
    const std::string acute = "\xCC\x81";  // a combining mark, two bytes
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string flags = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // DE FR
    const std::string junk(4200, 'j');
    const SplitCase cases[] = {
        {"a letter with 200 marks, then BS", "kept a" + Repeat(acute, 200) + "\bX", "kept X"},
        {"a letter with 400 marks, then BS", "kept e" + Repeat(acute, 400) + "\bX\n", "kept X\n"},
        // Longer than any character is taken to be: cut, but cut the same way.
        {"a letter with 1000 marks, then BS", "kept e" + Repeat(acute, 1000) + "\bX\n", ""},
        {"BS after an emoji sequence", "ok " + family + "\bY", "ok Y"},
        {"BS after two flags", "x" + flags + "\b\n", "x" + flags.substr(0, 8) + "\n"},
        {"BS after a long line of two-byte letters", Repeat("\xD8\xB3", 600) + "\b\b.", Repeat("\xD8\xB3", 598) + "."},
        {"CR then a shorter line", "a long first text\rshort\n", "short\n"},
        {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"a colour around a BS", "ab\x1b[31m\bc\x1b[0m\n", "ac\n"},
        {"OSC ended by ST", "a\x1b]0;title\x1b\\b\n", "ab\n"},
        {"an unterminated OSC past 4 KiB gives way to the text after it", "seen\n\x1b]0;t" + junk + "\nshown\n",
         "seen\n" + junk.substr(4096 - 3) + "\nshown\n"},
        {"an OSC of 4000 bytes still ends at its BEL",
         "\x1b]0;" + std::string(4000, 't') +
             "\x07"
             "after\n",
         "after\n"},
        {"an unterminated DCS past 4 KiB", "\x1bP" + std::string(4096, 'q') + "text", "text"},
        {"an unterminated APC past 4 KiB", "\x1b_" + std::string(4100, 'q') + "\n", "qqqq\n"},
        {"an unterminated PM past 4 KiB", "\x1b^" + std::string(4096, 'q') + "!", "!"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = c.shown.empty() ? Pane({c.output}) : c.shown;
        EXPECT_EQ(Pane({c.output}), shown);
        const std::size_t n = c.output.size();
        std::size_t firstBadSplit = 0;
        for (std::size_t at = 1; at < n && !firstBadSplit; ++at)
            if (Pane({c.output.substr(0, at), c.output.substr(at)}) != shown) firstBadSplit = at;
        EXPECT_EQ(firstBadSplit, 0u) << "split after that byte, the text differs";
        EXPECT_EQ(Pane({c.output.substr(0, n / 3), c.output.substr(n / 3, n / 3), c.output.substr(2 * (n / 3))}),
                  shown);
        EXPECT_EQ(Pane(Bytes(c.output)), shown) << "a byte a read";
    }
}

// The text and its attributes after the chunks, kept as the output pane
// keeps them: each change erases from the end of the line, then inserts.
Shown StyledPane(const std::vector<std::string>& chunks) {
    OutputInterpreter interpreter;
    Shown pane;
    for (const std::string& chunk : chunks) {
        const std::size_t feed = pane.text.rfind('\n');
        const std::size_t lineStart = feed == std::string::npos ? 0 : feed + 1;
        OutputInterpreter::Change change;
        interpreter.Interpret(chunk, std::string_view(pane.text).substr(lineStart), &change);
        EXPECT_LE(change.eraseBytes, pane.text.size() - lineStart);
        const std::size_t kept = pane.text.size() - std::min(change.eraseBytes, pane.text.size() - lineStart);
        pane.text.resize(kept);
        pane.attrs.resize(kept);
        for (std::size_t k = 0; k < change.runs.size(); ++k) {
            const AttrRun& run = change.runs[k];
            const std::size_t end = k + 1 < change.runs.size() ? change.runs[k + 1].from : change.text.size();
            pane.attrs.insert(pane.attrs.end(), end - run.from, run.attr);
        }
        pane.text += change.text;
    }
    return pane;
}

struct EdgeCase {
    const char* name;
    std::string inserted;  // put at every offset of coloured text
};

// Coloured text is read 64 bytes at a time, as far as the chunk has 64 more:
// whatever comes at any offset from a chunk's start, on either side of
// those blocks and at the chunk's end, gives the text and attributes it
// gives a byte at a time, and read whole or split there.
TEST(OutputInterpreter, WhatComesAtAnyOffsetOfColouredTextActsAsItsBytesOneByOne) {
    std::string coloured;  // pieces of 7 in the 16 colours, the digits of their changes varied
    for (int k = 0; coloured.size() < 400; ++k)
        coloured +=
            "\x1b[" + std::to_string(k % 16 < 8 ? 30 + k % 8 : 90 + k % 8) + "m" + std::string(7, char('a' + k % 26));
    const EdgeCase cases[] = {
        {"nothing", ""},
        {"a colour change", "\x1b[95m"},
        {"a reset", "\x1b[0m"},
        {"the default foreground", "\x1b[39m"},
        {"three digits", "\x1b[107m"},
        {"a change of background and style", "\x1b[1;44m"},
        {"a 256-colour change", "\x1b[38;5;120m"},
        {"another sequence", "\x1b[2K"},
        {"a two-byte escape", "\x1b(B"},
        {"a cut colour change", "\x1b[9"},
        {"a CR", "\r"},
        {"CR LF", "\r\n"},
        {"a BS", "\b"},
        {"a BEL", "\a"},
        {"a line feed and a tab", "\n\t"},
        {"invalid bytes", "\xFF\x80\xC3"},
        {"a two-byte letter", "\xC3\xA9"},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t offset = 0; offset <= 140; ++offset) {
            SCOPED_TRACE(offset);
            for (std::size_t length : {offset + c.inserted.size(), std::size_t(300)}) {
                const std::string output =
                    (coloured.substr(0, offset) + c.inserted + coloured.substr(offset)).substr(0, length);
                const Shown byByte = StyledPane(Bytes(output));
                const Shown whole = StyledPane({output});
                EXPECT_EQ(whole.text, byByte.text);
                EXPECT_TRUE(whole.attrs == byByte.attrs);
                const Shown split = StyledPane({output.substr(0, offset), output.substr(offset)});
                EXPECT_EQ(split.text, byByte.text);
                EXPECT_TRUE(split.attrs == byByte.attrs);
                if (HasFailure()) return;
            }
        }
    }
}

}  // namespace
