// The text model against a plain reference: a string, with the lines found
// by scanning it each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/pm/controls/mle/text_model.h"
#include "tests/support/case_names.h"

namespace {

using pm::mle::TextModel;

// All positions are byte offsets. The anchor may lie before or behind the cursor, and both stay
// within 0 to text.size(): Apply clamps a selection, and Insert and Delete move both ends along
// with the text.
struct Reference {
    std::string text;
    std::size_t anchor = 0, cursor = 0, limit = TextModel::kNoLimit;

    std::size_t Clamp(std::size_t p) const { return std::min(p, text.size()); }
    std::size_t Min() const { return std::min(anchor, cursor); }
    std::size_t Max() const { return std::max(anchor, cursor); }
    // Starts with 0, so even an empty text has one line. A LF as the last byte adds a start equal
    // to text.size(): "a\n" gives 0 and 2, the second line being empty.
    std::vector<std::size_t> Starts() const {
        std::vector<std::size_t> s{0};
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') s.push_back(i + 1);
        return s;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Runs one step past the last byte so that the final line is added too, even when it is
        // empty. That keeps the number of lines equal to the number of starts.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size()) {
                lines.push_back(text.substr(start));
            } else if (text[i] == '\n') {
                // A CR is left out only when it stands directly before the LF: for "a\r\nb" the LF
                // is at 2 and the content ends at 1. A CR elsewhere, or at the end of the text,
                // stays in the line. The test i > start keeps a LF at the very front from looking
                // at the byte before the string.
                std::size_t end = (i > start && text[i - 1] == '\r') ? i - 1 : i;
                lines.push_back(text.substr(start, end - start));
                start = i + 1;
            }
        }
        return lines;
    }
    // Tells how many bytes past the limit the text would be if n bytes replaced the selection. An
    // edit that doesn't lengthen the text gives 0 even above the limit: with "abcdef", limit 3 and
    // 2 bytes selected, one new byte makes 5, which is over 3 but not over 6. With nothing
    // selected it makes 7 and the result is 4.
    std::size_t Overflow(std::size_t n) const {
        std::size_t after = text.size() - (Max() - Min()) + n;
        return (after > limit && after > text.size()) ? after - limit : 0;
    }
    // All or nothing: a refused insertion leaves text, anchor and cursor as they were. Otherwise
    // the selection is replaced and both ends land behind the new bytes.
    bool Insert(const std::string& s) {
        if (Overflow(s.size())) return false;
        std::size_t at = Min();
        text.replace(at, Max() - at, s);
        anchor = cursor = at + s.size();
        return true;
    }
    std::size_t Delete(std::size_t start, std::size_t count) {
        start = Clamp(start);
        // The start is clamped first so that this unsigned subtraction can't wrap. For "abc",
        // start 1 and count 100 become a count of 2, which is also the result returned.
        count = std::min(count, text.size() - start);
        // Positions up to the start stay, those inside the gap fall back to the start, and those
        // behind it move forward by count bytes less. With the selection 5 to 8, deleting 3 bytes
        // at 0 gives 2 to 5; deleting 3 at 1 then gives 1 to 2.
        auto move = [&](std::size_t p) { return p <= start ? p : p < start + count ? start : p - count; };
        text.erase(start, count);
        anchor = move(anchor);
        cursor = move(cursor);
        return count;
    }
};

struct Op {
    enum Kind { Insert, Delete, Select, Limit } kind;
    std::string text;
    // The meaning depends on kind: start and count for Delete, anchor and cursor for Select, and
    // the limit in a alone for Limit. Insert uses only text.
    std::size_t a = 0, b = 0;
};
Op Ins(std::string s) { return {Op::Insert, std::move(s)}; }
Op Del(std::size_t start, std::size_t count) { return {Op::Delete, {}, start, count}; }
Op Sel(std::size_t anchor, std::size_t cursor) { return {Op::Select, {}, anchor, cursor}; }
Op Lim(std::size_t limit) { return {Op::Limit, {}, limit}; }

// Applies op to both and reports whether they agreed on its result.
void Apply(const Op& op, TextModel& model, Reference& ref) {
    switch (op.kind) {
    case Op::Insert:
        // Overflow has to be asked before the insertion, which changes the length and the
        // selection it depends on. A refusal is compared as well, so both sides must refuse the
        // same edits.
        ASSERT_EQ(model.Overflow(op.text.size()), ref.Overflow(op.text.size()));
        ASSERT_EQ(model.Insert(op.text), ref.Insert(op.text));
        break;
    case Op::Delete: ASSERT_EQ(model.Delete(op.a, op.b), ref.Delete(op.a, op.b)); break;
    case Op::Select:
        // The model gets the positions as they are and has to clamp them itself; only the
        // reference's copies are clamped here.
        model.Select(op.a, op.b);
        ref.anchor = ref.Clamp(op.a);
        ref.cursor = ref.Clamp(op.b);
        break;
    case Op::Limit:
        model.SetLimit(op.a);
        ref.limit = op.a;
        break;
    }
}

