// Reads of a pipe paced to the frames: output that trickles in faster than
// frames is taken once a frame, all at once; slower output, faster streams
// and reads with no frame under way are taken as they come.  The clock is
// stopped, so a read's wait shows as the clock moved on, exactly.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/api/dos.h"
#include "platform/clock/clock.h"
#include "platform/clock/frame_clock.h"

namespace {

class ReadPacing : public ::testing::Test {
public:
    void SetUp() override {
        timing::StopClock();
        ASSERT_EQ(DosCreatePipe(&readEnd, &writeEnd, 16384), NO_ERROR);
        // A page read at once ends any trickle an earlier case left on this
        // thread (its pipe may have had the same handle).
        Write(std::string(4096, 'x'));
        Read();
    }
    void TearDown() override {
        DosClose(readEnd);
        DosClose(writeEnd);
        timing::RunClock();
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
    // Two short lines read 2 ms apart, as a build's log comes: the next
    // read is paced.
    void TrickleFasterThanFrames() {
        Write("one\n");
        EXPECT_EQ(Read(), "one\n");
        timing::AdvanceClock(2);
        Write("two\n");
        EXPECT_EQ(Read(), "two\n");
    }
    HFILE readEnd = 0, writeEnd = 0;
};

// The frame shown now is followed by one kFrameUs later; the paced read
// comes a little before it (2 ms), so that what it posts shows in it.
TEST_F(ReadPacing, LinesComingFasterThanFramesWaitForTheFrameAndAreTakenAllAtOnce) {
    timing::FrameShown();
    const unsigned long long shown = timing::ClockUs();
    TrickleFasterThanFrames();
    Write("three\n");
    Write("four\n");
    EXPECT_EQ(Read(), "three\nfour\n");
    EXPECT_EQ(timing::ClockUs() - shown, timing::kFrameUs - 2000) << "the read did not wait for the frame";
}

// Lines read together, or a frame apart or more, are taken as they come.
TEST_F(ReadPacing, LinesComingTogetherOrAFrameApartAreNotPaced) {
    timing::FrameShown();
    for (const unsigned long apartMs : {0ul, 16ul, 40ul}) {
        Write("one\n");
        EXPECT_EQ(Read(), "one\n");
        timing::AdvanceClock(apartMs);
        timing::FrameShown();
        const unsigned long long before = timing::ClockUs();
        Write("two\n");
        EXPECT_EQ(Read(), "two\n");
        Write("three\n");
        EXPECT_EQ(Read(), "three\n");
        EXPECT_EQ(timing::ClockUs(), before) << apartMs << " ms apart";
    }
}

// Each case reads twice as it sets up, then a third time with something
// waiting in the pipe: that read takes it at once, the clock unmoved.
struct Unpaced {
    const char* name;
    int cbEach;             // bytes written before each read
    unsigned long apartMs;  // between the reads
};

void PrintTo(const Unpaced& c, std::ostream* out) { *out << c.name; }

class ReadPacingTakesAtOnce : public ReadPacing, public ::testing::WithParamInterface<Unpaced> {};

TEST_P(ReadPacingTakesAtOnce, WithoutWaitingForTheFrame) {
    const Unpaced& c = GetParam();
    const std::string piece(std::size_t(c.cbEach), 'x');
    for (int i = 0; i < 3; ++i) {
        timing::AdvanceClock(c.apartMs);
        timing::FrameShown();  // a frame is always under way
        const unsigned long long before = timing::ClockUs();
        Write(piece);
        EXPECT_EQ(Read(), piece);
        if (i == 2) {
            EXPECT_EQ(timing::ClockUs(), before) << "the third read waited";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadPacingTakesAtOnce,
                         ::testing::Values(Unpaced{"SlowerThanFrames", 10, 40},
                                           // a pipeful in a frame or more: waiting would stall the writer
                                           Unpaced{"AStream", 3000, 0}, Unpaced{"WholePipefuls", 8192, 0}),
                         [](const ::testing::TestParamInfo<Unpaced>& info) { return std::string(info.param.name); });

TEST_F(ReadPacing, WithNoFrameUnderWayTheReadTakesWhatComes) {
    timing::FrameShown();
    TrickleFasterThanFrames();
    timing::AdvanceClock(100);  // the last frame is long past; none is due
    const unsigned long long before = timing::ClockUs();
    Write("three\n");
    EXPECT_EQ(Read(), "three\n");
    EXPECT_EQ(timing::ClockUs(), before);
}

// Until when a paced read waits, by how long ago the last frame was shown:
// up to a little before the next frame; once that frame is being painted
// (from 3 ms before it is due to 3 ms after), the frame after; later, none.
struct Since {
    unsigned long long sinceUs;  // the last frame was shown this long ago
    long long waitUs;            // the read waits this long; 0: not at all
};

TEST(FrameClock, ReadsWaitForTheNextFrameTheyCanStillReach) {
    timing::StopClock();
    const Since table[] = {
        {0, 14000},     {5000, 9000},   {10999, 3001}, {11000, 19000},
        {14000, 16000}, {18999, 11001}, {19000, 0},    {100000, 0},
    };
    for (const Since& row : table) {
        timing::FrameShown();
        const unsigned long long shown = timing::ClockUs();
        timing::SleepUntilUs(shown + row.sinceUs);  // on the stopped clock: moves it on exactly
        const unsigned long long now = timing::ClockUs(), until = timing::ReadsWaitUntilUs();
        EXPECT_EQ(until > now ? (long long)(until - now) : 0, row.waitUs) << row.sinceUs << " µs after a frame";
    }
    timing::RunClock();
}

}  // namespace
