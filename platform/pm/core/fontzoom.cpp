// Font size keys of the text controls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pm/core/fontzoom.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {
// Turns Ctrl key presses and Ctrl+wheel turns into a new PP_FONTNAMESIZE on the window. The two
// handlers only recognise the input and hand a step of +1, -1 or 0 to ZoomFont. No state is kept
// between calls: each change starts from the size of the font the window has now.
constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 96;
}  // namespace

void ZoomFont(HWND hwnd, int steps) {
    if (steps == 0) {
        const char* def = gpi::DefaultFontName();
        WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(def) + 1), const_cast<char*>(def));
        return;
    }
    const gpi::FontInfo& info = gpi::Info(WindowFont(hwnd));
    char name[256] = {0};
    std::string face;
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof name - 1, name, 0)) {
        // The value reads "points.face", so the face is what follows the first dot; without a dot
        // the family of the current font stands in.
        const char* dot = std::strchr(name, '.');
        face = dot ? dot + 1 : info.family;
    } else {
        const char* def = gpi::DefaultFontName();
        const char* dot = std::strchr(def, '.');
        face = dot ? dot + 1 : info.family;
    }
    // From 10 points a step of +1 gives "11." and the face; at 96 it gives 96 again.
    int points = std::clamp(info.points + steps, kMinPoints, kMaxPoints);
    std::string value = std::to_string(points) + "." + face;
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(value.size() + 1), value.data());
}

bool HandleFontZoomKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fl = SHORT1FROMMP(mp1);
    if ((fl & KC_KEYUP) || !(fl & KC_CTRL) || (fl & KC_ALT)) return false;
    if ((fl & KC_CHAR) && !(fl & KC_VIRTUALKEY)) return false;  // typed text, not a key
    switch (SHORT1FROMMP(mp2)) {
    case '+':
    case '=':  // the unshifted Plus key of most layouts
        ZoomFont(hwnd, +1);
        return true;
    case '-': ZoomFont(hwnd, -1); return true;
    case '0': ZoomFont(hwnd, 0); return true;
    default: return false;
    }
}

bool HandleFontZoomWheel(HWND hwnd, MPARAM, MPARAM mp2) {
    if (!(SHORT2FROMMP(mp2) & KC_CTRL)) return false;
    SHORT notches = SHORT(SHORT1FROMMP(mp2));
    // A turn of 0 must not reach ZoomFont, where 0 means back to the default font.
    if (notches) ZoomFont(hwnd, notches > 0 ? 1 : -1);
    return true;
}

}  // namespace pm