// Every query of the model answers as the reference does.
void ExpectSame(const TextModel& model, const Reference& ref) {
    ASSERT_EQ(model.Text(), ref.text);
    ASSERT_EQ(model.Anchor(), ref.anchor);
    ASSERT_EQ(model.Cursor(), ref.cursor);
    ASSERT_EQ(model.SelectedText(), ref.text.substr(ref.Min(), ref.Max() - ref.Min()));
    auto starts = ref.Starts();
    auto lines = ref.Lines();
    ASSERT_EQ(model.LineCount(), starts.size());
    for (std::size_t l = 0; l < starts.size(); ++l) {
        ASSERT_EQ(model.LineStart(l), starts[l]) << "line " << l;
        ASSERT_EQ(model.LineEnd(l), l + 1 < starts.size() ? starts[l + 1] : ref.text.size());
        ASSERT_EQ(model.LineContent(l), lines[l]) << "line " << l;
    }
    // Goes two positions past the end, which must still be answered with the last line.
    for (std::size_t p = 0; p <= ref.text.size() + 2; ++p) {
        // Finds the first start beyond p and steps back one. With starts 0 and 3, position 3 gives
        // index 2 - 1 = 1. Since the first start is 0, the result can't fall below 0.
        std::size_t line = std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1;
        ASSERT_EQ(model.LineFromChar(p), line) << "position " << p;
    }
}

// Each case runs against the reference after every operation, and its end state also against
// values written by hand, so an error shared by model and reference would still show.
struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> lines;  // expected afterwards
    std::size_t anchor, cursor;      // expected afterwards
};

