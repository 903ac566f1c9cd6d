// Starting and ending the window system, and what it needs of the host.
#include <string>

#include "platform/pm/registry.h"
#include "platform/pm/window.h"

namespace pm {

namespace {
host::Driver* driver = nullptr;  // the host in use once WinInitialize succeeded
std::string lastError;           // why WinInitialize failed
}  // namespace

host::Driver& Host() { return driver ? *driver : host::Current(); }

void SetHostError(const std::string& text) { lastError = text; }

void SetClipboardText(const std::string& text, bool primary) { Host().SetClipboardText(text, primary); }
std::string ClipboardText(bool primary) { return Host().ClipboardText(primary); }

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG) {
    if (driver) return 1;
    gpi::PrewarmFonts();  // beside opening the display
    host::Driver& d = host::Current();
    if (!d.Open()) {
        gpi::FinishPrewarming();
        SetHostError(d.Error());
        return 0;
    }
    driver = &d;
    gpi::SetDpi(d.Dpi());
    RegisterFrameClass();
    RegisterMleClass();
    RegisterEntryFieldClass();
    return 1;
}

BOOL WinTerminate(HAB) {
    if (!driver) return FALSE;
    gpi::FinishPrewarming();
    driver->Close();
    driver = nullptr;
    return TRUE;
}

PCSZ WinGetErrorText(HAB) { return lastError.c_str(); }

BOOL WinAlarm(HWND, ULONG) {
    Host().Beep();
    return TRUE;
}
