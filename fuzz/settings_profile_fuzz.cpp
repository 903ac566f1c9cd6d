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

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/console_harness.h"
#include "fuzz/fuzz_check.h"
#include "settings/settings.h"
#include "window/console.h"

namespace {

const char* const kKeys[] = {"POSITION", "MLE_FONT",           "MLE_FOREGROUNDCOLOR", "MLE_BACKGROUNDCOLOR",
                             "EF_FONT",  "EF_FOREGROUNDCOLOR", "EF_BACKGROUNDCOLOR"};
constexpr ULONG kPositionSize = 36;  // one SWP record, as the program stores it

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
        else if (i == 1 || i == 4)
            FUZZ_CHECK(cb >= 1 && cb <= CB_FONT && value[cb - 1] == 0 && std::strlen(value) == cb - 1);
        else FUZZ_CHECK(cb == 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpConsoleOnce();
    fuzz::InputReader in(data, size);
    PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, nullptr, nullptr, 0);
    for (std::size_t i = 0; i < std::size(kKeys); ++i) StoreKey(in, kKeys[i], i);
    std::string title(in.bytes(size));
    title = title.substr(0, title.find('\0'));

    const int threadsBefore = fuzz::ThreadCount();
    HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE, title.data());
    FUZZ_CHECK(frame != 0);
    fuzz::Pump();  // the settings are applied, the input line subclassed, everything painted
    FUZZ_CHECK(WinIsWindow(0, frame));
    WinSendMsg(frame, WM_CLOSE, MPVOID, MPVOID);
    fuzz::Pump();
    CheckSaved();
    WinDestroyWindow(frame);
    fuzz::Pump();
    fuzz::EndOutputReader(threadsBefore);
    return 0;
}
