// Following the keyboard mapping: a layout set with setxkbmap, a key a tool
// such as xdotool maps for a moment to type a character the layout lacks,
// the server's own keyboard changing.  Xlib only marks its copy of the
// mapping stale and fetches it again at the next key looked up; a tool that
// maps a key, types it and maps it back at once has often mapped it back by
// then, and the key looks up as nothing.  So the new mapping is fetched the
// moment the change is told, before the key events that follow it.
#include "platform/host/x11/x11_driver.h"

#include <X11/XKBlib.h>

namespace host::x11 {

void X11Driver::FollowKeyboardChanges() {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &xkbEventBase, &error, &major, &minor)) {
        xkbEventBase = -1;  // the core protocol's MappingNotify alone
        return;
    }
    constexpr unsigned long kChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, kChanges, kChanges);
}

bool X11Driver::TranslateKeyboardChange(XEvent& raw) {
    if (raw.type == MappingNotify) {
        // With the keyboard extension each change comes twice, as this and
        // as its own event; fetching again for the second would be late.
        if (raw.xmapping.request == MappingPointer || xkbEventBase >= 0) return true;
        XRefreshKeyboardMapping(&raw.xmapping);
    } else if (xkbEventBase >= 0 && raw.type == xkbEventBase) {
        auto& xkb = reinterpret_cast<XkbEvent&>(raw);
        if (xkb.any.xkb_type != XkbMapNotify && xkb.any.xkb_type != XkbNewKeyboardNotify) return true;
        XkbRefreshKeyboardMapping(&xkb.map);  // a new keyboard is fetched whole
    } else {
        return false;
    }
    FetchKeyboardMapping();
    return true;
}

void X11Driver::FetchKeyboardMapping() {
    // Any look-up fetches what was marked stale, here and now.
    int minKeycode = 8, maxKeycode = 255;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    (void)XkbKeycodeToKeysym(display, KeyCode(minKeycode), 0, 0);
    (void)XKeysymToKeycode(display, XK_space);
}

}  // namespace host::x11
