// The output pane: chunks from the pipe appended in order, zero bytes
// dropped, control characters and escape sequences acting as a terminal's,
// the pane trimmed by whole lines to its limit, and the user's selection
// kept through it all.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/pm/core/window.h"
#include "platform/text/cluster.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PaneText;
using test::PumpUntil;

// The limit counts bytes of text, line breaks included. The sums in the trim tests below depend on
// this exact number, so a change to it means working out their offsets and expected lines again.
constexpr std::size_t kLimit = 16484;

// Opens the console in SetUp, so a test body can write at once. Chunk goes straight to the client
// window and is handled before it returns, while WriteOutput goes through the pipe and needs
// PumpUntil before the text is checked.
class Output : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }
    // Hands the client one chunk exactly as the reader would.
    void Chunk(const std::string& bytes) {
        // The extra byte holds a closing zero, since the message carries just a pointer and no
        // length. A zero byte inside the chunk would look like its end, which is why the zero byte
        // test uses WriteOutput instead. The buffer is not freed here after the send.
        PCHAR p = static_cast<PCHAR>(malloc(bytes.size() + 1));
        memcpy(p, bytes.data(), bytes.size());
        p[bytes.size()] = 0;
        WinSendMsg(hwndClient, UM_OUTPUT, MPFROMP(p), MPVOID);
    }
    std::string Text() { return PaneText(hwndOutput); }
};

std::string Lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

// One run of chunks into an emptied pane. The chunks together exceed the limit in each case, so
// each one has to trim.
struct TrimCase {
    const char* name;
    std::vector<std::string> chunks;
    bool lineBroken;  // the output has line breaks: the pane must start at a line start
};

TEST_F(Output, KeepsTheLongestTailThatFitsDroppingWholeLines) {
    // Fills the limit to the byte: 1648 lines of 10 bytes make 16480, and the last line takes the
    // other 4 as three letters and a break. The 5 bytes of "next" then push out one whole line of
    // 10, leaving 16479.
    std::string exact;
    while (exact.size() + 10 <= kLimit) exact += std::string(9, 'x') + "\n";
    exact += std::string(kLimit - exact.size() - 1, 'y') + "\n";
    const TrimCase cases[] = {
        {"many short lines", {Lines(1, 800), Lines(801, 1600), Lines(1601, 2400)}, true},
        {"no line breaks", {std::string(6000, 'a'), std::string(6000, 'b'), std::string(6000, 'c')}, false},
        {"exactly at the limit, then more", {exact, "next\n"}, true},
        {"a chunk of exactly 16384 bytes", {Lines(1, 100), std::string(16383, 'z') + "\n"}, true},
        {"a long line ending in a break, then short lines", {std::string(12000, 'q') + "\n", Lines(1, 600)}, true},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the pane, so that the comparison with all starts from nothing in each case.
        WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
        std::string all;
        for (const std::string& chunk : c.chunks) {
            Chunk(chunk);
            all += chunk;
        }
        std::string text = Text();
        ASSERT_LE(text.size(), kLimit);
        ASSERT_FALSE(text.empty());
        // The pane is a tail of everything written, ending with the last chunk.
        ASSERT_EQ(all.compare(all.size() - text.size(), text.size(), text), 0);
        // A lower bound, as dropping whole lines can leave the pane far below the limit. In the
        // long line case 12001 + 5292 bytes are 809 too many, but the first line goes whole and
        // just the 5292 bytes of the last chunk remain.
        EXPECT_GE(text.size(), c.chunks.back().size());
        if (c.lineBroken) {
            std::size_t start = all.size() - text.size();
            EXPECT_TRUE(start == 0 || all[start - 1] == '\n') << "the pane starts inside a line";
        } else {
            // With 18000 bytes and no break to cut at, exactly 1516 go from the front.
            EXPECT_EQ(text.size(), kLimit) << "without line breaks only what must go is dropped";
        }
    }
}

