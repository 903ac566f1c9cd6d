// Where the profile goes, and that only its owner can read it there.
#include <set>

#include "tests/prf/profile_fixture.h"

namespace prf_test {
namespace {

// Paths starting with '@' are inside the test's directory; null is unset.
struct Location {
    const char* name;
    const char* user_ini;
    const char* xdg_config_home;
    const char* expected;
    std::vector<const char*> made_directories;  // must come out 0700
    friend void PrintTo(const Location& location, std::ostream* out) { *out << location.name; }
};

class ProfileLocation : public ProfileTest, public ::testing::WithParamInterface<Location> {
protected:
    // An empty path has only its terminator at index 0 and comes back empty, which the case with
    // an empty USER_INI relies on.
    std::string resolve(const char* path) const { return path[0] == '@' ? dir + (path + 1) : path; }
    // Null removes the variable, so nothing from the environment the tests were started in can
    // decide the location.
    void set(const char* name, const char* value) const {
        if (value) setenv(name, resolve(value).c_str(), 1);
        else unsetenv(name);
    }
};

TEST_P(ProfileLocation, ProfileIsMadeThereForItsOwnerOnly) {
    const Location& where = GetParam();
    const std::string home = dir + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask in force, so it is set again to make the 0755 checked
    // later exact.
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    set("USER_INI", where.user_ini);
    set("XDG_CONFIG_HOME", where.xdg_config_home);
    set("HOME", "@/home");
    const mode_t saved_umask = umask(022);  // would leave 0644 and 0755 if the modes were not set

    prf::ResetProfileForTests();
    const BOOL written = put("APP", "KEY", "value");
    // Put back before the assertion, which leaves the test when it fails and would pass the
    // changed umask on to later tests.
    umask(saved_umask);
    ASSERT_TRUE(written);

    const std::string expected = resolve(where.expected);
    EXPECT_EQ(mode_of(expected), 0600u);
    for (const char* made : where.made_directories) EXPECT_EQ(mode_of(resolve(made)), 0700u) << made;
    EXPECT_EQ(mode_of(home), 0755u) << "an existing directory keeps its mode";
    // Gathers what lies anywhere below the directory, so a stray profile in a place that should
    // have lost, such as @/xdg when USER_INI wins, fails the comparison.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.insert(entry.path().string());
    EXPECT_EQ(files, std::set<std::string>{expected}) << "the profile and nothing else, no journal left behind";

    // After the reset the location is worked out again, and it must lead to the same file.
    prf::ResetProfileForTests();
    EXPECT_EQ(get("APP", "KEY"), "value");
}

// The cases follow the order of precedence: USER_INI, then an absolute XDG_CONFIG_HOME, then
// .config under HOME. Empty or relative values fall through to the next.
INSTANTIATE_TEST_SUITE_P(
    Environment, ProfileLocation,
    ::testing::Values(
        Location{"UserIniWins", "@/a/b/profile.db", "@/xdg", "@/a/b/profile.db", {"@/a", "@/a/b"}},
        Location{"XdgConfigHome", nullptr, "@/xdg", "@/xdg/pm/user.ini", {"@/xdg", "@/xdg/pm"}},
        Location{"EmptyUserIniCountsAsUnset", "", "@/xdg", "@/xdg/pm/user.ini", {"@/xdg", "@/xdg/pm"}},
        Location{
            "HomeFallback", nullptr, nullptr, "@/home/.config/pm/user.ini", {"@/home/.config", "@/home/.config/pm"}},
        Location{"RelativeXdgConfigHomeIsIgnored",
                 nullptr,
                 "relative/xdg",
                 "@/home/.config/pm/user.ini",
                 {"@/home/.config", "@/home/.config/pm"}}),
    [](const ::testing::TestParamInfo<Location>& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, ExistingProfileKeepsItsMode) {
    // An empty file already counts as a profile and is filled in place. Its mode of 0640 differs
    // from the 0600 given to new ones, so a reset of the mode would show.
    write_file(profile, "");
    ASSERT_EQ(chmod(profile.c_str(), 0640), 0);
    ASSERT_TRUE(put("APP", "KEY", "value"));
    EXPECT_EQ(mode_of(profile), 0640u);
}

}  // namespace
}  // namespace prf_test
