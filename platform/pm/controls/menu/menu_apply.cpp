// Carrying out a context menu choice on the control.
#include <string>

#include "platform/pm/controls/menu/menu_items.h"

namespace pm::menu {

namespace {

void SetFont(HWND control, int points, const std::string& family) {
    std::string value = std::to_string(points) + "." + family;
    WinSetPresParam(control, PP_FONTNAMESIZE, ULONG(value.size() + 1), value.data());
}

void SetColour(HWND control, ULONG id, gpi::Colour colour) {
    RGB rgb = gpi::RGBFromColour(colour);
    WinSetPresParam(control, id, sizeof rgb, &rgb);
}

}  // namespace

void Apply(HWND control, const Action& action) {
    if (!Find(control)) return;
    // The part of the font not chosen stays as the control shows it now.
    const gpi::FontInfo& font = gpi::Info(WindowFont(control));
    switch (action.kind) {
    case Action::Command: WinSendMsg(control, WM_COMMAND, MPFROMSHORT(action.command), MPVOID); break;
    case Action::Family: SetFont(control, font.points, action.family); break;
    case Action::Size: SetFont(control, action.points, font.family); break;
    case Action::Foreground: SetColour(control, PP_FOREGROUNDCOLOR, action.colour); break;
    case Action::Background: SetColour(control, PP_BACKGROUNDCOLOR, action.colour); break;
    case Action::Defaults:
        WinRemovePresParam(control, PP_FONTNAMESIZE);
        WinRemovePresParam(control, PP_FOREGROUNDCOLOR);
        WinRemovePresParam(control, PP_BACKGROUNDCOLOR);
        break;
    case Action::Program:
        // Posted, as a menu of the window system's own would: the owner acts
        // once the menu is gone.
        WinPostMsg(WinQueryWindow(control, QW_OWNER), WM_COMMAND, MPFROMSHORT(action.command),
                   MPFROM2SHORT(CMDSRC_MENU, FALSE));
        break;
    case Action::None: break;
    }
}

}  // namespace pm::menu