// The pane over its limit by exactly a line's start: the line holding that
// position goes too (the whole lines up to and including it), not only the
// lines before it.
TEST_F(Output, TrimmingDropsTheLineThatHoldsTheFirstByteToKeep) {
    std::string lines;
    for (int i = 0; lines.size() + 10 <= kLimit; ++i) {
        const std::string number = std::to_string(i);
        lines += std::string(9 - number.size(), '0') + number + "\n";
    }
    WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
    Chunk(lines);
    ASSERT_EQ(Text(), lines);
    // 10 bytes over: position 10 is where the second line starts.
    const std::string more(kLimit - lines.size() + 10, 'm');
    Chunk(more);
    EXPECT_EQ(Text(), lines.substr(20) + more) << "the first line alone went";
}

// A line far longer than the pane: trimming takes whole characters from its
// front, a letter with its marks, an emoji sequence, never part of one.
TEST_F(Output, ALineLongerThanThePaneIsTrimmedAtWholeCharacters) {
    struct Case {
        const char* name;
        std::string piece;  // repeated to a line of about 240 KB
    };
    const Case cases[] = {
        {"Arabic letters", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "},
        {"Arabic letters with their vowel marks", "\xD8\xB3\xD9\x8E\xD9\x84\xD9\x8E\xD8\xA7\xD9\x85\xD9\x8C"},
        {"three-byte letters", "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"emoji sequences", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
        {"letters with two marks", "e\xCC\x81\xCC\xA3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
        std::string line;
        while (line.size() < 240 * 1024) line += c.piece;
        // In reads of 16384 bytes, as the reader takes them: cut anywhere.
        for (std::size_t at = 0; at < line.size(); at += 16384) Chunk(line.substr(at, 16384));
        const std::string text = Text();
        ASSERT_FALSE(text.empty());
        ASSERT_LE(text.size(), kLimit);
        ASSERT_EQ(line.compare(line.size() - text.size(), text.size(), text), 0) << "not a tail of the line";
        EXPECT_TRUE(text::IsClusterBoundary(line, line.size() - text.size()))
            << "the pane starts inside a character: " << std::hex << int(static_cast<unsigned char>(text[0]));
        EXPECT_GE(text.size() + 64, kLimit) << "more went than the characters cut";
    }
}

// Line n of a 100-byte-per-line output.
std::string Line100(int n) {
    std::string line = "line " + std::to_string(n);
    return line + std::string(99 - line.size(), '.') + "\n";
}

TEST_F(Output, TheUsersSelectionStaysAcrossAppendsAndMovesWithTrimming) {
    std::string all;
    int next = 0;
    // Numbering runs on from one call to the next through next, and all keeps the whole output for
    // the tail check at the end.
    auto write = [&](int lines) {
        std::string chunk;
        for (int i = 0; i < lines; ++i) chunk += Line100(next++);
        all += chunk;
        Chunk(chunk);
    };
    // Anchor and cursor tell which way the selection was made; the minimum and maximum give the
    // same two ends in text order. The test needs both pairs, because an append could keep the
    // range and still turn it round.
    auto sel = [&](USHORT kind) {
        return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYSEL, MPFROMSHORT(kind), MPVOID)));
    };
    auto selected = [&] {
        LONG from = sel(MLFQS_MINSEL), to = sel(MLFQS_MAXSEL);
        return Text().substr(std::size_t(from), std::size_t(to - from));
    };
    write(160);  // 16000 bytes: 484 to spare
    // Backwards, from the middle of line 7 to the start of line 5, as a drag upwards makes it.
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(750), MPFROMLONG(500));
    std::string wanted = Text().substr(500, 250);

    // 16300 bytes now, still below 16484.
    write(3);  // fits: nothing trimmed
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 750);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 500);
    EXPECT_EQ(selected(), wanted);

    // 16600 bytes are 116 too many, and one line of 100 would not be enough. Two go, so both ends
    // move back by 200 and the pane holds 16400.
    write(3);  // lines 0 and 1 go
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 550);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 300);
    EXPECT_EQ(selected(), wanted);

    // 16800 bytes are 316 too many, so four lines go. The anchor moves from 550 to 150; the cursor
    // at 300 would fall to -100 and stops at 0.
    write(4);  // lines 2 to 5 go: the selection's first 100 bytes with them
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 150);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 0);
    EXPECT_EQ(selected(), wanted.substr(100));

    // 16700 bytes are 216 too many, so three lines go, and the anchor at 150 lies inside the 300
    // bytes removed.
    write(3);  // the rest goes too: nothing is selected, the cursor at the end
    LONG length = LONG(Text().size());
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), length);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), length);

    // A cursor placed in the text without a selection stays there too.
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(1234), MPFROMLONG(1234));
    // From 16400 to 16500 bytes is 16 over, which costs one line and moves the cursor by its 100
    // bytes.
    write(1);
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 1234 - 100);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 1234 - 100);
    EXPECT_EQ(all.compare(all.size() - Text().size(), Text().size(), Text()), 0);
}

