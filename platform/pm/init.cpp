// Starting and ending the window system: the host, the fonts and the
// standard classes.
#include "platform/access/access.h"
#include "platform/calls/calls.h"
#include "platform/host/host.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/standard_classes.h"
#include "platform/pm/core/window.h"

using namespace pm;

// Opens the host driver and builds the window system on it, or returns 1 at once when a host is
// already in use. Ending takes the services down first, then closes the host and clears it, after
// which a new start can open it again.
HAB WinInitialize(ULONG options) {
    if (calls::Record("WinInitialize", {options})) return 0;
    if (HostInUse()) return 1;
    gpi::PrewarmFonts();  // beside opening the display
    host::Driver& d = host::Current();
    if (!d.Open()) {
        // The fonts were started before the open, so a failed open must finish them too.
        gpi::FinishPrewarming();
        SetHostError(d.Error());
        return 0;
    }
    UseHost(&d);
    gpi::SetDpi(d.Dpi());
    StartFollowingPortal();
    ReadDesktopLook();
    RegisterFrameClass();
    RegisterMleClass();
    RegisterEntryFieldClass();
    RegisterButtonClass();
    RegisterStaticClass();
    StartAccessibility();
    return 1;
}

BOOL WinTerminate(HAB) {
    if (!HostInUse()) return FALSE;
    gpi::FinishPrewarming();
    a11y::Stop();
    StopFollowingPortal();
    Host().Close();
    UseHost(nullptr);
    return TRUE;
}
