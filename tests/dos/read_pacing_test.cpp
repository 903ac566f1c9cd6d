// Reads of a pipe paced to the frames of a window: output that trickles in
// faster than frames is taken once a frame, all at once; slower output,
// faster streams and reads with no frame under way are taken as they come.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "platform/api/dos.h"
#include "platform/dos/read_pacing.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pacer of these tests: counts its calls, and on the first writes what
// the pipe is to bring while the read waits.
struct TestPacer {
    int calls = 0;
    HFILE writeEnd = 0;
    std::string writeOnFirstCall;
    Clock::duration frameIn{};     // how far ahead the frame it names is
    Clock::time_point answered{};  // the frame it named last
};
TestPacer pacer;

Clock::time_point NextFrame() {
    if (pacer.calls++ == 0 && !pacer.writeOnFirstCall.empty()) {
        ULONG cbWritten = 0;
        DosWrite(pacer.writeEnd, pacer.writeOnFirstCall.data(), ULONG(pacer.writeOnFirstCall.size()), &cbWritten);
    }
    // Once the frame has come, the next one is not under way: none is named.
    if (pacer.calls > 1) return Clock::now() - std::chrono::seconds(1);
    pacer.answered = Clock::now() + pacer.frameIn;
    return pacer.answered;
}

class ReadPacing : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(DosCreatePipe(&readEnd, &writeEnd, 16384), NO_ERROR);
        pacer = TestPacer{};
        pacer.writeEnd = writeEnd;
        dos::SetReadPacer(NextFrame);
    }
    void TearDown() override {
        dos::SetReadPacer(nullptr);
        DosClose(readEnd);
        DosClose(writeEnd);
    }
    void Write(const std::string& text) {
        ULONG cbWritten = 0;
        ASSERT_EQ(DosWrite(writeEnd, text.data(), ULONG(text.size()), &cbWritten), NO_ERROR);
        ASSERT_EQ(cbWritten, text.size());
    }
    std::string Read() {
        char buffer[16384];
        ULONG cbRead = 0;
        EXPECT_EQ(DosRead(readEnd, buffer, sizeof buffer, &cbRead), NO_ERROR);
        return std::string(buffer, cbRead);
    }
    HFILE readEnd = 0, writeEnd = 0;
};

// How long a busy machine may keep trying to read at a case's pace.
constexpr auto kTryFor = std::chrono::seconds(30);
// Reads this far apart at most came at the pace a case means; a machine that
// held the thread up longer gave another pace, which proves nothing.
constexpr auto kHeldUp = std::chrono::milliseconds(10);

// Two short reads a couple of milliseconds apart, as a build's log comes:
// false when the machine held the thread up between them.
bool TrickleTwoLines(ReadPacing& t) {
    t.Write("one\n");
    const auto first = Clock::now();
    EXPECT_EQ(t.Read(), "one\n");
    DosSleep(2);
    t.Write("two\n");
    EXPECT_EQ(t.Read(), "two\n");
    return Clock::now() - first < kHeldUp;
}

// Trickles until two lines came faster than frames, so that the next read
// is paced.  The tries that came slower may have asked the pacer already:
// its count starts afresh.
bool TrickleFasterThanFrames(ReadPacing& t) {
    const auto giveUp = Clock::now() + kTryFor;
    while (!TrickleTwoLines(t))
        if (Clock::now() > giveUp) return false;
    pacer.calls = 0;
    return true;
}

TEST_F(ReadPacing, LinesComingFasterThanFramesAreTakenAtTheFrameAllAtOnce) {
    ASSERT_TRUE(TrickleFasterThanFrames(*this)) << "no two reads came within " << kHeldUp.count() << " ms";
    pacer.writeOnFirstCall = "three\n";
    pacer.frameIn = std::chrono::milliseconds(100);
    Write("four\n");  // before the read; "three\n" comes while it waits
    const std::string got = Read();
    ASSERT_GE(pacer.calls, 1) << "the read did not ask for a frame";
    EXPECT_GE(Clock::now(), pacer.answered) << "the read did not wait for the frame";
    EXPECT_EQ(got, "four\nthree\n") << "what came while it waited was not taken with it";
}

// Each case reads twice as it sets up, then a third time with something
// waiting in the pipe: that read must not ask for a frame.
struct Unpaced {
    const char* name;
    int cbEach;                       // bytes written before each read
    std::chrono::milliseconds apart;  // between the reads
};

void PrintTo(const Unpaced& c, std::ostream* out) { *out << c.name; }

class ReadPacingTakesAtOnce : public ReadPacing, public ::testing::WithParamInterface<Unpaced> {};

// The three reads of a case; false, before the third, when the machine
// held the thread up between the first two.
bool ReadAtTheCasesPace(ReadPacing& t, const Unpaced& c) {
    const std::string piece(std::size_t(c.cbEach), 'x');
    Clock::time_point first;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && c.apart.count() > 0) DosSleep(ULONG(c.apart.count()));
        if (i == 2) pacer.calls = 0;
        t.Write(piece);
        if (i == 0) first = Clock::now();
        EXPECT_EQ(t.Read(), piece);
        if (i == 1 && Clock::now() - first >= c.apart + kHeldUp) return false;
    }
    EXPECT_EQ(pacer.calls, 0) << "the third read asked for a frame";
    return true;
}

TEST_P(ReadPacingTakesAtOnce, WithoutAskingForAFrame) {
    const auto giveUp = Clock::now() + kTryFor;
    while (!ReadAtTheCasesPace(*this, GetParam()))
        ASSERT_LT(Clock::now(), giveUp) << "no two reads came at the case's pace";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadPacingTakesAtOnce,
                         ::testing::Values(Unpaced{"SlowerThanFrames", 10, std::chrono::milliseconds(40)},
                                           // a pipeful in a frame or more: waiting would stall the writer
                                           Unpaced{"AStream", 3000, std::chrono::milliseconds(0)},
                                           Unpaced{"WholePipefuls", 8192, std::chrono::milliseconds(0)}),
                         [](const ::testing::TestParamInfo<Unpaced>& info) { return std::string(info.param.name); });

TEST_F(ReadPacing, WithNoFrameUnderWayTheReadTakesWhatComes) {
    ASSERT_TRUE(TrickleFasterThanFrames(*this)) << "no two reads came within " << kHeldUp.count() << " ms";
    pacer.calls = 1;  // the pacer names no frame from now on
    Write("three\n");
    EXPECT_EQ(Read(), "three\n");
    EXPECT_EQ(pacer.calls, 2) << "the read did not ask";
}

}  // namespace
