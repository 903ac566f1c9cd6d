#include "platform/clock/frame_clock.h"

#include <atomic>

#include "platform/clock/clock.h"

namespace timing {

namespace {

// A read paced to the frames comes this much before its frame is due, so
// that what it posts is taken in that frame.
constexpr unsigned long long kReadAheadUs = 2000;
// A frame's paint takes less than this, and starts up to this late: a read
// that late or later is for the frame after.
constexpr unsigned long long kFramePaintUs = 3000;

std::atomic<unsigned long long> lastShownUs{0};  // when the last frame was shown
std::atomic<bool> anyShown{false};               // a frame has been shown at all

}  // namespace

void FrameShown() {
    lastShownUs.store(ClockUs(), std::memory_order_relaxed);
    anyShown.store(true, std::memory_order_release);
}

unsigned long long ReadsWaitUntilUs() {
    if (!anyShown.load(std::memory_order_acquire)) return 0;
    const unsigned long long shown = lastShownUs.load(std::memory_order_relaxed), now = ClockUs();
    // A frame comes no sooner than kFrameUs after the last, and only when
    // there is something to show.
    const unsigned long long due = shown + kFrameUs - kReadAheadUs;
    if (now + kFramePaintUs >= due && now < shown + kFrameUs + kFramePaintUs) return due + kFrameUs;
    return due;
}

}  // namespace timing
