/*
 * Starts the window system on the headless host, builds a frame with a client, and runs their
 * messages by polling. StartHeadless has to come first, since windows and pumping need the message
 * queue it creates. PumpUntil keeps calling Pump, so window procedures run on the calling thread
 * between tests of the condition.
 */
#include "tests/support/headless_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/pm/core/window.h"

namespace test {

void StartHeadless() {
    static bool started = false;
    if (started) return;
    setenv("PM_HOST", "headless", 1);
    ASSERT_NE(WinInitialize(0), 0u);
    ASSERT_NE(WinCreateMsgQueue(0, 0), 0u);
    // Set last: a failed ASSERT returns early, and the next call then tries again.
    started = true;
}

void Pump() {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Pump();
        // Tested before the deadline, so even a timeout of 0 pumps and checks once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // poll, do not spin
    }
}

host::WindowId HeadlessFrame::HostWindow() const { return pm::Find(frame)->hostWindow; }

host::headless::WindowState HeadlessFrame::State() const { return host::headless::State(HostWindow()); }

HeadlessFrame MakeFrame(PCSZ clientClass, PCSZ title, LONG x, LONG y, LONG cx, LONG cy) {
    HeadlessFrame f;
    ULONG fcf = FCF_TITLEBAR;
    f.frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, 0, x, y, cx, cy, 0, HWND_TOP, 1, &fcf, nullptr);
    f.client = WinCreateWindow(f.frame, clientClass, "", WS_VISIBLE, 0, 0, cx, cy, f.frame, HWND_TOP, FID_CLIENT,
                               nullptr, nullptr);
    EXPECT_NE(f.client, 0u) << "is " << clientClass << " registered?";
    return f;
}

}  // namespace test
