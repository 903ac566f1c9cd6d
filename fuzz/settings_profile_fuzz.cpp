// The console's stored settings as a damaged or hostile profile holds
// them: random bytes under the seven keys of application "MERVOLAT" in a
// scratch profile, then the console window opened as the program opens it
// (LoadSettings places the frame, ApplySettings sets the controls' fonts
// and colours), painted, and closed (SaveSettings).  Whatever was stored,
// nothing may crash or read out of bounds, and what is saved back must be
// well formed.
//
// Input: for each key in turn a form byte, then its value's bytes; what is
// left is the window title.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "fuzz/fuzz_check.h"
#include "platform/prf/profile_internal.h"
#include "settings/settings.h"
#include "window/console.h"

HFILE hfOutRead = 0;
HFILE hfOutWrite = 0;
HFILE hfInRead = 0;
HFILE hfInWrite = 0;

namespace {

const char* const kKeys[] = {"POSITION",           "MLE_FONT", "MLE_FOREGROUNDCOLOR", "MLE_BACKGROUNDCOLOR",
                             "EF_FONT",            "EF_FOREGROUNDCOLOR", "EF_BACKGROUNDCOLOR"};
constexpr ULONG kPositionSize = 36;  // one SWP record, as the program stores it

std::string scratchDir;  // holds the scratch profile; removed at exit

void Pump() {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

void RemoveScratch() {
    std::error_code ignored;
    if (!scratchDir.empty()) std::filesystem::remove_all(scratchDir, ignored);
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/mervolat-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    scratchDir = pattern;
    std::atexit(RemoveScratch);
    setenv("USER_INI", (scratchDir + "/user.ini").c_str(), 1);
    setenv("PM_HOST", "headless", 1);
    prf::reset_profile_for_tests();
    FUZZ_CHECK(DosCreatePipe(&hfOutRead, &hfOutWrite, 16384) == NO_ERROR);
    FUZZ_CHECK(DosCreatePipe(&hfInRead, &hfInWrite, 16384) == NO_ERROR);
    FUZZ_CHECK(WinInitialize(0) != 0);
    FUZZ_CHECK(WinCreateMsgQueue(0, 0) != 0);
    FUZZ_CHECK(WinRegisterClass(0, CLIENT_CLASS, ClientWndProc, 0, 0));
}

// "size.Face" with a size that may be absurd and a face that may not exist.
std::string PlausibleFont(fuzz::InputReader& in) {
    static const char* const kFaces[] = {"DejaVu Sans Mono", "DejaVu Sans", "Courier", "System VIO", ""};
    std::string font = std::to_string(in.u16() % 1200) + "." + kFaces[in.u8() % std::size(kFaces)];
    return font + std::string(in.bytes(in.u8() % 8));
}

// A stored value in one of four forms: none, a few bytes, many bytes, or
// one of exactly the size the program stores (a whole SWP, a 4-byte
// colour, a zero-terminated font string).
void StoreKey(fuzz::InputReader& in, const char* key, std::size_t index) {
    std::string value;
    switch (in.u8() % 4) {
    case 0: return;
    case 1: value = in.bytes(in.u8()); break;
    case 2: value = in.bytes(in.u16() % 1024); break;
    case 3:
        if (index == 0) value = in.bytes(kPositionSize);
        else if (index == 1 || index == 4) value = PlausibleFont(in) + '\0';
        else value = in.bytes(4);
        break;
    }
    FUZZ_CHECK(PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, key, value.data(), ULONG(value.size())));
}

// What SaveSettings wrote: a whole position record, fonts that end inside
// their buffer, three-byte colours.
void CheckSaved() {
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        ULONG cb = 0;
        FUZZ_CHECK(PrfQueryProfileSize(HINI_USERPROFILE, SETTINGS_APP, kKeys[i], &cb));
        char value[CB_FONT + 1];
        ULONG got = sizeof value;
        FUZZ_CHECK(cb <= sizeof value && PrfQueryProfileData(HINI_USERPROFILE, SETTINGS_APP, kKeys[i], value, &got));
        FUZZ_CHECK(got == cb);
        if (i == 0) FUZZ_CHECK(cb == kPositionSize);
        else if (i == 1 || i == 4) FUZZ_CHECK(cb >= 1 && cb <= CB_FONT && value[cb - 1] == 0 && std::strlen(value) == cb - 1);
        else FUZZ_CHECK(cb == 3);
    }
}

// The threads the process has now.
int ThreadCount() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    int count = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &count) == 1) break;
    std::fclose(status);
    return count;
}

// The window's output reader ends once it reads something it cannot post.
// The next input's window starts a reader of its own on the same buffer, so
// this one must be gone first, not only done reading.
void EndOutputReader(int threadsBefore) {
    ULONG cb;
    FUZZ_CHECK(DosWrite(hfOutWrite, "x", 1, &cb) == NO_ERROR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int pending = 1;
    while (ioctl(int(hfOutRead), FIONREAD, &pending) == 0 && pending > 0) {
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
        Pump();
        std::this_thread::yield();
    }
    while (ThreadCount() > threadsBefore) {
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
        Pump();
        std::this_thread::yield();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    fuzz::InputReader in(data, size);
    PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, nullptr, nullptr, 0);
    for (std::size_t i = 0; i < std::size(kKeys); ++i) StoreKey(in, kKeys[i], i);
    std::string title(in.bytes(size));
    title = title.substr(0, title.find('\0'));

    const int threadsBefore = ThreadCount();
    HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE, title.data());
    FUZZ_CHECK(frame != 0);
    Pump();  // the settings are applied, the input line subclassed, everything painted
    FUZZ_CHECK(WinIsWindow(0, frame));
    WinSendMsg(frame, WM_CLOSE, MPVOID, MPVOID);
    Pump();
    CheckSaved();
    WinDestroyWindow(frame);
    Pump();
    EndOutputReader(threadsBefore);
    return 0;
}
