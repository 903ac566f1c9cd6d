// The reports as the bridge thread takes them: in order, in characters,
// valid UTF-8, a frame's output as one edit, and a console's line that
// speaks its pane's output, a flood as its last screenful.
#include "platform/access/reports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "platform/access/text_diff.h"

namespace {

using a11y::Change;

struct NoBridge final : a11y::Bridge {
    void Changed() override {}
    void Reconnect() override {}
    void Stop() override {}
};

unsigned long now = 0;
unsigned long Clock() { return now; }

class Reports : public ::testing::Test {
protected:
    void SetUp() override {
        a11y::Hooks hooks;
        hooks.clockMs = Clock;
        a11y::StartWith(&bridge, hooks);
    }
    void TearDown() override { a11y::Stop(); }
    std::vector<Change> Take(int* again = nullptr) {
        std::vector<Change> out;
        int wait = a11y::Reported().Take(&out);
        if (again) *again = wait;
        return out;
    }
    static std::vector<Change> Of(const std::vector<Change>& all, a11y::Id id, Change::Kind kind) {
        std::vector<Change> some;
        for (const auto& c : all)
            if (c.id == id && c.kind == kind) some.push_back(c);
        return some;
    }
    NoBridge bridge;
};

TEST_F(Reports, TreeTextAndCaretInOrderAndInCharacters) {
    a11y::Add(1, 0, a11y::Role::Frame, "t\xFFtle", a11y::kShowing);
    a11y::Add(2, 1, a11y::Role::Terminal, "Output", a11y::kReadOnly);
    a11y::TextChanged(2, 0, 0, "caf\xC3\xA9\n");
    a11y::TextChanged(2, 6, 0, "\xFF!\n");  // invalid byte: one character, U+FFFD
    a11y::CaretIs(2, 9, 9);
    auto all = Take();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0].kind, Change::Added);
    EXPECT_EQ(all[0].text, "t\xEF\xBF\xBDtle");
    EXPECT_EQ(all[1].kind, Change::Added);
    EXPECT_EQ(all[1].parent, 1u);
    // Two inserts between two takes are one event.
    auto inserted = Of(all, 2, Change::Inserted);
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].text, "caf\xC3\xA9\n\xEF\xBF\xBD!\n");
    EXPECT_EQ(inserted[0].length, 8);
    auto caret = Of(all, 2, Change::CaretMoved);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0].offset, 8);
    // Lines trimmed from the top: a deletion at 0.
    a11y::TextChanged(2, 0, 6, "");
    auto deleted = Of(Take(), 2, Change::Deleted);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].offset, 0);
    EXPECT_EQ(deleted[0].text, "caf\xC3\xA9\n");
    // Names and descriptions reach the bus as valid UTF-8 too.
    a11y::SetName(1, "n\xC3");
    a11y::SetDescription(2, "1 of \xFF");
    all = Take();
    ASSERT_EQ(Of(all, 1, Change::Named).size(), 1u);
    EXPECT_EQ(Of(all, 1, Change::Named)[0].text, "n\xEF\xBF\xBD");
    ASSERT_EQ(Of(all, 2, Change::Described).size(), 1u);
    EXPECT_EQ(Of(all, 2, Change::Described)[0].text, "1 of \xEF\xBF\xBD");
}

