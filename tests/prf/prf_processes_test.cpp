// Several programs of the platform writing the one profile at the same time.
#include "tests/prf/profile_fixture.h"

namespace prf_test {
namespace {

TEST_F(ProfileTest, TwentyProcessesWritingAtOnceAllLand) {
    constexpr int processes = 20, keys_per_process = 10;
    // The profile does not exist yet, so the processes also race to create it.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    StderrCapture captured(dir + "/stderr.txt");
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(3);  // wait until the parent lets all go
            for (int k = 0; k < keys_per_process; ++k) {
                const std::string key = "P" + std::to_string(p) + "_K" + std::to_string(k);
                if (!put("PROCESSES", key, key)) _exit(1);
            }
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);  // all start now
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(captured.text(), "");

    for (int p = 0; p < processes; ++p)
        for (int k = 0; k < keys_per_process; ++k) {
            const std::string key = "P" + std::to_string(p) + "_K" + std::to_string(k);
            EXPECT_EQ(get("PROCESSES", key), key);
        }
}

}  // namespace
}  // namespace prf_test