std::string Lines100(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += Line100(i);
    return s;
}

// Chunk borders are part of the case: the same bytes split elsewhere test a state carried from one
// chunk to the next, such as a waiting CR or half an escape sequence.
struct ShownCase {
    const char* name;
    std::vector<std::string> chunks;
    std::string shown;  // the pane's text afterwards
};

TEST_F(Output, ThePaneHoldsTheTextAsATerminalShowsIt) {
    // Some literals are split because a hex escape takes in every hex digit after it: \x1b
    // followed directly by 7 would be read as one number. In the last two cases the start of the
    // current line must move with the trim. For example, 17003 bytes lose six lines, and the CR in
    // the next chunk must go back to the start of "50%", now 600 bytes earlier.
    const ShownCase cases[] = {
        {"CR goes back, and what follows replaces the line", {"50%\r100%\n"}, "100%\n"},
        {"a progress meter is one line that updates", {"0%", "\r25%", "\r50%", "\r100%\n", "done\n"}, "100%\ndone\n"},
        {"a shorter text replaces a longer line whole", {"a long line\rshort\n"}, "short\n"},
        {"CR LF is one line break", {"a\r\nb\r\n"}, "a\nb\n"},
        {"a CR ending a chunk waits: a line feed follows", {"a\r", "\nb"}, "a\nb"},
        {"a CR ending a chunk waits: text follows", {"abc\r", "X"}, "X"},
        {"CR CR LF keeps the line", {"abc\r\r\n"}, "abc\n"},
        {"CR, erase the line, LF: an empty line", {"abc\r\x1b[K\n"}, "\n"},
        {"BS removes the character before it", {"abc\bd\n"}, "abd\n"},
        {"BS reaches into the chunk before", {"ab", "\b\bX"}, "X"},
        {"BS at a line's start removes nothing", {"a\n\bb"}, "a\nb"},
        {"BS removes a character, not a byte", {"x\xC3\xA9\b\n"}, "x\n"},
        {"BS removes a letter with its mark, the mark in the next chunk", {"xe", "\xCC\x81\b\n"}, "x\n"},
        {"BS removes a letter with its marks", {"xe\xCC\x81\b\n"}, "x\n"},
        {"BS after a CR removes nothing", {"ab\r\bc"}, "c"},
        {"SGR colours the text and is not shown",
         {"\x1b[1;31mred\x1b[0m plain \x1b[38;5;208mo\x1b[38;2;1;2;3mrgb\x1b[m\n"},
         "red plain orgb\n"},
        {"other CSI is consumed", {"\x1b[2J\x1b[H\x1b[?25lhi\x1b[?25h\x1b[3;4r\n"}, "hi\n"},
        {"OSC ended by BEL and by ST is consumed",
         {"\x1b]0;title\x07"
          "a\x1b]8;;http://x/\x1b\\b\n"},
         "ab\n"},
        {"two-byte ESC and charset sequences are consumed",
         {"\x1b=\x1b(Bz\x1b"
          "7\x1b"
          "8\n"},
         "z\n"},
        {"sequences split across chunks", {"x\x1b[3", "1my\x1b", "]0;t", "itle\x07z\x1b", "[0m\n"}, "xyz\n"},
        {"a malformed sequence shows what ended it", {"\x1b[1\xC3\xA9\n"}, "\xC3\xA9\n"},
        {"BEL is not shown", {"ding\a\n"}, "ding\n"},
        {"CR after a trim, in the chunk that trims",
         {Lines100(0, 163) + "progress 50%", "\rprogress 100%\n" + Line100(164)},
         Lines100(1, 163) + "progress 100%\n" + Line100(164)},
        {"CR after a trim, in the next chunk",
         {Lines100(0, 99), Lines100(100, 169) + "50%", "\r100%\n"},
         Lines100(6, 169) + "100%\n"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the line break that the closing chunk of the case before has put into the
        // pane.
        WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(1 << 30));
        for (const std::string& chunk : c.chunks) Chunk(chunk);
        EXPECT_EQ(Text(), c.shown);
        Chunk("\x1b[m\n");  // no state left for the next case
    }
}

