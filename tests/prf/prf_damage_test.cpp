// Profiles that are not databases, or cannot be used at all: the calls fail
// or start afresh, quietly, and the user's old bytes are kept.
#include <grp.h>

#include <cctype>

#include "tests/prf/profile_fixture.h"

namespace prf_test {
namespace {

// Spoils the profile or blocks its path, then checks through ordinary put and get calls that
// programs see either a fresh profile or a plain failure, with at most one line on stderr. The
// damage tests compare the bytes read right after the damage with the files found under a
// "user.ini.corrupt-" name. The tests work in the fixture's directory and call
// ResetProfileForTests after changing the file or the environment, unless an open connection is
// the point. StderrCapture starts after the setup, so only the calls being tested are counted.
std::vector<std::string> files_set_aside(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("user.ini.corrupt-")) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// "user.ini.corrupt-YYYYmmdd-HHMMSS", perhaps with "-N" after it.
bool is_aside_name(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string prefix = "user.ini.corrupt-";
    // A 'd' stands for any digit and other characters for themselves, 15 in all. Only digits are
    // asked for, not a real date, so 99999999-999999 would pass too.
    const std::string shape = "dddddddd-dddddd";
    // The length check keeps the indexing below in range: with the 17 characters of the prefix, a
    // name needs at least 32.
    if (!name.starts_with(prefix) || name.size() < prefix.size() + shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[prefix.size() + i];
        // The cast matters because isdigit is undefined for a negative char.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    const std::string rest = name.substr(prefix.size() + shape.size());
    if (rest.empty()) return true;
    // all_of is true for an empty range, so the size check is what refuses a lone "-". "-2"
    // passes, "-2a" does not.
    return rest.size() > 1 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

struct Damage {
    const char* name;
    bool while_open;  // the file is damaged under an open connection
    void (*damage)(const std::string& profile);
    // GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
    // struct.
    friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }
};

void overwrite_with_text(const std::string& profile) {
    std::string text;
    // 24 bytes a turn, 4800 in all. Whatever an existing longer file holds beyond that stays.
    for (int i = 0; i < 200; ++i) text += "[window]\nposition=10,10\n";
    // In place, as an editor saving over it would: same file, new bytes.
    std::fstream file(profile, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both reading and writing does not create a file, so a missing one is written
    // here. The stream has then failed, and the output below does nothing.
    if (!file) write_file(profile, text);
    file << text;
}

void damage_a_page(const std::string& profile) {
    // 30000 bytes of values, enough to carry the file well past the offset overwritten below.
    for (int i = 0; i < 100; ++i) put("OLD", "KEY" + std::to_string(i), std::string(300, 'o'));
    // Lets go of the profile before its bytes change, so that the next call has to read the damage
    // from disk.
    prf::ResetProfileForTests();
    std::fstream file(profile, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(4096 + 16);  // a page after the header, past its first bytes
    // Covers offsets 4112 to 6111 and leaves the first 4096 bytes whole, so the file still begins
    // like a database.
    file << std::string(2000, '\x5a');
}

class DamagedProfile : public ProfileTest, public ::testing::WithParamInterface<Damage> {};

// The second round damages the fresh profile the first one made. Both may fall within the same
// second, where the time alone would give two files the same name.
TEST_P(DamagedProfile, IsMovedAsideWithOneLineAndAFreshOneWorks) {
    std::vector<std::string> kept;  // the damaged bytes of each round
    for (int round = 0; round < 2; ++round) {
        prf::ResetProfileForTests();
        if (GetParam().while_open) {
            // This put leaves a connection open, and no reset follows it, so the file changes
            // underneath.
            ASSERT_TRUE(put("APP", "BEFORE", "value"));
        }
        GetParam().damage(profile);
        // Read before the next profile call, which is expected to move the file away.
        kept.push_back(read_file(profile));

        StderrCapture captured(dir + "/stderr.txt");
        const BOOL written = put("APP", "KEY", "fresh");
        const auto read_back = get("APP", "KEY");
        const auto old_entry = get("OLD", "KEY0");
        const std::string said = captured.text();

        EXPECT_TRUE(written);
        EXPECT_EQ(read_back, "fresh");
        EXPECT_EQ(old_entry, std::nullopt) << "a fresh database, not the damaged one";
        const std::vector<std::string> aside = files_set_aside(dir);
        // One file after the first round and two after the second.
        ASSERT_EQ(aside.size(), kept.size()) << "each damaged file kept under a name of its own";
        EXPECT_EQ(count_lines(said), 1) << said;
        bool named = false;
        for (std::size_t i = 0; i < aside.size(); ++i) {
            EXPECT_TRUE(is_aside_name(aside[i])) << aside[i];
            // The space after the path demands the whole name: without it, a name ending in
            // -120000 would also be found in one ending in -120000-1. One match is enough, as the
            // line need not repeat the file of an earlier round.
            named = named || said.find(aside[i] + " ") != std::string::npos;
        }
        EXPECT_TRUE(named) << "the line names where the file went: " << said;
    }
    std::vector<std::string> contents;
    for (const std::string& aside : files_set_aside(dir)) contents.push_back(read_file(aside));
    // Names made within one second need not sort in the order of the rounds, so both lists are
    // sorted and compared as plain collections of contents.
    std::sort(contents.begin(), contents.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(contents, kept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedProfile,
                         ::testing::Values(Damage{"TextFile", false, overwrite_with_text},
                                           Damage{"TextWrittenOverAnOpenProfile", true, overwrite_with_text},
                                           Damage{"DamagedPage", false, damage_a_page}),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Paths starting with '@' are inside the test's directory.
struct Unusable {
    const char* name;
    const char* user_ini;
    // Null leaves the variable as it was, while a null user_ini unsets USER_INI.
    const char* xdg_config_home;
    const char* obstacle;  // what is in the way: a file, or a directory when it ends in '/'
    friend void PrintTo(const Unusable& unusable, std::ostream* out) { *out << unusable.name; }
};

class UnusableProfile : public ProfileTest, public ::testing::WithParamInterface<Unusable> {
protected:
    // "@/file" becomes the directory followed by "/file". An empty path comes back unchanged, but
    // null must not be passed, so callers test for it first.
    std::string resolve(const char* path) const { return path[0] == '@' ? dir + (path + 1) : path; }
};

TEST_P(UnusableProfile, CallsFailQuietlyUntilTheObstacleGoes) {
    const Unusable& how = GetParam();
    std::string obstacle = resolve(how.obstacle);
    // The final slash only chooses the kind of obstacle: "@/dir/" makes a directory exactly where
    // the profile "@/dir" should be.
    if (obstacle.ends_with('/')) ASSERT_EQ(mkdir(obstacle.c_str(), 0700), 0);
    else write_file(obstacle, "not a directory");
    if (how.user_ini) setenv("USER_INI", resolve(how.user_ini).c_str(), 1);
    else unsetenv("USER_INI");
    if (how.xdg_config_home) setenv("XDG_CONFIG_HOME", resolve(how.xdg_config_home).c_str(), 1);
    prf::ResetProfileForTests();

    StderrCapture captured(dir + "/stderr.txt");
    // Twelve failing calls in all, which together may leave no more than one line on stderr.
    for (int call = 0; call < 3; ++call) {
        ULONG size = 0;
        EXPECT_FALSE(put("APP", "KEY", "value"));
        EXPECT_EQ(get("APP", "KEY"), std::nullopt);
        EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "APP", "KEY", &size));
        EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "APP", nullptr, nullptr, 0));
    }
    // No reset follows, so the next put succeeds only if the earlier failures were not remembered
    // for good.
    std::filesystem::remove_all(obstacle);
    EXPECT_TRUE(put("APP", "KEY", "value")) << "a later call tries again";
    EXPECT_EQ(get("APP", "KEY"), "value");
    const std::string said = captured.text();
    EXPECT_LE(count_lines(said), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableProfile,
                         ::testing::Values(Unusable{"DirectoryUnderAFile", "@/file/sub/user.ini", nullptr, "@/file"},
                                           Unusable{"XdgConfigHomeIsAFile", nullptr, "@/file", "@/file"},
                                           Unusable{"ProfileIsADirectory", "@/dir", nullptr, "@/dir/"}),
                         [](const ::testing::TestParamInfo<Unusable>& info) { return std::string(info.param.name); });

// A profile the user may read but not write.  Root may write anything, so
// when run as root the calls are made by a child that has become nobody.
TEST_F(ProfileTest, ReadOnlyProfileKeepsItsEntriesAndRefusesWrites) {
    constexpr uid_t nobody = 65534;
    const std::string home = dir + "/readonly";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    profile = home + "/user.ini";
    setenv("USER_INI", profile.c_str(), 1);
    prf::ResetProfileForTests();
    ASSERT_TRUE(put("APP", "KEY", "stored"));
    // Permissions are checked when a file is opened, so a connection kept from the put above could
    // still write after the chmod.
    prf::ResetProfileForTests();
    const bool as_root = geteuid() == 0;
    if (as_root) {
        // Others may now pass through the directory without listing it, which nobody needs to
        // reach the profile by its path.
        ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
        // The directory changes owner too, so new files may still be made beside the profile and
        // only the mode of the profile itself stands in the way of a write.
        ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(profile.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(profile.c_str(), 0400), 0);
    const std::string before = read_file(profile);

    StderrCapture captured(dir + "/stderr.txt");
    const int status = run_in_child([&] {
        // Groups go first and the user last, since after setuid the process no longer has the
        // right to change its groups. 77 tells the parent to skip the test.
        if (as_root && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) return 77;
        if (get("APP", "KEY") != "stored") return 1;
        // Neither replacing the entry nor deleting the whole application may succeed, on the first
        // try or on a later one.
        for (int call = 0; call < 3; ++call)
            if (put("APP", "KEY", "new") || PrfWriteProfileData(HINI_USERPROFILE, "APP", nullptr, nullptr, 0)) return 2;
        if (get("APP", "KEY") != "stored") return 3;
        return 0;
    });
    const std::string said = captured.text();
    if (status == 77) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(status, 0) << "1: entry unreadable, 2: a write succeeded, 3: entry changed";
    EXPECT_LE(count_lines(said), 1) << said;
    EXPECT_EQ(read_file(profile), before);
}

}  // namespace
}  // namespace prf_test
