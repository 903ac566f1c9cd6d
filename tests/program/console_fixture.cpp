#include "tests/program/console_fixture.h"

#include "platform/pm/core/window.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/prf/profile_internal.h"

HFILE hfOutRead = 0;
HFILE hfOutWrite = 0;
HFILE hfInRead = 0;
HFILE hfInWrite = 0;

namespace test {

static HAB hab = 0;

// The ids of this process's threads now.
static std::set<std::string> Threads() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

std::string PaneText(HWND hwndMle) {
    ULONG cb = ULONG(LONGFROMMR(WinSendMsg(hwndMle, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID)));
    std::string text(cb, '\0');
    WinSendMsg(hwndMle, MLM_EXPORTTEXT, MPFROMP(text.data()), MPFROMP(&cb));
    text.resize(cb);
    return text;
}

void Console::SetUpTestSuite() {
    if (hab) return;
    setenv("PM_HOST", "headless", 1);
    host::headless::SetScreen(1920, 1080, 96);
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    // Each test sets its own profile in the environment; nothing may read it meanwhile.
    gpi::FinishPrewarming();
    ASSERT_NE(WinCreateMsgQueue(hab, 0), 0u);
    ASSERT_TRUE(WinRegisterClass(hab, CLIENT_CLASS, ClientWndProc, 0, 0));
}

void Console::SetUp() {
    char dir[] = "/tmp/mervolat-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    profilePath = std::string(dir) + "/user.ini";
    setenv("USER_INI", profilePath.c_str(), 1);
    prf::ResetProfileForTests();
    // One pair of pipes for the whole run: the handles are the process's,
    // set before any reader exists and never changed while one runs.
    if (!hfOutWrite) {
        ASSERT_EQ(DosCreatePipe(&hfOutRead, &hfOutWrite, 16384), NO_ERROR);
        ASSERT_EQ(DosCreatePipe(&hfInRead, &hfInWrite, 16384), NO_ERROR);
    }
    ReadInput();
}

void Console::Open(const char* title) {
    const std::set<std::string> before = Threads();
    hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE, const_cast<char*>(title));
    ASSERT_NE(hwndFrame, 0u);
    ++readers;
    // The window's output reader is the thread that loading it started.
    for (const std::string& id : Threads())
        if (!before.count(id)) readerThreads.push_back(id);
    hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT);
    hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    hwndInput = WinWindowFromID(hwndClient, ID_INPUT);
    ASSERT_NE(hwndOutput, 0u);
    ASSERT_NE(hwndInput, 0u);
    PumpPending();
}

void Console::WriteOutput(const std::string& bytes) {
    ULONG cb;
    ASSERT_EQ(DosWrite(hfOutWrite, bytes.data(), ULONG(bytes.size()), &cb), NO_ERROR);
}

std::string Console::ReadInput() {
    std::string got;
    int pending = 0;
    while (ioctl(int(hfInRead), FIONREAD, &pending) == 0 && pending > 0) {
        std::string chunk(std::size_t(pending), '\0');
        ssize_t n = read(int(hfInRead), chunk.data(), chunk.size());
        if (n <= 0) break;
        got.append(chunk.data(), std::size_t(n));
    }
    return got;
}

void Console::Key(unsigned vk, unsigned character, bool up, bool shift, bool repeat, bool ctrl) {
    host::Event e;
    e.kind = host::Event::KeyEvent;
    e.window = pm::Find(hwndFrame)->hostWindow;
    e.key.vk = vk;
    e.key.character = character;
    e.key.up = up;
    e.key.shift = shift;
    e.key.repeat = repeat;
    e.key.ctrl = ctrl;
    host::headless::Inject(e);
}

void Console::Type(const std::string& utf8) {
    host::Event e;
    e.kind = host::Event::TextInput;
    e.window = pm::Find(hwndFrame)->hostWindow;
    e.text = utf8;
    host::headless::Inject(e);
}

void Console::CloseConsole() {
    if (hwndFrame) WinDestroyWindow(hwndFrame);
    hwndFrame = 0;
    PumpPending();
    // Each window's reader ends once it has read something it cannot post;
    // all must be gone before the next test's window reads the pipe.
    for (; readers > 0; --readers) {
        WriteOutput("x");
        EXPECT_TRUE(PumpUntil([] {
            int pending = 0;
            return ioctl(int(hfOutRead), FIONREAD, &pending) == 0 && pending == 0;
        }));
    }
    // A reader that has taken its byte may still be on its way out, using
    // the buffer it shares with the next window's reader; once it is gone,
    // the next window's start follows all it did.
    for (const std::string& id : readerThreads)
        EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists("/proc/self/task/" + id); }, 30000))
            << "the output reader (thread " << id << ") still runs";
    readerThreads.clear();
}

void Console::TearDown() {
    CloseConsole();
    std::string dir = profilePath.substr(0, profilePath.rfind('/'));
    std::filesystem::remove_all(dir);
}

}  // namespace test
