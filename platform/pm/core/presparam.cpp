// Presentation parameters: fonts and colours set on a window and inherited
// from its owners.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/calls/calls.h"
#include "platform/pm/core/window.h"

namespace pm {

// Stores presentation parameters on single windows and finds them by climbing the owner chain, so
// a value set on an owner serves the windows it owns. FindParam does the climb for fonts and
// colours; WinQueryPresParam has its own, as it looks for two ids at once. Setting or removing a
// value ends in Changed, which tells the window and the children that inherit from it. The pointer
// FindParam returns lies inside a window's own map, so it must be used before that parameter is
// set or removed.
static const std::vector<BYTE>* FindParam(HWND hwnd, ULONG id, bool inherit) {
    for (Window* w = Find(hwnd); w; w = inherit ? Find(w->owner) : nullptr) {
        auto it = w->presParams.find(id);
        if (it != w->presParams.end()) return &it->second;
    }
    return nullptr;
}

const gpi::Font* WindowFont(HWND hwnd) {
    if (const auto* v = FindParam(hwnd, PP_FONTNAMESIZE, true)) {
        const char* bytes = reinterpret_cast<const char*>(v->data());
        // The name ends at the first zero byte, or at the end of the value when it has none.
        std::string_view name(bytes, std::size_t(std::find(v->begin(), v->end(), BYTE(0)) - v->begin()));
        if (const gpi::Font* f = gpi::OpenFont(name)) return f;
    }
    return gpi::DefaultFont();
}

gpi::Colour WindowColour(HWND hwnd, ULONG ppId, gpi::Colour def) {
    const auto* v = FindParam(hwnd, ppId, true);
    // A nearest value shorter than three bytes gives def; owners further up are not tried.
    if (!v || v->size() < 3) return def;
    return gpi::ColourFromRGB(RGB{(*v)[0], (*v)[1], (*v)[2]});
}

// A child with its own value for id ends the descent, since that value hides the change from
// whatever inherits through it.
static void Changed(HWND hwnd, ULONG id) {
    Window* w = Find(hwnd);
    if (!w) return;
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
    // Children inherit through their owners; let those that do hear of it.
    for (HWND k : std::vector<HWND>(w->children))
        if (Window* c = Find(k); c && c->owner == hwnd && !c->presParams.count(id)) Changed(k, id);
}

}  // namespace pm

using namespace pm;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, PVOID value) {
    if (calls::Record("WinSetPresParam", {hwnd, id, cb})) return FALSE;
    Window* w = Find(hwnd);
    if (!w || (!value && cb)) return FALSE;
    const BYTE* p = static_cast<const BYTE*>(value);
    w->presParams[id] = std::vector<BYTE>(p, p + cb);
    // These two ids go to AccessNamed and send no WM_PRESPARAMCHANGED.
    if (id == PP_ACCESSNAME || id == PP_ACCESSDESCRIPTION) AccessNamed(w);
    else Changed(hwnd, id);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Window* w = Find(hwnd);
    if (!w || !w->presParams.erase(id)) return FALSE;
    if (id == PP_ACCESSNAME || id == PP_ACCESSDESCRIPTION) AccessNamed(w);
    else Changed(hwnd, id);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG attrFound, ULONG cbMax, PVOID value, ULONG options) {
    if (calls::Record("WinQueryPresParam", {hwnd, id1, id2, cbMax, options})) return 0;
    bool inherit = !(options & QPF_NOINHERIT);
    for (Window* w = Find(hwnd); w; w = inherit ? Find(w->owner) : nullptr) {
        // Both ids are tried on one window before its owner, so a near id2 wins over an inherited
        // id1.
        for (ULONG id : {id1, id2}) {
            if (!id) continue;
            auto it = w->presParams.find(id);
            if (it == w->presParams.end()) continue;
            // A longer value is cut: 10 bytes with cbMax 4 copies and returns 4.
            ULONG n = std::min<ULONG>(cbMax, ULONG(it->second.size()));
            if (value && n) std::memcpy(value, it->second.data(), n);
            if (attrFound) *attrFound = id;
            return n;
        }
    }
    return 0;
}
