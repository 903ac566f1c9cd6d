// The resource compiler on small scripts: the values it takes from headers,
// and errors that name the file and line at fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/wait.h>

#include "platform/api/win.h"
#include "tools/pmrc/compiler.h"

namespace {

namespace fs = std::filesystem;

// Compiles small scripts from a scratch directory and checks either the resources that come out or
// the exact place an error names. ScriptFiles owns the directory, write fills it, and error_of
// turns a CompileError into text that does not depend on where the directory lies. The kErrors
// table drives CompilerErrors, one script a case, with rows_of_k and icon_with_row supplying icon
// sources. The last test runs the pmrc program itself and looks at its exit status and the files
// it leaves.
std::string rows_of_k(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += std::string(32, 'k') + "\n";
    return rows;
}

// A valid icon source but for the given line (rows start on line 3).
std::string icon_with_row(int line, const std::string& row) {
    std::string text = "colour k 000000\npixels\n";
    for (int y = 3; y < 35; ++y) text += (y == line ? row : std::string(32, 'k')) + "\n";
    return text;
}

// A scratch directory of files, removed afterwards.
class ScriptFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX inside this string, so it needs a buffer it can write to,
        // and the finished name is read from the same string.
        std::string pattern = (fs::temp_directory_path() / "rc_compiler_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the directories in the name too, as for "include/values.h". The stream is a temporary,
    // closed at the end of its statement, so the content is on disk before a compile reads it.
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path.string();
    }

    // The error compiling script.rc gives, with the directory taken off.
    std::string error_of(const std::string& script) {
        try {
            // Only the include directory is searched for headers apart from the script's own
            // surroundings.
            rc::CompileScript(write("script.rc", script), {(dir_ / "include").string()});
        } catch (const rc::CompileError& error) {
            std::string text = error.what();
            // A message can name several files, such as the place of use and the place of
            // definition, so each occurrence of the directory is removed.
            for (size_t at; (at = text.find(dir_.string() + "/")) != std::string::npos;)
                text.erase(at, dir_.string().size() + 1);
            return text;
        }
        // Matches no expected message, so a script that compiles by mistake fails its case and
        // says why.
        return "no error";
    }

    fs::path dir_;  // the scratch directory
};

