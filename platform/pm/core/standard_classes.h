// The standard control classes above the window manager's core.  Each is
// defined by its control and registered by WinInitialize.
#pragma once

namespace pm {

void RegisterMleClass();
void RegisterEntryFieldClass();
void RegisterButtonClass();
void RegisterStaticClass();

}  // namespace pm