// Positions count CR and LF as a byte each: "one\r" and "\ntwo" leave the cursor at 8. An x put
// between CR and LF gives "a\rx\nb", where the CR no longer belongs to a line break.
const Case kCases[] = {
    {"CR LF split across two insertions ends one line", {Ins("one\r"), Ins("\ntwo")}, {"one", "two"}, 8, 8},
    {"CR alone is a character", {Ins("a\rb")}, {"a\rb"}, 3, 3},
    {"LF at the end leaves an empty last line", {Ins("a\n")}, {"a", ""}, 2, 2},
    {"deleting a LF joins the lines", {Ins("ab\ncd"), Del(2, 1)}, {"abcd"}, 4, 4},
    {"deleting the LF of a CR LF leaves the CR as a character", {Ins("a\r\nb"), Del(2, 1)}, {"a\rb"}, 3, 3},
    {"inserting between CR and LF", {Ins("a\r\nb"), Sel(2, 2), Ins("x")}, {"a\rx", "b"}, 3, 3},
    {"a delete past the end stops at the end", {Ins("abc"), Del(1, 100)}, {"a"}, 1, 1},
    {"insert replaces the selection, cursor behind it",
     {Ins("hello world"), Sel(6, 11), Ins("there")},
     {"hello there"},
     11,
     11},
    {"selection past the end lands at the end", {Ins("abc"), Sel(100, 1)}, {"abc"}, 3, 1},
    {"a limit below the length blocks growth only",
     {Ins("abcdef"), Lim(3), Ins("x"), Sel(0, 2), Ins("y")},
     {"ycdef"},
     1,
     1},
    {"deleting in front moves the selection", {Ins("0123456789"), Sel(5, 8), Del(0, 3), Del(1, 3)}, {"3789"}, 1, 2},
    {"deleting over the selection collapses it to the gap", {Ins("0123456789"), Sel(8, 3), Del(2, 7)}, {"019"}, 2, 2},
    {"lines ending CR LF and LF mixed", {Ins("a\r\nb\nc\r\n")}, {"a", "b", "c", ""}, 8, 8},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TextModelCase : public testing::TestWithParam<Case> {};

TEST_P(TextModelCase, MatchesReferenceAndExpectation) {
    TextModel model;
    Reference ref;
    for (const Op& op : GetParam().ops) {
        // An ASSERT inside a helper only leaves that helper. This wrapper ends the test too, so
        // later operations don't run on states that already differ.
        ASSERT_NO_FATAL_FAILURE(Apply(op, model, ref));
        ASSERT_NO_FATAL_FAILURE(ExpectSame(model, ref));
    }
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < model.LineCount(); ++l) lines.emplace_back(model.LineContent(l));
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(model.Anchor(), GetParam().anchor);
    EXPECT_EQ(model.Cursor(), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(Table, TextModelCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return test::CaseName(info.param.name); });

TEST(TextModel, OverflowCountsTheBytesPastTheLimit) {
    TextModel model;
    model.SetLimit(10);
    ASSERT_TRUE(model.Insert("12345678"));
    // 8 + 2 lands exactly on the limit, which is still allowed; 8 + 5 is 13, hence 3 past it.
    EXPECT_EQ(model.Overflow(2), 0u);
    EXPECT_EQ(model.Overflow(5), 3u);
    model.Select(0, 4);  // replacing 4 bytes makes room for 4 more
    EXPECT_EQ(model.Overflow(6), 0u);
    EXPECT_EQ(model.Overflow(7), 1u);
    // 7 bytes in place of 4 would make 11, one past the limit, so the whole insertion is refused
    // rather than cut to fit.
    EXPECT_FALSE(model.Insert("1234567"));
    EXPECT_EQ(model.Text(), "12345678");
}

// Slots say which content they were measured for: a slot that survives an
// edit must still hold its line's content's value.
int Measure(std::string_view content) { return int(std::hash<std::string_view>{}(content)&0x3FFFFFFF); }
// Fills every line's slot with a value derived from its present content, so that whatever survives
// the next edit can be checked against the content then.
void MeasureAll(const TextModel& model) {
    for (std::size_t l = 0; l < model.LineCount(); ++l) model.SetCachedWidth(l, Measure(model.LineContent(l)));
}
void ExpectNoStaleWidth(const TextModel& model) {
    for (std::size_t l = 0; l < model.LineCount(); ++l) {
        int w = model.CachedWidth(l);
        // -1 marks a slot without a width. Measure keeps only 30 bits and so never yields it. An
        // emptied slot is accepted here; only a kept value that no longer fits its line fails.
        if (w == -1) continue;
        ASSERT_EQ(w, Measure(model.LineContent(l))) << "stale width, line " << l;
    }
}

// Random edits with a fixed seed; also checks that a cached line width never
// survives a change of its line's content.
TEST(TextModel, RandomEditsMatchReference) {
    // Lone CRs and LFs and the two halves of a UTF-8 character let edits split and join both line
    // breaks and characters.
    const char* pieces[] = {"a", "bc", "\n", "\r", "\r\n", "\t", "\xC3\xA9", "\xC3", "\xA9", "xyz\nuv", "\n\n"};
    std::mt19937 random(20240607);
    // n must not be 0; that is why callers add 1 wherever the range comes from a length that may
    // be 0.
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    for (int run = 0; run < 30; ++run) {
        TextModel model;
        Reference ref;
        for (int step = 0; step < 300; ++step) {
            std::size_t len = ref.text.size();
            Op op;
            switch (below(10)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                std::string s;
                for (std::size_t n = below(4); n-- > 0;) s += pieces[below(std::size(pieces))];
                op = Ins(s);
                break;
            }
            case 4:
            // The start may lie up to 2 past the end, so the clamping is exercised as well.
            case 5: op = Del(below(len + 3), below(8)); break;
            case 6:
            case 7: op = Sel(below(len + 3), below(len + 3)); break;
            // One time in three the limit is lifted, otherwise it is 10 to 89, which may be less
            // than the present length.
            case 8: op = Lim(below(3) == 0 ? TextModel::kNoLimit : below(80) + 10); break;
            default: op = Del(0, below(len / 2 + 1)); break;  // trimming from the front
            }
            // Has to come before the edit: measuring afterwards would overwrite the very values
            // that could have gone stale.
            MeasureAll(model);
            ASSERT_NO_FATAL_FAILURE(Apply(op, model, ref));
            ASSERT_NO_FATAL_FAILURE(ExpectSame(model, ref)) << "run " << run << " step " << step;
            ASSERT_NO_FATAL_FAILURE(ExpectNoStaleWidth(model)) << "run " << run << " step " << step;
        }
    }
}

