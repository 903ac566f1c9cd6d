// The window system's default colours following the portal's colour scheme
// on the headless host, live: a pane painted dark when the portal prefers
// dark, light when it prefers light, the desktop theme's word when it has
// no preference, and a stored colour through all of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/window.h"
#include "tests/portal/fake_portal.h"
#include "tests/support/headless_window.h"

namespace {

constexpr LONG kWidth = 300, kHeight = 200;
constexpr std::uint32_t kLightPane = 0xFFFFFF, kDarkPane = 0x1E1E1E;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

test::FakePortal* bus = nullptr;

class PortalLook : public testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new test::FakePortal;
        ASSERT_TRUE(bus->Running()) << "dbus-daemon did not start";
        bus->Answer(test::FakePortal::Answer::Number, 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
        host::headless::FollowDesktopPortal(true);
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "PortalOwner", OwnerProc, 0, 0));
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override {
        const test::HeadlessFrame made = test::MakeFrame("PortalOwner", "portal", 100, 300, kWidth, kHeight);
        frame = made.frame;
        pane = WinCreateWindow(made.client, WC_MLE, "", WS_VISIBLE | MLS_READONLY, 0, 0, kWidth, kHeight / 2,
                               made.client, HWND_TOP, 7, nullptr, nullptr);
        stored = WinCreateWindow(made.client, WC_MLE, "", WS_VISIBLE | MLS_READONLY, 0, kHeight / 2, kWidth,
                                 kHeight / 2, made.client, HWND_TOP, 8, nullptr, nullptr);
        const ULONG navy = 0x000080;
        WinSetPresParam(stored, PP_BACKGROUNDCOLOR, sizeof navy, const_cast<ULONG*>(&navy));
        WinShowWindow(frame, TRUE);
        test::Pump();
    }
    void TearDown() override { WinDestroyWindow(frame); }
    // A pixel inside the pane, away from its border, and one inside the
    // stored-colour pane (rows count from the bottom, as windows do).
    std::uint32_t PanePixel() const { return Pixel(kHeight / 4); }
    std::uint32_t StoredPixel() const { return Pixel(kHeight / 2 + 20); }
    std::uint32_t Pixel(int y) const {
        const gpi::Surface s = host::headless::State(pm::Find(frame)->hostWindow).screen;
        return s.Row(y)[kWidth / 2] & 0xFFFFFF;
    }
    bool Shows(std::uint32_t pane) const { return PanePixel() == pane && StoredPixel() == 0x000080; }

    HWND frame = 0, pane = 0, stored = 0;
};

TEST_F(PortalLook, DefaultsFollowThePortalLiveAndStoredColoursWin) {
    EXPECT_TRUE(pm::DarkDefaults()) << "the portal's first answer is there before the first paint";
    EXPECT_TRUE(Shows(kDarkPane)) << std::hex << PanePixel() << " " << StoredPixel();

    bus->Change(2);
    EXPECT_TRUE(test::PumpUntil([&] { return Shows(kLightPane); })) << std::hex << PanePixel();

    // No preference: the desktop theme's word holds, either way.
    host::Look darkTheme;
    darkTheme.dark = 1;
    host::headless::SetLook(darkTheme);
    bus->Change(0);
    EXPECT_TRUE(test::PumpUntil([&] { return Shows(kDarkPane); })) << std::hex << PanePixel();
    host::headless::SetLook(host::Look{});
    EXPECT_TRUE(test::PumpUntil([&] { return Shows(kLightPane); })) << std::hex << PanePixel();

    // A stated preference goes before the theme's.
    host::headless::SetLook(darkTheme);
    bus->Change(2);
    EXPECT_TRUE(test::PumpUntil([&] { return !pm::DarkDefaults() && Shows(kLightPane); })) << std::hex << PanePixel();
    host::headless::SetLook(host::Look{});
}

}  // namespace
