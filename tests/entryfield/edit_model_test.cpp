// The entry field's edit model, as a table: a line with its cursor '|' and
// anchor '^' marked, what is done to it, and the line it must become.
#include "platform/pm/controls/entryfield/edit_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/cluster.h"

namespace {

using pm::entryfield::EditModel;
using Move = EditModel::Move;
using Step = std::function<EditModel::Result(EditModel&)>;

// "he^ll|o": text "hello", anchor 2, cursor 4.  No '^': no selection.
EditModel Parse(const std::string& marked, std::size_t limit) {
    std::string text;
    // npos stands for a marker that was not seen, since 0 is a real position.
    std::size_t cursor = std::string::npos, anchor = std::string::npos;
    for (char c : marked) {
        // Markers add nothing to text, so its size so far is the marker's byte offset: "wö|" puts
        // the cursor at 3, not 2. A case therefore can't have '|' or '^' in its text.
        if (c == '|') cursor = text.size();
        else if (c == '^') anchor = text.size();
        else text += c;
    }
    EditModel m;
    m.SetText(text);
    m.SetLimit(limit);
    // A line without '|' has its cursor at the end.
    if (cursor == std::string::npos) cursor = text.size();
    // Select comes after SetText because its offsets refer to that text. Without '^' both ends are
    // the cursor, which leaves nothing selected.
    m.Select(anchor == std::string::npos ? cursor : anchor, cursor);
    return m;
}

// The inverse of Parse, so that a case compares two marked lines. The loop runs one past the last
// byte to show a marker at the end: "ab cd" with anchor 5 and cursor 3 gives "ab |cd^".
std::string Show(const EditModel& m) {
    std::string out;
    const std::string& t = m.Text();
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (m.HasSelection() && i == m.Anchor()) out += '^';
        if (i == m.Cursor()) out += '|';
        if (i < t.size()) out += t[i];
    }
    return out;
}

// The step runs long after Go has returned, so it captures by value. A move has no outcome to
// report and gives an empty Result.
Step Go(Move move, bool extend = false) {
    return [=](EditModel& m) {
        m.MoveCursor(move, extend);
        return EditModel::Result{};
    };
}
// Types one code point at a time and merges the results, so a single refused character marks the
// whole step as overflowed.
Step TypeText(const std::u32string& chars) {
    return [=](EditModel& m) {
        EditModel::Result all;
        for (char32_t c : chars) {
            EditModel::Result r = m.Type(c);
            all.changed |= r.changed;
            all.overflow |= r.overflow;
        }
        return all;
    };
}
// Hands over all bytes in one Insert, so the limit may cut within them. Unlike TypeText it can
// also carry a stray byte such as "\xC3".
Step Paste(const std::string& bytes) {
    return [=](EditModel& m) { return m.Insert(bytes); };
}
// The mode holds for the later steps of the case; each case has its own model.
Step Overwrite() {
    return [](EditModel& m) {
        m.SetInsertMode(false);
        return EditModel::Result{};
    };
}
Step Backspace() {
    return [](EditModel& m) { return m.Backspace(); };
}
Step Del() {
    return [](EditModel& m) { return m.Delete(); };
}
Step DeleteWordBack() {
    return [](EditModel& m) { return m.DeleteWordBack(); };
}
// pos counts bytes: in "say grüße!" 6 is the first byte of ü, and the word around it spans 4 to
// 11.
Step WordAt(std::size_t pos) {
    return [=](EditModel& m) {
        m.SelectWordAt(pos);
        return EditModel::Result{};
    };
}