// Output as a console gets it: long chunks appended at the limit, old lines
// trimmed from the front to make room, now and then an edit elsewhere.  The
// chunks' line feeds come at every spacing, from every byte to none for
// thousands of bytes, at every alignment.
TEST(TextModel, OutputChunksAtTheLimitMatchReference) {
    // Groups such as 15, 16, 17 and 127, 128, 129 step across powers of two. 5000 exceeds the
    // longest chunk, 1499 bytes, so it gives one line feed at most.
    const std::size_t spacings[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 80, 127, 128, 129, 200, 5000};
    std::mt19937 random(20240611);
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    TextModel model;
    Reference ref;
    ASSERT_NO_FATAL_FAILURE(Apply(Lim(3000), model, ref));
    for (int step = 0; step < 300; ++step) {
        // The phase shifts where the first line feed falls: spacing 3 with phase 1 puts them at 1,
        // 4, 7 and so on.
        std::size_t spacing = spacings[below(std::size(spacings))], phase = below(spacing);
        std::string chunk(below(1500), 'x');
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = (i + phase) % spacing == spacing - 1 ? '\n' : char('a' + i % 26);
        std::vector<Op> ops;
        if (step % 10 == 9) {
            std::size_t a = below(ref.text.size() + 1), b = below(ref.text.size() + 1);
            ops = {Sel(a, b), Ins(chunk.substr(0, below(300)))};
        } else {
            ops = {Sel(ref.text.size(), ref.text.size())};
            // With 2900 bytes, nothing selected and a chunk of 500, 400 bytes have to go. Up to 99
            // more are taken at random, so the cut can fall in the middle of a line.
            if (std::size_t over = ref.Overflow(chunk.size())) ops.push_back(Del(0, over + below(100)));
            ops.push_back(Ins(chunk));
        }
        for (const Op& op : ops) {
            MeasureAll(model);
            ASSERT_NO_FATAL_FAILURE(Apply(op, model, ref));
            ASSERT_NO_FATAL_FAILURE(ExpectSame(model, ref)) << "step " << step;
            ASSERT_NO_FATAL_FAILURE(ExpectNoStaleWidth(model)) << "step " << step;
        }
    }
}

// The widest line, asked as the control asks it: only the lines from
// FirstUnfolded() on are measured first (LineWidth measures a line whose
// slot is empty), then Widest() must be the widest of all lines.
template <class Measurer>
void ExpectWidest(const TextModel& model, Measurer measure) {
    for (std::size_t l = model.FirstUnfolded(); l < model.LineCount(); ++l)
        if (model.CachedWidth(l) < 0) model.SetCachedWidth(l, measure(model.LineContent(l)));
    int widest = 0;
    for (std::size_t l = 0; l < model.LineCount(); ++l) widest = std::max(widest, measure(model.LineContent(l)));
    ASSERT_EQ(model.Widest(), widest);
}

// Output appended and old lines trimmed, whole or not, with now and then an
// edit in the middle, the text set anew or every measurement forgotten (a
// new font).  Measured by length, appending only widens the last line, and
// the lines folded in stay folded: only the new ones are measured.  By a
// hash, appending may narrow it too, and what it passed over counts again.
TEST(TextModel, TheWidestLineFollowsOutputAndTrims) {
    struct Measurer {
        const char* name;
        int (*measure)(std::string_view);
        bool grows;  // appending never narrows a line
    };
    const Measurer measurers[] = {
        {"length", [](std::string_view c) { return int(c.size()); }, true},
        {"hash", [](std::string_view c) { return Measure(c) % 1000; }, false},
    };
    for (const Measurer& m : measurers) {
        SCOPED_TRACE(m.name);
        std::mt19937 random(20270103);
        auto below = [&](std::size_t n) { return std::size_t(random() % n); };
        TextModel model;
        for (int step = 0; step < 2000; ++step) {
            SCOPED_TRACE(step);
            const std::size_t length = model.Length();
            const std::size_t unfoldedBefore = model.LineCount() - model.FirstUnfolded();
            std::size_t added = 0;  // lines the step adds at the end
            bool atEnds = true;     // only appended or trimmed at the front
            switch (below(20)) {
            case 0: {  // an edit in the middle
                model.Select(below(length + 1), below(length + 1));
                model.Insert(std::string(below(3), 'm') + (below(2) ? "\n" : ""));
                atEnds = false;
                break;
            }
            case 1:  // a trim that may cut a line
                model.Delete(0, below(length + 1));
                atEnds = false;
                break;
            case 2:
                if (below(4) == 0) {
                    model.ForgetWidths();
                    atEnds = false;
                } else if (below(8) == 0) {
                    model.SetText("a\nbb\n");
                    atEnds = false;
                }
                break;
            default: {  // output at the end, then whole lines trimmed from the front
                std::string chunk;
                for (std::size_t n = below(6); n-- > 0;) {
                    // Widths rise and fall over the steps, so the lines trimmed away were
                    // not as wide as those kept.
                    chunk += std::string(std::size_t(step % 97) * 3 + below(20), char('a' + below(26)));
                    if (below(3)) chunk += '\n', ++added;
                }
                model.Select(length, length);
                model.Insert(chunk);
                if (model.LineCount() > 200) {
                    const std::size_t keep = model.LineStart(model.LineCount() - 150 + below(20));
                    model.Delete(0, keep);
                }
            }
            }
            if (m.grows && atEnds) {
                EXPECT_LE(model.LineCount() - model.FirstUnfolded(), added + 1 + unfoldedBefore)
                    << "lines kept are not measured again";
            }
            ASSERT_NO_FATAL_FAILURE(ExpectWidest(model, m.measure));
        }
    }
}

