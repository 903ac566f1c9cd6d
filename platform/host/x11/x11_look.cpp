// The desktop's look: the settings manager's property (scale, dpi, theme)
// and the resource database's dpi, read at start and followed while the
// program runs, as a desktop's display settings change them.
#include "platform/host/x11/x11_driver.h"
#include "platform/host/xsettings.h"

#include <string>

namespace host::x11 {

namespace {
constexpr long kMaxSettingsBytes = 1 << 20;  // a property larger than this is not read
}

void X11Driver::WatchXSettings() {
    const std::string name = "_XSETTINGS_S" + std::to_string(screen);
    xsettingsSelection = XInternAtom(display, name.c_str(), False);
    // A manager that starts later says so to the root (MANAGER), which the
    // root's structure events bring.
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(display, root, &rootAttributes);
    XSelectInput(display, root, rootAttributes.your_event_mask | StructureNotifyMask);
    ReadXSettings();
}

bool X11Driver::ReadXSettings() {
    const Look before = look;
    XGrabServer(display);  // the owner cannot go between asking for it and watching it
    xsettingsOwner = XGetSelectionOwner(display, xsettingsSelection);
    if (xsettingsOwner) XSelectInput(display, xsettingsOwner, StructureNotifyMask | PropertyChangeMask);
    XUngrabServer(display);
    XFlush(display);
    std::string bytes;
    if (xsettingsOwner) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, xsettingsOwner, atoms[XSETTINGS_SETTINGS], 0, kMaxSettingsBytes / 4, False,
                               atoms[XSETTINGS_SETTINGS], &type, &format, &count, &after, &value) == Success &&
            value && format == 8)
            bytes.assign(reinterpret_cast<const char*>(value), count);
        if (value) XFree(value);
    }
    look = LookFromXSettings(ParseXSettings(bytes));
    look.resourceDpi = ResourceDpi();
    return look.scale != before.scale || look.dark != before.dark || look.resourceDpi != before.resourceDpi;
}

bool X11Driver::TranslateDesktopEvent(const XEvent& raw) {
    const bool fromOwner = xsettingsOwner && raw.xany.window == xsettingsOwner;
    const bool newManager = raw.type == ClientMessage && raw.xany.window == root &&
                            raw.xclient.message_type == atoms[MANAGER_] && raw.xclient.format == 32 &&
                            Atom(raw.xclient.data.l[1]) == xsettingsSelection;
    if (!fromOwner && !newManager) return raw.xany.window == root;
    const bool settingsMoved = newManager || raw.type == DestroyNotify ||
                               (raw.type == PropertyNotify && raw.xproperty.atom == atoms[XSETTINGS_SETTINGS]);
    if (settingsMoved && ReadXSettings()) {
        Event changed;
        changed.kind = Event::LookChanged;
        Push(changed);
    }
    return true;
}

}  // namespace host::x11