// The values are evaluated by hand below: DERIVED is 0x1000 + 20 - 4 = 0x1010, OCTAL is 8,
// LONG_ONE - BASE is 0x1001 - 0x1000 = 1, and STYLE is 0x80000000 | 0x0C.
TEST_F(ScriptFiles, TakesValuesFromHeaderDefinitions) {
    // UNUSABLE, MACRO and the inline function cannot serve as numbers. They must do no harm as
    // long as the script does not use them.
    write("include/values.h",
          "#pragma once\n"
          "#include <cstdint>\n"
          "#include \"more.h\"\n"
          "#define BASE 0x1000u  // a comment\n"
          "#define DERIVED (BASE + 20 - 4)\n"
          "#define HANDLE static_cast<HWND>(3)\n"
          "#define CLASSNAME (static_cast<PCSZ>(\"#CLS\"))\n"
          "#define OCTAL 010\n"
          "#define NEGATIVE (-2)\n"
          "#define LONG_ONE \\\n    (BASE | \\\n     1)\n"
          "#define UNUSABLE (static_cast<MPARAM>(nullptr))\n"
          "#define MACRO(x) ((x) + 1)\n"
          "inline int f() { return 1; }  /* a block\n  comment */\n");
    write("include/more.h", "#define FLAGS 0x80000000u\n#define STYLE (FLAGS | 0x0Cu)\n");
    // The frame's numbers are id, x, y, cx, cy, style and creation flags, in that order. The
    // control leaves out its style, and its two adjacent strings are to be joined.
    const std::string script = write("script.rc",
                                     "#include \"values.h\"\n"
                                     "DLGTEMPLATE DERIVED\n"
                                     "BEGIN\n"
                                     "  FRAMEWINDOW \"title\", HANDLE, NEGATIVE, OCTAL, LONG_ONE - BASE, 0, STYLE, 3\n"
                                     "  BEGIN\n"
                                     "    CONTROL \"a\" \"b\", 7, 0, 0, 0, 0, CLASSNAME\n"
                                     "  END\n"
                                     "END\n");
    rc::CompiledScript compiled;
    try {
        compiled = rc::CompileScript(script, {(dir_ / "include").string()});
    } catch (const rc::CompileError& error) {
        // Ends the test with the compiler's own message; otherwise the exception would escape
        // without it.
        FAIL() << error.what();
    }
    ASSERT_EQ(compiled.resources.size(), 1u);
    const rc::CompiledResource& dialog = compiled.resources[0];
    EXPECT_EQ(dialog.type, RT_DIALOG);
    EXPECT_EQ(dialog.id, 0x1010u);
    EXPECT_EQ(compiled.files.size(), 3u);  // script, values.h, more.h; <cstdint> is not on the path

    // Read back through the parser the platform uses, so compiler and reader are checked against
    // each other.
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(dialog.bytes.data(), dialog.bytes.size(), t));
    ASSERT_EQ(t.roots.size(), 1u);
    const DialogItem& frame = t.roots[0];
    EXPECT_EQ(frame.className, "#FRAME");
    EXPECT_EQ(frame.text, "title");
    EXPECT_EQ(frame.id, 3u);
    EXPECT_EQ(frame.x, -2);
    EXPECT_EQ(frame.y, 8);
    EXPECT_EQ(frame.cx, 1);
    EXPECT_EQ(frame.style, 0x8000000Cu);
    FrameControlData data;
    ASSERT_TRUE(ParseFrameControlData(frame.ctlData, data));
    EXPECT_EQ(data.flCreateFlags, 3u);
    // The frame's resource id is not in the script as such; it is the id of the dialog.
    EXPECT_EQ(data.idResources, 0x1010);
    ASSERT_EQ(frame.children.size(), 1u);
    EXPECT_EQ(frame.children[0].className, "#CLS");
    EXPECT_EQ(frame.children[0].text, "ab");
    EXPECT_EQ(frame.children[0].style, 0u);
}

struct ErrorCase {
    const char* what;
    const char* script;
    std::map<std::string, std::string> files;  // further files by name
    const char* expected;                      // the start of the message
};

