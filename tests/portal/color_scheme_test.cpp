// The portal's colour scheme read and followed over a session bus of the
// test's own, from a portal of the test's own: what each kind of answer
// gives, a portal that is not there or never answers, and changes while
// the program runs (other settings' changes let be).
#include "platform/portal/color_scheme.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <vector>

#include "tests/portal/fake_portal.h"
#include "tests/support/processes.h"

namespace {

using portal::Scheme;
using test::FakePortal;

constexpr int kGenerousMs = 10000;

// What the callback saw, in order.
struct Seen {
    std::mutex lock;
    std::vector<Scheme> schemes;
    void Note() {
        std::lock_guard g(lock);
        schemes.push_back(portal::ColorScheme());
    }
    std::vector<Scheme> All() {
        std::lock_guard g(lock);
        return schemes;
    }
};

class ColorScheme : public testing::Test {
protected:
    void TearDown() override { portal::StopFollowing(); }
    void Follow(const FakePortal& bus) {
        ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        portal::FollowColorScheme([this] { seen.Note(); });
    }
    Seen seen;
};

TEST_F(ColorScheme, FirstAnswerOfEachKind) {
    struct Case {
        enum FakePortal::Answer how;
        unsigned value;
        Scheme expected;
    };
    for (const Case& c :
         {Case{FakePortal::Answer::Number, 1, Scheme::Dark}, Case{FakePortal::Answer::Number, 2, Scheme::Light},
          Case{FakePortal::Answer::Number, 0, Scheme::NoPreference},
          Case{FakePortal::Answer::Number, 7, Scheme::NoPreference},  // a value from a later portal
          Case{FakePortal::Answer::OldOnly, 1, Scheme::Dark},         // Read's value, wrapped twice
          Case{FakePortal::Answer::OldOnly, 2, Scheme::Light}, Case{FakePortal::Answer::NotFound, 1, Scheme::Unknown},
          Case{FakePortal::Answer::Text, 1, Scheme::Unknown}}) {
        SCOPED_TRACE(testing::Message() << int(c.how) << " " << c.value);
        FakePortal bus;
        bus.Answer(c.how, c.value);
        Follow(bus);
        ASSERT_TRUE(portal::AwaitFirstAnswer(kGenerousMs));
        EXPECT_EQ(portal::ColorScheme(), c.expected);
        EXPECT_EQ(bus.Reads(), c.how == FakePortal::Answer::OldOnly ? 2 : 1);
        portal::StopFollowing();
        EXPECT_EQ(portal::ColorScheme(), Scheme::Unknown);
    }
}

TEST_F(ColorScheme, NoPortalOrNoBusSaysNothingAndWaitsForNothing) {
    FakePortal bare(false);  // a bus without a portal
    Follow(bare);
    ASSERT_TRUE(portal::AwaitFirstAnswer(kGenerousMs));
    EXPECT_EQ(portal::ColorScheme(), Scheme::Unknown);
    portal::StopFollowing();

    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    portal::FollowColorScheme([this] { seen.Note(); });
    EXPECT_TRUE(portal::AwaitFirstAnswer(0));  // known at once: there is nobody to ask
    EXPECT_EQ(portal::ColorScheme(), Scheme::Unknown);
}

TEST_F(ColorScheme, ChangesAreFollowedAndOtherSettingsLetBe) {
    FakePortal bus;
    bus.Answer(FakePortal::Answer::Number, 2);
    Follow(bus);
    ASSERT_TRUE(portal::AwaitFirstAnswer(kGenerousMs));
    ASSERT_EQ(portal::ColorScheme(), Scheme::Light);

    bus.Change(1);
    ASSERT_TRUE(test::WaitFor([&] { return seen.All().size() == 2; }, kGenerousMs));
    EXPECT_EQ(portal::ColorScheme(), Scheme::Dark);

    // Other keys and namespaces flip the value if they were taken; the
    // change after them shows they came and went first.
    bus.ChangeOthers();
    bus.Change(0);
    ASSERT_TRUE(test::WaitFor([&] { return seen.All().size() == 3; }, kGenerousMs));
    EXPECT_EQ(seen.All(), (std::vector<Scheme>{Scheme::Light, Scheme::Dark, Scheme::NoPreference}));

    // After the end nothing more is told.
    portal::StopFollowing();
    bus.Change(1);
    bus.Change(2);
    EXPECT_EQ(portal::ColorScheme(), Scheme::Unknown);
    EXPECT_EQ(seen.All().size(), 3u);
}

TEST_F(ColorScheme, APortalThatNeverAnswersKeepsNobodyWaitingAndItsChangesStillCount) {
    FakePortal bus;
    bus.Answer(FakePortal::Answer::Silent, 0);
    Follow(bus);
    EXPECT_FALSE(portal::AwaitFirstAnswer(200));  // it never answers: the caller goes on without
    bus.Change(1);
    ASSERT_TRUE(test::WaitFor([] { return portal::ColorScheme() == Scheme::Dark; }, kGenerousMs));
}

}  // namespace