TEST_F(Output, ABellAsksForAttentionOnlyWhileTheWindowIsNotActive) {
    auto urgent = [&] { return host::headless::State(pm::Find(hwndFrame)->hostWindow).urgent; };
    // The loss of focus is injected at the host and reaches the window system through the message
    // loop, so the test waits for the active window to change before it rings the bell.
    host::Event focus{};
    focus.kind = host::Event::FocusLost;
    focus.window = pm::Find(hwndFrame)->hostWindow;
    host::headless::Inject(focus);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == 0; }));
    Chunk("done\a\n");
    EXPECT_TRUE(urgent());

    focus.kind = host::Event::FocusGained;  // which also ends the asking
    host::headless::Inject(focus);
    // Waits for both effects. If the earlier request were still set, the last check could not tell
    // it from a new one.
    ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == hwndFrame && !urgent(); }));
    Chunk("again\a\n");
    EXPECT_FALSE(urgent());
    EXPECT_EQ(Text(), "done\nagain\n");
}

TEST_F(Output, ZeroBytesAreDroppedAndTheRestKept) {
    // The length is given because a string built from the literal alone would end at its first
    // zero byte. It counts the zeros too: 1 + 5 + 1 = 7 here.
    WriteOutput(std::string("\0first\n", 7));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\n"; })) << Text();
    WriteOutput(std::string("in\0side\n", 8));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\ninside\n"; })) << Text();
    WriteOutput(std::string("\0\0two\0\0zeros\n\0", 14));  // runs of them, and one last
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\ninside\ntwozeros\n"; })) << Text();
}

TEST_F(Output, EverythingWrittenThroughThePipeArrivesInOrder) {
    std::string all = Lines(1, 30000);  // about 20 times the pane
    // Writes from a second thread, since a pipe holds a limited amount and a full one blocks its
    // writer. This thread meanwhile pumps the messages that bring the output to the pane.
    std::thread writer([&] { WriteOutput(all); });
    // Most of the output is trimmed away again, so the last eleven lines mark the end of the wait.
    // The comparison after the join then checks the whole pane against the end of what was
    // written.
    std::string tail = Lines(29990, 30000);
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::string t = Text();
            return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
        },
        20000));
    writer.join();
    std::string text = Text();
    EXPECT_LE(text.size(), kLimit);
    EXPECT_EQ(all.compare(all.size() - text.size(), text.size(), text), 0);
}

TEST_F(Output, StandardOutputAndErrorInterleaveInTheOrderWritten) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both descriptors now refer to the same pipe, so the order of the writes is the order of
        // the bytes in it.
        dup2(int(hfOutWrite), 1);
        dup2(int(hfOutWrite), 2);
        for (int i = 0; i < 50; ++i) {
            std::string o = "out " + std::to_string(i) + "\n", e = "err " + std::to_string(i) + "\n";
            if (write(1, o.data(), o.size()) < 0 || write(2, e.data(), e.size()) < 0) _exit(1);
        }
        // Leaves without running the exit handlers and buffer flushes that the child has inherited
        // from the test program.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 100 short lines, 680 bytes in all: nothing is trimmed and the whole text can be compared.
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\n";
    EXPECT_TRUE(PumpUntil([&] { return Text() == expected; })) << Text();
}

}  // namespace