TEST_F(Reports, AConsoleLineSpeaksItsPanesOutputAndAFloodAsItsLastLines) {
    a11y::Add(1, 0, a11y::Role::Frame, "f", 0);
    a11y::Add(2, 1, a11y::Role::Terminal, "Output", 0);
    a11y::Add(3, 1, a11y::Role::Terminal, "Input", a11y::kFocused);
    a11y::PageLinesAre(2, 3);
    a11y::ConsoleOf(3, 2);
    a11y::TextIs(3, "ls");
    a11y::CaretIs(3, 2, 2);
    a11y::TextChanged(2, 0, 0, "one\n");
    auto all = Take();
    auto line = Of(all, 3, Change::Inserted);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].text, "one\nls");
    auto caret = Of(all, 3, Change::CaretMoved);
    ASSERT_FALSE(caret.empty());
    EXPECT_EQ(caret.back().offset, 6);
    // Output while the line is being typed goes in before it.
    a11y::TextChanged(2, 4, 0, "two\n");
    line = Of(Take(), 3, Change::Inserted);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].offset, 4);
    EXPECT_EQ(line[0].text, "two\n");
    // More than a screenful within a second waits, then comes as the
    // screenful it ends with.
    std::string flood;
    for (int i = 0; i < 10; ++i) flood += "line " + std::to_string(i) + "\n";
    a11y::TextChanged(2, 8, 0, flood);
    int again = -1;
    auto held = Of(Take(&again), 3, Change::Inserted);
    EXPECT_TRUE(held.empty());
    EXPECT_GT(again, 0);
    now += 1000;
    all = Take(&again);
    EXPECT_EQ(again, -1);
    std::string spoken;
    for (const auto& c : Of(all, 3, Change::Inserted)) spoken += c.text;
    EXPECT_EQ(spoken, "line 7\nline 8\nline 9");
}

// What a screen reader holds when it applies every event as it comes.
void Apply(std::string& mirror, const Change& c) {
    const std::size_t at = a11y::ByteOfChar(mirror, c.offset);
    if (c.kind == Change::Inserted) mirror.insert(at, c.text);
    if (c.kind == Change::Deleted) {
        ASSERT_EQ(mirror.compare(at, c.text.size(), c.text), 0) << "deleted text is not what was there";
        mirror.erase(at, c.text.size());
    }
}

int wakes = 0;
std::vector<a11y::Id> pressed;
void CountWake() { ++wakes; }
void RecordPress(a11y::Id id) { pressed.push_back(id); }

// A screen reader's press is done by the window thread when it next looks
// (after a wake-up), never on the bridge's thread.
TEST_F(Reports, APressThroughTheBusWaitsForTheWindowThread) {
    a11y::Hooks hooks;
    hooks.clockMs = Clock;
    hooks.wake = CountWake;
    hooks.press = RecordPress;
    a11y::StartWith(&bridge, hooks);
    wakes = 0;
    pressed.clear();
    a11y::Add(1, 0, a11y::Role::Dialog, "Save output", a11y::kShowing);
    a11y::Add(2, 1, a11y::Role::PushButton, "Save", a11y::kEnabled);
    EXPECT_TRUE(a11y::Reported().Press(2));
    EXPECT_FALSE(a11y::Reported().Press(9));  // no such object
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(pressed.empty());
    a11y::AnswerQueries();
    EXPECT_EQ(pressed, std::vector<a11y::Id>{2});
    a11y::AnswerQueries();
    EXPECT_EQ(pressed.size(), 1u);  // once
    // The bridge stopped before the window thread looked: nothing is pressed.
    EXPECT_TRUE(a11y::Reported().Press(2));
    a11y::Stop();
    a11y::AnswerQueries();
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(Reports, AFrameThatRunsAsADialogIsToldSo) {
    a11y::Add(1, 0, a11y::Role::Frame, "mervolat", a11y::kShowing);
    Take();
    a11y::SetRole(1, a11y::Role::Dialog);
    a11y::SetRole(1, a11y::Role::Dialog);
    auto told = Of(Take(), 1, Change::RoleIs);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].role, a11y::Role::Dialog);
}

TEST_F(Reports, EventsReplayedGiveTheTextForAnyEditsOfAnyBytes) {
    a11y::Add(1, 0, a11y::Role::Text, "", 0);
    std::mt19937 random(26);
    const std::string pieces[] = {
        "a",     "\n", "\xC3\xA9", "\xE2\x82", "\xAC", "\xFF", "\xF0\x9F\x98\x80", "\x80\x80", std::string(1, '\0'),
        "line\n"};
    std::string text, mirror;
    for (int round = 0; round < 400; ++round) {
        for (int edit = 0; edit < 3; ++edit) {
            std::string inserted;
            for (int n = random() % 4; n > 0; --n) inserted += pieces[random() % std::size(pieces)];
            const std::size_t position = text.empty() ? 0 : random() % (text.size() + 1);
            const std::size_t removed = random() % 3 == 0 ? random() % (text.size() - position + 1) : 0;
            text.replace(position, removed, inserted);
            a11y::TextChanged(1, position, removed, inserted);
        }
        for (const Change& c : Take())
            if (c.id == 1) Apply(mirror, c);
        ASSERT_EQ(mirror, a11y::ValidUtf8(text)) << "round " << round;
    }
}