struct Case {
    const char* name;
    std::string before;
    std::vector<Step> steps;
    std::string after;
    bool overflow = false;  // of the last step
    std::size_t limit = EditModel::kDefaultLimit;
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes of
// a Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EditModelTable : public testing::TestWithParam<Case> {};

TEST_P(EditModelTable, EndsAsExpected) {
    const Case& c = GetParam();
    EditModel m = Parse(c.before, c.limit);
    EditModel::Result last;
    // Only the last step's result is kept, so an overflow in an earlier step goes unchecked.
    for (const Step& step : c.steps) last = step(m);
    EXPECT_EQ(Show(m), c.after);
    EXPECT_EQ(last.overflow, c.overflow);
    // These hold for every case, whatever it expects. With limit 4, pasting "ö€x" keeps the 2
    // bytes of ö, as € would make 5.
    EXPECT_LE(m.Text().size(), c.limit);
    // Pasting C3 before a stray A4 at offset 1 forms ä in bytes 1 and 2; a cursor left at 2 would
    // fail here, so it must be at 3.
    EXPECT_TRUE(text::IsClusterBoundary(m.Text(), m.Cursor()));
    EXPECT_TRUE(text::IsClusterBoundary(m.Text(), m.Anchor()));
}

const Case kCases[] = {
    // Typing: insert and overwrite.
    {"InsertInMiddle", "he|o", {TypeText(U"ll")}, "hell|o"},
    {"TypeNonAscii", "|", {TypeText(U"wörld €𝄞")}, "wörld €𝄞|"},
    {"OverwriteReplacesCharacter", "h|ello", {Overwrite(), TypeText(U"a")}, "ha|llo"},
    {"OverwriteMultiByteWithAscii", "w|örld", {Overwrite(), TypeText(U"o")}, "wo|rld"},
    {"OverwriteAtEndAppends", "ab|", {Overwrite(), TypeText(U"c")}, "abc|"},
    {"TypingReplacesSelection", "a^bc|d", {TypeText(U"X")}, "aX|d"},
    {"OverwriteReplacesSelectionOnly", "a^bc|de", {Overwrite(), TypeText(U"X")}, "aX|de"},

    // Moves by character and word, over multi-byte text.
    {"LeftOverMultiByte", "wö|", {Go(Move::CharLeft)}, "w|ö"},
    {"RightOverFourBytes", "|𝄞x", {Go(Move::CharRight)}, "𝄞|x"},
    {"WordRightSkipsWordAndBlanks", "|grüße  aus köln", {Go(Move::WordRight)}, "grüße  |aus köln"},
    {"WordRightPunctuationIsItsOwnWord", "|ls -la", {Go(Move::WordRight), Go(Move::WordRight)}, "ls -|la"},
    {"WordLeftSkipsBlanksThenWord", "grüße  aus|  ", {Go(Move::WordLeft), Go(Move::WordLeft)}, "|grüße  aus  "},
    {"WordLeftStopsAtWordStart", "ab cd|ef", {Go(Move::WordLeft)}, "ab |cdef"},
    {"HomeEnd", "ab|c", {Go(Move::Home)}, "|abc"},
    {"ShiftExtends", "a|bcd", {Go(Move::CharRight, true), Go(Move::End, true)}, "a^bcd|"},
    {"ShiftWordLeftExtends", "ab cd|", {Go(Move::WordLeft, true)}, "ab |cd^"},
    {"LeftCollapsesSelection", "a^bc|d", {Go(Move::CharLeft)}, "a|bcd"},
    {"RightCollapsesSelection", "a|bc^d", {Go(Move::CharRight)}, "abc|d"},
    {"DoubleClickWordOverUtf8", "say grüße!", {WordAt(6)}, "say ^grüße|!"},

    // Deleting.
    {"BackspaceMultiByte", "wö|rld", {Backspace()}, "w|rld"},
    {"BackspaceFourBytes", "a𝄞|", {Backspace()}, "a|"},
    {"BackspaceAtStartDoesNothing", "|ab", {Backspace()}, "|ab"},
    {"DeleteMultiByte", "w|örld", {Del()}, "w|rld"},
    {"DeleteSelection", "a^bc|d", {Del()}, "a|d"},
    {"CtrlBackspaceDeletesWord", "echo hällo |", {DeleteWordBack()}, "echo |"},
    {"CtrlBackspaceInsideWord", "echo hä|llo", {DeleteWordBack()}, "echo |llo"},
    {"BackspaceOverStrayByte", "a\xC3|", {Backspace()}, "a|"},

    // The limit, in bytes, never splitting a character.
    {"TypeAtLimitRefused", "abc|", {TypeText(U"d")}, "abc|", true, 3},
    {"TypeWideCharThatDoesNotFit", "ab|", {TypeText(U"ö")}, "ab|", true, 3},
    {"TypeIntoSelectionAtLimit", "a^b|c", {TypeText(U"X")}, "aX|c", false, 3},
    {"PasteStopsAtWholeCharacter", "ab|", {Paste("cdö€")}, "abcd|", true, 5},
    {"PasteStopsBeforeThreeByteChar", "|", {Paste("ö€x")}, "ö|", true, 4},
    {"PasteReplacesSelectionThenStops", "^abc|d", {Paste("wxyz")}, "wxy|d", true, 4},
    {"PasteFitsExactly", "ab|", {Paste("ö")}, "abö|", false, 4},
    {"SetTextCutsAtLimit", "|", {[](EditModel& m) { return m.SetText("aböc"); }}, "ab|", true, 3},

    // A paste that joins a stray lead byte into a character moves behind it.
    {"PasteHealsStrayByte", "a|\xA4z", {Paste("\xC3")}, "aä|z"},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EditModelTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(EditModelJoinLines, LineBreaksBecomeBlanksControlsGo) {
    // The pair "\r\n" counts as one break and gives one blank, while a lone '\r' also gives one.
    EXPECT_EQ(pm::entryfield::JoinLines("one\ntwo\r\nthree\rfour"), "one two three four");
    // The literal is split because "\x7Fc" would read c as another hex digit. The tab and the
    // final newline become blanks, and 01 and 7F vanish.
    EXPECT_EQ(pm::entryfield::JoinLines("a\tb\x01\x7F"
                                        "c\n"),
              "a bc ");
    // Bytes from 0x80 up are negative where char is signed; they must not be taken for controls.
    EXPECT_EQ(pm::entryfield::JoinLines("grüße"), "grüße");
}

}  // namespace
