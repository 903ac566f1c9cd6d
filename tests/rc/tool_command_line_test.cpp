// The command line both resource tools take, with one tool's own option
// beside the shared ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pmrc/tool_files.h"

namespace {

// For a refused line only name and args count; the expected values stay blank and are not
// compared.
struct LineCase {
    const char* name;
    std::vector<std::string> args;  // after the program's name
    bool accepted;
    std::vector<std::string> includeDirs;
    std::string output, depfile, script, size;
};

TEST(ToolCommandLine, ParsesTheSharedOptionsAndLeavesItsOwnToTheTool) {
    const LineCase cases[] = {
        {"all of them",
         {"-I", "a", "-Ib", "-o", "out.cpp", "--depfile", "out.d", "s.rc"},
         true,
         {"a", "b"},
         "out.cpp",
         "out.d",
         "s.rc",
         ""},
        {"the script first", {"s.rc", "-o", "out.cpp"}, true, {}, "out.cpp", "", "s.rc", ""},
        {"the tool's own option and its value",
         {"--size", "48", "-o", "x.png", "s.rc"},
         true,
         {},
         "x.png",
         "",
         "s.rc",
         "48"},
        {"a value that looks like an option is a value", {"-o", "-x", "s.rc"}, true, {}, "-x", "", "s.rc", ""},
        {"no script", {"-o", "out.cpp"}, false, {}, "", "", "", ""},
        {"no output", {"s.rc"}, false, {}, "", "", "", ""},
        {"two scripts", {"-o", "out.cpp", "a.rc", "b.rc"}, false, {}, "", "", "", ""},
        {"an option nobody knows", {"-o", "out.cpp", "--frobnicate", "s.rc"}, false, {}, "", "", "", ""},
        {"-I without its folder", {"-o", "out.cpp", "s.rc", "-I"}, false, {}, "", "", "", ""},
        {"-o without its file", {"s.rc", "-o"}, false, {}, "", "", "", ""},
        {"--depfile without its file", {"-o", "out.cpp", "s.rc", "--depfile"}, false, {}, "", "", "", ""},
        {"the tool refuses its option's value", {"--size", "huge", "-o", "x.png", "s.rc"}, false, {}, "", "", "", ""},
        {"the tool's option without its value", {"-o", "x.png", "s.rc", "--size"}, false, {}, "", "", "", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = c.args;
        // The program's name goes in before any address is taken: inserting it later could move
        // the strings and leave argv dangling. For the same reason words must stay unchanged while
        // argv is in use.
        words.insert(words.begin(), "tool");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        // Declared inside the loop so that a size left by an earlier case cannot pass for this
        // one's.
        std::string size;
        // The name is compared first, so for another option value is not called and no argument is
        // fetched. With "--size huge", size becomes huge, the digit check finds a letter at
        // position 0, and the option is refused.
        const rc::ToolOption sizeOption = [&](const std::string& option,
                                              const std::function<bool(std::string&)>& value) {
            return option == "--size" && value(size) && size.find_first_not_of("0123456789") == std::string::npos;
        };
        rc::ToolCommandLine line;
        // ASSERT ends the whole test at the first wrong verdict, so later cases do not run; the
        // trace above names the case that failed.
        ASSERT_EQ(rc::ParseToolCommandLine(int(argv.size()), argv.data(), line, sizeOption), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(line.includeDirs, c.includeDirs);
        EXPECT_EQ(line.output, c.output);
        EXPECT_EQ(line.depfile, c.depfile);
        EXPECT_EQ(line.script, c.script);
        EXPECT_EQ(size, c.size);
    }
}

TEST(ToolCommandLine, WithoutOptionsOfItsOwnATrailingOptionIsRefused) {
    // Output and script are both present, so only the trailing --size 48 can cause the refusal; no
    // callback is passed that could claim it.
    std::vector<std::string> words = {"pmrc", "-o", "out.cpp", "s.rc", "--size", "48"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    rc::ToolCommandLine line;
    EXPECT_FALSE(rc::ParseToolCommandLine(int(argv.size()), argv.data(), line));
}

}  // namespace