TEST_F(Reports, ABigPaneCostsWhatChangesNotWhatItHolds) {
    a11y::Add(1, 0, a11y::Role::Terminal, "Output", 0);
    std::string line(79, 'x');
    line += '\n';
    std::string text;
    for (int i = 0; i < 50000; ++i) text += line;  // 4 MB
    a11y::TextChanged(1, 0, 0, text);
    std::string mirror;
    for (const Change& c : Take()) Apply(mirror, c);
    // A frame of a log that trims its top and appends: two edits.
    a11y::TextChanged(1, 0, line.size() * 2, "");
    a11y::TextChanged(1, text.size() - line.size() * 2, 0, "new\n");
    text = text.substr(line.size() * 2) + "new\n";
    auto edits = Take();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].kind, Change::Deleted);
    EXPECT_EQ(edits[0].offset, 0);
    EXPECT_EQ(edits[0].length, long(line.size() * 2));
    EXPECT_EQ(edits[1].kind, Change::Inserted);
    EXPECT_EQ(edits[1].text, "new\n");
    for (const Change& c : edits) Apply(mirror, c);
    EXPECT_EQ(mirror, text);
}

TEST_F(Reports, AFloodThroughASmallPaneComesAsItsTextNotAsEverythingThatPassed) {
    a11y::Add(1, 0, a11y::Role::Terminal, "Output", 0);
    std::string text;
    const std::string line = std::string(79, 'y') + "\n";
    for (int i = 0; i < 5000; ++i) {  // 400 KB through a pane that keeps 16 KB
        a11y::TextChanged(1, text.size(), 0, line);
        text += line;
        if (text.size() > 16384) {
            a11y::TextChanged(1, 0, line.size(), "");
            text.erase(0, line.size());
        }
    }
    std::string mirror;
    std::size_t sent = 0;
    for (const Change& c : Take()) {
        Apply(mirror, c);
        sent += c.text.size();
    }
    EXPECT_EQ(mirror, text);
    EXPECT_LE(sent, 2 * text.size());
}

// The bridge thread takes and asks while the window thread reports and
// answers: under ThreadSanitizer this shows the locking.
TEST_F(Reports, TheBridgeThreadTakesAndAsksWhileTheWindowThreadReports) {
    a11y::Hooks hooks;
    hooks.clockMs = Clock;
    hooks.wake = [] {};
    hooks.geometry = [](a11y::Id, long offset, a11y::Box* box) {
        *box = a11y::Box{int(offset), 0, 8, 16};
        return true;
    };
    a11y::StartWith(&bridge, hooks);
    a11y::Add(1, 0, a11y::Role::Frame, "f", 0);
    a11y::Add(2, 1, a11y::Role::Terminal, "Output", 0);
    a11y::Add(3, 1, a11y::Role::Terminal, "Input", a11y::kFocused);
    a11y::ConsoleOf(3, 2);
    std::atomic<bool> done{false};
    std::string mirror;
    std::thread bridgeThread([&] {
        while (!done.load()) {
            std::vector<Change> out;
            a11y::Reported().Take(&out);
            for (const Change& c : out)
                if (c.id == 2) Apply(mirror, c);
            a11y::Box box;
            a11y::Reported().AskBox(2, 0, &box);
        }
    });
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        a11y::TextChanged(2, text.size(), 0, line);
        text += line;
        a11y::TextIs(3, std::to_string(i));
        a11y::CaretIs(3, 1, 1);
        a11y::Flush();
        a11y::AnswerQueries();
    }
    done = true;
    // The bridge may be waiting for an answer: give it one before joining.
    for (int i = 0; i < 100; ++i) a11y::AnswerQueries();
    bridgeThread.join();
    std::vector<Change> rest = Take();
    for (const Change& c : rest)
        if (c.id == 2) Apply(mirror, c);
    EXPECT_EQ(mirror, text);
}

}  // namespace