const ErrorCase kErrors[] = {
    {"unknown name",
     "DLGTEMPLATE 1\nBEGIN\n  FRAMEWINDOW \"\", NOPE, 0, 0, 0, 0\nEND\n",
     {},
     "script.rc:3: error: unknown name 'NOPE'"},
    {"unknown name inside a header's definition",
     "#include \"h.h\"\nPOINTER ICON \"x.icon\"\n",
     {{"include/h.h", "// ids\n#define ICON (BASE + 1)\n"}},
     "script.rc:2: error: cannot evaluate 'ICON' (defined at include/h.h:2): unknown name 'BASE'"},
    {"function-like macro used as a value",
     "#define F(x) x\nPOINTER F \"x.icon\"\n",
     {},
     "script.rc:2: error: 'F' (defined at script.rc:1) takes arguments"},
    {"name defined twice differently",
     "#include \"a.h\"\n#include \"b.h\"\nPOINTER ID \"x.icon\"\n",
     {{"include/a.h", "#define ID 1\n"}, {"include/b.h", "\n#define ID 2\n"}},
     "script.rc:3: error: 'ID' is defined differently at include/a.h:1 and include/b.h:2"},
    {"missing comma",
     "DLGTEMPLATE 1\nBEGIN\n  CONTROL \"\", 1, 0, 0, 0\n     0, \"#MLE\"\nEND\n",
     {},
     "script.rc:4: error: expected ',', found '0'"},
    {"string for a number", "DLGTEMPLATE \"one\"\n", {}, "script.rc:1: error: expected a dialog id (a number)"},
    {"id out of range", "\nPOINTER 70000 \"x.icon\"\n", {}, "script.rc:2: error: a pointer id 70000 is out of range"},
    {"unterminated template",
     "DLGTEMPLATE 1\nBEGIN\n  FRAMEWINDOW \"\", 1, 0, 0, 0, 0\n",
     {},
     "script.rc:3: error: expected FRAMEWINDOW, WINDOW, CONTROL or END before the end"},
    {"missing include", "\n\n#include \"gone.h\"\n", {}, "script.rc:3: error: cannot find include file \"gone.h\""},
    {"same resource twice",
     "POINTER 1 \"x.icon\"\nPOINTER 1 \"x.icon\"\n",
     {},
     "script.rc:2: error: POINTER 1 is already defined at "},
    {"icon row too short",
     "POINTER 1 \"bad.icon\"\n",
     {{"bad.icon", icon_with_row(7, std::string(31, 'k'))}},
     "bad.icon:7: error: row 5 has 31 pixels; rows are 32 wide"},
    {"icon row with an unknown key",
     "POINTER 1 \"bad.icon\"\n",
     {{"bad.icon", icon_with_row(12, "kkz" + std::string(29, 'k'))}},
     "bad.icon:12: error: 'z' in column 3 is not a colour key"},
    {"icon ending early",
     "POINTER 1 \"bad.icon\"\n",
     {{"bad.icon", "colour k 000000\npixels\n" + rows_of_k(3)}},
     "bad.icon:5: error: only 3 rows of pixels"},
    {"icon colour malformed",
     "POINTER 1 \"bad.icon\"\n",
     {{"bad.icon", "\ncolour k 00GG00\n"}},
     "bad.icon:2: error: colour '00GG00' is not six hex digits"},
};

// GoogleTest finds this by the type's namespace and prints the case's description in place of its
// raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

// ScriptFiles is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in that base a second time.
class CompilerErrors : public ScriptFiles, public testing::WithParamInterface<ErrorCase> {};

TEST_P(CompilerErrors, NameTheFileAndLine) {
    // Many of the scripts name x.icon. A valid one is always there, so that the error reported is
    // the one the case is about.
    write("x.icon", icon_with_row(0, ""));
    for (const auto& [name, content] : GetParam().files) write(name, content);
    const std::string error = error_of(GetParam().script);
    // Compares only as many characters as are expected; the full message is printed on failure.
    EXPECT_EQ(error.substr(0, std::string(GetParam().expected).size()), GetParam().expected) << error;
}

// GoogleTest needs a unique name for each case, without spaces or hyphens. "missing comma" becomes
// "missingcomma", so two descriptions must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, CompilerErrors, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The build runs pmrc: a failure must fail the step, say where, and leave no
// output behind for the build to take as up to date.
TEST_F(ScriptFiles, PmrcFailsWithTheMessageAndWritesNothing) {
    const std::string script = write("script.rc", "\nPOINTER MISSING_ID \"x.icon\"\n");
    const std::string output = (dir_ / "out.cpp").string();
    const std::string log = (dir_ / "log.txt").string();
    // The quotes keep paths with spaces whole in the shell, and the error stream goes to a file
    // that can be read afterwards.
    const std::string command =
        std::string("'") + PMRC_PATH + "' -o '" + output + "' '" + script + "' 2> '" + log + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS means something only for a program that ended by itself, so this must hold
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(log);
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole output is compared, with the full path, as no directory is taken off here.
    EXPECT_EQ(message, script + ":2: error: unknown name 'MISSING_ID'\n");
    EXPECT_FALSE(fs::exists(output));
    // A half-written temporary file must not stay behind either.
    EXPECT_FALSE(fs::exists(output + ".tmp"));
}

}  // namespace