// Attribute runs against a colour per byte: styled and plain inserts
// anywhere, deletions in the middle and trims from the front (which drop
// the dead front now and then).  A byte keeps its attributes while it stays;
// plain text takes those of the byte before it (at the start: behind it).
TEST(TextModel, AttributeRunsFollowTheirBytesThroughEdits) {
    using pm::mle::AttrRun;
    using pm::mle::TextAttr;
    std::mt19937 random(20261224);
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    auto attr = [](std::uint32_t colour) { return TextAttr{colour, pm::mle::kDefaultColour, 0}; };
    const TextAttr palette[] = {TextAttr{}, attr(0xFF0000), attr(0x00FF00),
                                TextAttr{0x0000FF, 0x123456, pm::mle::kAttrBold}};
    for (int run = 0; run < 20; ++run) {
        TextModel model;
        std::string text;
        std::vector<TextAttr> attrs;  // one per byte of text
        for (int step = 0; step < 200; ++step) {
            std::size_t len = text.size();
            std::size_t what = below(10);
            // 0 to 3 append, 4 and 5 replace a random stretch, and 5 alone inserts without runs.
            if (what < 6) {  // an insert; at the end most of the time, as output goes
                std::size_t at = what < 4 ? len : below(len + 1);
                std::size_t gone = what < 4 ? 0 : below(len - at + 1);
                std::string piece(1 + below(40), 'x');
                for (char& c : piece) c = below(8) == 0 ? '\n' : char('a' + below(26));
                std::vector<TextAttr> pieceAttrs(piece.size());
                std::vector<AttrRun> runs;
                if (what != 5) {
                    for (std::size_t i = 0; i < piece.size(); ++i) {
                        // The first byte always opens a run, so runs.back() exists and no byte is
                        // left uncovered. Neighbouring runs may draw the same attributes, and the
                        // check of AttrEnd below then expects them to act as one.
                        if (i == 0 || below(6) == 0) runs.push_back(AttrRun{i, palette[below(std::size(palette))]});
                        pieceAttrs[i] = runs.back().attr;
                    }
                } else {
                    // Has to be read before attrs is edited. At the start the byte behind the
                    // replaced stretch counts, not one that is about to go; if nothing is left,
                    // the default applies.
                    TextAttr inherited = at > 0 ? attrs[at - 1] : at + gone < len ? attrs[at + gone] : TextAttr{};
                    std::fill(pieceAttrs.begin(), pieceAttrs.end(), inherited);
                }
                model.Select(at, at + gone);
                ASSERT_TRUE(model.Insert(piece, runs));
                text.replace(at, gone, piece);
                attrs.erase(attrs.begin() + std::ptrdiff_t(at), attrs.begin() + std::ptrdiff_t(at + gone));
                attrs.insert(attrs.begin() + std::ptrdiff_t(at), pieceAttrs.begin(), pieceAttrs.end());
            } else {
                std::size_t at = what < 8 ? 0 : below(len + 1);
                std::size_t count = below(len - at + 1);
                model.Delete(at, count);
                text.erase(at, count);
                attrs.erase(attrs.begin() + std::ptrdiff_t(at), attrs.begin() + std::ptrdiff_t(at + count));
            }
            ASSERT_EQ(model.Text(), text);
            for (std::size_t pos = 0; pos < text.size(); ++pos) {
                ASSERT_EQ(model.AttrAt(pos), attrs[pos]) << "run " << run << " step " << step << " pos " << pos;
                // From any position, not just a run's first byte, the end must be the furthest
                // possible: past pos, within the text, with equal attributes up to it and
                // different ones at it.
                std::size_t end = model.AttrEnd(pos);
                ASSERT_GT(end, pos);
                ASSERT_LE(end, text.size());
                ASSERT_TRUE(end == text.size() || !(attrs[end] == attrs[pos]))
                    << "a run ends where nothing changes, pos " << pos;
                for (std::size_t k = pos; k < end; ++k) ASSERT_EQ(attrs[k], attrs[pos]);
            }
        }
    }
}

}  // namespace
