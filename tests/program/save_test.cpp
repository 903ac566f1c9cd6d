// "Save output…": the pane's text as shown, written whole or not at all,
// and every failure said in the dialog.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pm/core/window.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a directory holds besides the files named.
int Entries(const std::string& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

class Save : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        Open("make -j8 all");
        char dir[] = "/tmp/mervolat-save-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override {
        if (dlg) WinDestroyWindow(dlg);
        std::filesystem::remove_all(folder);
        Console::TearDown();
    }

public:
    void Chunk(const std::string& bytes) {
        PCHAR p = static_cast<PCHAR>(malloc(bytes.size() + 1));
        memcpy(p, bytes.data(), bytes.size());
        p[bytes.size()] = 0;
        WinSendMsg(hwndClient, UM_OUTPUT, MPFROMP(p), MPVOID);
    }
    // Keys to the open dialog, as its window on the screen gets them.
    void DialogKey(HWND dlg, unsigned vk, unsigned character = 0, bool ctrl = false) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = pm::Find(dlg)->hostWindow;
        e.key.vk = vk;
        e.key.character = character;
        e.key.ctrl = ctrl;
        host::headless::Inject(e);
        e.key.up = true;
        host::headless::Inject(e);
        PumpPending();
    }
    void DialogType(HWND dlg, const std::string& text) {
        host::Event e;
        e.kind = host::Event::TextInput;
        e.window = pm::Find(dlg)->hostWindow;
        e.text = text;
        host::headless::Inject(e);
        PumpPending();
    }
    std::string DialogText(HWND dlg, ULONG id) {
        char buf[512] = "";
        WinQueryWindowText(WinWindowFromID(dlg, id), sizeof buf, buf);
        return buf;
    }
    // The dialog with this name typed over the one offered, and Enter
    // pressed `enters` times; what it says last.  The dialog is left to the caller.
    HWND dlg = 0;
    std::string SaveAs(const std::string& name, int enters) {
        if (dlg) WinDestroyWindow(dlg);
        dlg = LoadSaveDialog(hwndClient);
        EXPECT_NE(dlg, 0u);
        PumpPending();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, ID_SAVENAME));
        DialogKey(dlg, 0, 'a', true);
        DialogKey(dlg, VK_DELETE);
        DialogType(dlg, name);
        for (int i = 0; i < enters; ++i) DialogKey(dlg, VK_NEWLINE, 0x0D);
        return DialogText(dlg, ID_SAVEMESSAGE);
    }
    std::string folder;
};

TEST_F(Save, WritesThePaneAsShownAndAskedTwiceReplacesAFileThatExists) {
    Chunk("\x1b[31mred\x1b[0m and plain\r\nprogress 10%\rprogress 100%\nlast line without an end");
    const std::string shown = "red and plain\nprogress 100%\nlast line without an end\n";
    const std::string file = folder + "/build.txt";
    EXPECT_EQ(SaveAs(file, 1), "");
    EXPECT_EQ(ReadFile(file), shown);
    EXPECT_EQ(Entries(folder), 1) << "no temporary file is left beside it";

    // It exists now: one Save only warns, a second replaces it.
    Chunk("more\n");
    EXPECT_EQ(SaveAs(file, 1), "A file of that name exists. Choose Replace to write over it.");
    EXPECT_EQ(DialogText(dlg, DID_OK), "Replace");
    EXPECT_EQ(ReadFile(file), shown);
    EXPECT_EQ(SaveAs(file, 2), "");
    EXPECT_EQ(ReadFile(file), shown.substr(0, shown.size() - 1) + "more\n");
    EXPECT_EQ(Entries(folder), 1);

    // A folder's name, a folder that does not exist, no name: said, and nothing written anywhere.
    EXPECT_EQ(SaveAs(folder, 2), "That is a folder: give a file name in it.");
    EXPECT_EQ(SaveAs(folder + "/missing/x.txt", 2), "Not saved: that folder does not exist.");
    EXPECT_EQ(SaveAs("", 1), "Give the file a name.");
    EXPECT_EQ(Entries(folder), 1);
    // A pipe (as a device would be) is not replaced by a plain file, asked twice or not.
    const std::string fifo = folder + "/a pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SaveAs(fifo, 2), "That is a device, not a file: give another name.");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(Entries(folder), 2) << "the pipe, and no temporary file beside it";
    EXPECT_EQ(ReadInput(), "") << "the command got none of the keys";
}

TEST_F(Save, TheNameOfferedIsTheCommandsFolderTheCommandAndTheTime) {
    CHAR szName[1024];
    SuggestSaveName(hwndClient, szName, sizeof szName);
    std::string name = szName;
    std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(name.rfind(cwd + "/make-j8-all-", 0), 0u) << name;
    EXPECT_EQ(name.size(), cwd.size() + std::string("/make-j8-all-20270102-233012.txt").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    CloseConsole();
    Open("./tools/run.sh --all /tmp/x");
    SuggestSaveName(hwndClient, szName, sizeof szName);
    EXPECT_EQ(std::string(szName).rfind(cwd + "/run.sh-all-tmp-x-", 0), 0u) << szName;
}

// A full disk and a file system that may not be written: a failure, and no
// file under the name nor beside it.  Run in a child with a mount namespace
// of its own, on a small file system made for it.
TEST_F(Save, AFullDiskOrAReadOnlyFolderFailsAndLeavesNothingBehind) {
    const std::string mount = folder + "/small";
    std::filesystem::create_directory(mount);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=16k") != 0) _exit(77);
        std::string big(64 * 1024, 'x');
        big += "\n";
        int code = 0;
        if (SaveTextToFile((mount + "/full.txt").c_str(), big.data(), ULONG(big.size())) != ERROR_DISK_FULL) code |= 1;
        if (!std::filesystem::is_empty(mount)) code |= 2;
        if (::mount("tmpfs", mount.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") != 0) _exit(77);
        if (SaveTextToFile((mount + "/ro.txt").c_str(), "a\n", 2) != ERROR_ACCESS_DENIED) code |= 4;
        if (!std::filesystem::is_empty(mount)) code |= 8;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the full disk is said";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "nothing is left on the full disk";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the read-only file system is said";
    EXPECT_EQ(WEXITSTATUS(status) & 8, 0);
}

}  // namespace
