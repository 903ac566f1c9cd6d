// The command-line block, seen by a program started with a given argument list.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

using namespace test_support;

// Starts a probe program with each case's arguments, reads its output to the end and compares it
// byte for byte with a block built from the same list. One list feeds both sides, so a new case
// needs only a name and its arguments. The output is read before the wait, so the probe can finish
// writing first.
struct CommandLineCase {
    const char* name;                    // for the test's name
    std::vector<std::string> arguments;  // after the program name
};

class CommandLineBlock : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineBlock, IsTheNameAZeroTheArgumentsJoinedByBlanksAndAZero) {
    std::vector<std::string> argv{CMDLINE_PROBE_PATH};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    Child probe(argv, {.pipe_output = true});
    const std::string block = read_to_end(probe.output);
    const auto status = probe.wait_for_exit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "main thread's ordinal is not 1";

    // The zeros are added as characters, so they count in the length and the comparison runs past
    // them. With no arguments the result is the path and two zeros.
    std::string expected = std::string(CMDLINE_PROBE_PATH) + '\0';
    // An empty argument still gets its blank: in "Blanks", three blanks stand between "blanks" and
    // "after-empty".
    for (std::size_t i = 0; i < GetParam().arguments.size(); ++i)
        expected += (i > 0 ? " " : "") + GetParam().arguments[i];
    expected += '\0';
    EXPECT_EQ(block, expected);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentLists, CommandLineBlock,
    testing::Values(CommandLineCase{"None", {}}, CommandLineCase{"Blanks", {"  two  blanks ", "", "after-empty"}},
                    CommandLineCase{"Quotes", {"\"double quoted\"", "'single'", "back\\slash"}},
                    CommandLineCase{"RedirectionSymbols", {">", "out", "2>&1", "|", "<", "in", "&&", ";"}},
                    CommandLineCase{"Utf8",
                                    {"gr\xc3\xb6\xc3\x9f"
                                     "e"}},
                    CommandLineCase{"TenKilobyteArgument", {std::string(10240, 'k'), "tail"}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

}  // namespace
