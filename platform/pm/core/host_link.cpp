// The window manager's link to the host driver opened by WinInitialize.
#include <string>
#include <utility>

#include "platform/host/host.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {
// Holds the host driver in use and the last error text, and forwards text input, clipboard and
// alarm calls to the driver. They go through Host(), which falls back to host::Current() until
// UseHost has set a driver.
host::Driver* driver = nullptr;  // the host in use once WinInitialize succeeded
std::string lastError;           // why WinInitialize failed
}  // namespace

host::Driver& Host() { return driver ? *driver : host::Current(); }

void UseHost(host::Driver* d) { driver = d; }

// Tells a driver set by UseHost from the fallback, which Host() does not show.
bool HostInUse() { return driver != nullptr; }

void SetHostError(const std::string& text) { lastError = text; }

void SetHostTextInput(host::WindowId window, bool on) { Host().SetTextInput(window, on); }

void SetClipboardText(const std::string& text, bool primary) { Host().SetClipboardText(text, primary); }
std::string ClipboardText(bool primary) { return Host().ClipboardText(primary); }

// fault must point to a variable, as it is written without a null check.
std::string ClipboardText(bool primary, PasteFault* fault) {
    host::Paste paste = Host().ReadClipboard(primary);
    switch (paste.fault) {
    case host::Paste::TooLarge: *fault = PasteFault::TooLarge; break;
    case host::Paste::CutShort: *fault = PasteFault::CutShort; break;
    case host::Paste::None: *fault = PasteFault::None; break;
    }
    return std::move(paste.text);
}

}  // namespace pm

// The pointer leads into lastError, so it holds only until SetHostError changes the text.
PCSZ WinGetErrorText(HAB) { return pm::lastError.c_str(); }

BOOL WinAlarm(HWND, ULONG) {
    pm::Host().Beep();
    return TRUE;
}
