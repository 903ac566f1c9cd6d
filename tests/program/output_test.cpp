// The output pane: chunks from the pipe appended in order, zero bytes
// dropped, and the pane trimmed by whole lines to its limit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PaneText;
using test::PumpUntil;

constexpr std::size_t kLimit = 16484;

class Output : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open();
    }
    // Hands the client one chunk exactly as the reader would.
    void Chunk(const std::string& bytes) {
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

struct TrimCase {
    const char* name;
    std::vector<std::string> chunks;
    bool lineBroken;  // the output has line breaks: the pane must start at a line start
};

TEST_F(Output, KeepsTheLongestTailThatFitsDroppingWholeLines) {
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
        EXPECT_GE(text.size(), c.chunks.back().size());
        if (c.lineBroken) {
            std::size_t start = all.size() - text.size();
            EXPECT_TRUE(start == 0 || all[start - 1] == '\n') << "the pane starts inside a line";
        } else {
            EXPECT_EQ(text.size(), kLimit) << "without line breaks only what must go is dropped";
        }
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
    auto write = [&](int lines) {
        std::string chunk;
        for (int i = 0; i < lines; ++i) chunk += Line100(next++);
        all += chunk;
        Chunk(chunk);
    };
    auto sel = [&](USHORT kind) { return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYSEL, MPFROMSHORT(kind), MPVOID))); };
    auto selected = [&] {
        LONG from = sel(MLFQS_MINSEL), to = sel(MLFQS_MAXSEL);
        return Text().substr(std::size_t(from), std::size_t(to - from));
    };
    write(160);  // 16000 bytes: 484 to spare
    // Backwards, from the middle of line 7 to the start of line 5, as a drag upwards makes it.
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(750), MPFROMLONG(500));
    std::string wanted = Text().substr(500, 250);

    write(3);  // fits: nothing trimmed
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 750);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 500);
    EXPECT_EQ(selected(), wanted);

    write(3);  // lines 0 and 1 go
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 550);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 300);
    EXPECT_EQ(selected(), wanted);

    write(4);  // lines 2 to 5 go: the selection's first 100 bytes with them
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 150);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 0);
    EXPECT_EQ(selected(), wanted.substr(100));

    write(3);  // the rest goes too: nothing is selected, the cursor at the end
    LONG length = LONG(Text().size());
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), length);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), length);

    // A cursor placed in the text without a selection stays there too.
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(1234), MPFROMLONG(1234));
    write(1);
    EXPECT_EQ(sel(MLFQS_ANCHORSEL), 1234 - 100);
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 1234 - 100);
    EXPECT_EQ(all.compare(all.size() - Text().size(), Text().size(), Text()), 0);
}

TEST_F(Output, ZeroBytesAreDroppedAndTheRestKept) {
    WriteOutput(std::string("\0first\n", 7));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\n"; })) << Text();
    WriteOutput(std::string("in\0side\n", 8));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\ninside\n"; })) << Text();
    WriteOutput(std::string("\0\0two\0\0zeros\n\0", 14));  // runs of them, and one last
    ASSERT_TRUE(PumpUntil([&] { return Text() == "first\ninside\ntwozeros\n"; })) << Text();
}

TEST_F(Output, EverythingWrittenThroughThePipeArrivesInOrder) {
    std::string all = Lines(1, 30000);  // about 20 times the pane
    std::thread writer([&] { WriteOutput(all); });
    std::string tail = Lines(29990, 30000);
    ASSERT_TRUE(PumpUntil([&] {
        std::string t = Text();
        return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    }, 20000));
    writer.join();
    std::string text = Text();
    EXPECT_LE(text.size(), kLimit);
    EXPECT_EQ(all.compare(all.size() - text.size(), text.size(), text), 0);
}

TEST_F(Output, StandardOutputAndErrorInterleaveInTheOrderWritten) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(int(hfOutWrite), 1);
        dup2(int(hfOutWrite), 2);
        for (int i = 0; i < 50; ++i) {
            std::string o = "out " + std::to_string(i) + "\n", e = "err " + std::to_string(i) + "\n";
            if (write(1, o.data(), o.size()) < 0 || write(2, e.data(), e.size()) < 0) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\n";
    EXPECT_TRUE(PumpUntil([&] { return Text() == expected; })) << Text();
}

}  // namespace
