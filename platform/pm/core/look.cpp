// The scale factor and the default colours, from the platform's setting,
// the host's view of the desktop and the environment.
#include "platform/pm/core/look.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/host/host.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"
#include "platform/portal/color_scheme.h"

namespace pm {

namespace {

double desktopScale = 1.0;                 // what the sources said when last read
bool desktopDark = false;                  // the desktop prefers dark colours
std::atomic<bool> portalSaid{false};       // the portal's thread has news for TakePortalLook
constexpr int kPortalFirstAnswerMs = 150;  // what start-up waits for the portal at most

// A number, or nothing for an empty text, trailing junk, NaN or infinity.
std::optional<double> Number(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(v)) return std::nullopt;
    return v;
}

double Clamped(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

// Lights and darks of the default colours, by PP_ id.
struct Pair {
    ULONG ppId;
    gpi::Colour light, dark;
};
constexpr Pair kDefaults[] = {
    {PP_FOREGROUNDCOLOR, 0x000000, 0xDEDEDE},
    {PP_BACKGROUNDCOLOR, 0xFFFFFF, 0x1E1E1E},
    {PP_HILITEFOREGROUNDCOLOR, 0xFFFFFF, 0xFFFFFF},
    {PP_HILITEBACKGROUNDCOLOR, 0x3874D8, 0x2F5FA8},
};

}  // namespace

double ScaleFrom(const char* ownSetting, const host::Look& look, const char* toolkitScale) {
    if (std::optional<double> own = Number(ownSetting)) return Clamped(*own);
    if (look.scale > 0 && std::isfinite(look.scale)) return Clamped(look.scale);
    if (look.resourceDpi > 0 && std::isfinite(look.resourceDpi)) return Clamped(look.resourceDpi / 96.0);
    if (std::optional<double> toolkit = Number(toolkitScale)) return Clamped(std::floor(*toolkit));
    return 1.0;
}

// Every window carries its top-level window's scale (set at creation and
// when it changes), so that this, asked many times an edit, is one lookup.
double Scale(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->scale : desktopScale;
}

LONG Scaled(HWND hwnd, LONG pixels) { return LONG(std::lround(double(pixels) * Scale(hwnd))); }

LONG StrokeWidth(HWND hwnd) { return std::max<LONG>(1, LONG(std::floor(Scale(hwnd) + 0.25))); }

bool DarkDefaults() { return desktopDark; }

gpi::Colour DefaultColour(ULONG ppId) {
    for (const Pair& p : kDefaults)
        if (p.ppId == ppId) return desktopDark ? p.dark : p.light;
    return desktopDark ? 0x1E1E1E : 0xFFFFFF;
}

gpi::Colour FrameBackground() { return desktopDark ? 0x2B2B2B : 0xD6D6D6; }

const ButtonColours& DefaultButtonColours() {
    static constexpr ButtonColours kLight{0xE6E6E6, 0xC4C4C4, 0x8A8A8A, 0x3465A4, 0x9A9A9A};
    static constexpr ButtonColours kDark{0x3C3C3C, 0x555555, 0x767676, 0x6A9BE0, 0x7A7A7A};
    return desktopDark ? kDark : kLight;
}

gpi::Colour Mix(gpi::Colour a, gpi::Colour b, int weight) {
    weight = std::clamp(weight, 0, 256);
    gpi::Colour out = 0;
    for (int shift : {0, 8, 16}) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= gpi::Colour((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return out;
}

int Lightness(gpi::Colour c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return (r * 54 + g * 183 + b * 19) >> 8;  // Rec. 709 weights
}

double DesktopScale() { return desktopScale; }

void ReadDesktopLook() {
    const host::Look look = Host().DesktopLook();
    desktopScale = ScaleFrom(std::getenv(kScaleVariable), look, std::getenv("GDK_SCALE"));
    // The portal's preference is the newer and more direct word; a portal
    // without one leaves the theme's say.
    switch (portal::ColorScheme()) {
    case portal::Scheme::Dark: desktopDark = true; break;
    case portal::Scheme::Light: desktopDark = false; break;
    default: desktopDark = look.dark == 1; break;
    }
}

void StartFollowingPortal() {
    if (!Host().FollowsDesktopPortal()) return;
    portal::FollowColorScheme([] {
        portalSaid = true;
        Host().WakeUp();
    });
    portal::AwaitFirstAnswer(kPortalFirstAnswerMs);
    portalSaid = false;  // the look read next has it
}

void StopFollowingPortal() { portal::StopFollowing(); }

void TakePortalLook() {
    if (portalSaid.exchange(false)) DesktopLookChanged();
}

static void ScaleTree(Window* w, double scale) {
    w->scale = scale;
    for (HWND child : w->children)
        if (Window* c = Find(child)) ScaleTree(c, scale);
}

// Windows a dialog template placed take the template's places and sizes at
// the new scale; a top-level one keeps its top left corner where it was.
static void PlaceFromTemplate(HWND hwnd, bool topLevel) {
    Window* w = Find(hwnd);
    if (!w) return;
    const std::vector<HWND> children = w->children;
    if (const auto& t = w->templatePlace; t.cx > 0 && t.cy > 0) {
        auto scaled = [scale = w->scale](LONG v) { return LONG(std::lround(double(v) * scale)); };
        const LONG cx = scaled(t.cx), cy = scaled(t.cy);
        LONG x = topLevel ? w->x : scaled(t.x), y = topLevel ? w->y + w->cy - cy : scaled(t.y);
        if (topLevel) {  // grown past the screen's edges: moved back onto it, as far as it fits
            RECTL screen;
            WinQueryWindowRect(HWND_DESKTOP, &screen);
            x = std::max(LONG(0), std::min(x, screen.xRight - cx));
            y = std::max(LONG(0), std::min(y, screen.yTop - cy));
        }
        WinSetWindowPos(hwnd, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    }
    for (HWND child : children) PlaceFromTemplate(child, false);
}

void RelayoutTree(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    const std::vector<HWND> children = w->children;  // a layout may add or remove some
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(w->cx), USHORT(w->cy)), MPFROM2SHORT(USHORT(w->cx), USHORT(w->cy)));
    for (HWND child : children) RelayoutTree(child);
    if (Window* still = Find(hwnd)) InvalidateWindow(still);
}

void DesktopLookChanged() {
    const double oldScale = desktopScale;
    const bool oldDark = desktopDark;
    ReadDesktopLook();
    if (desktopScale == oldScale && desktopDark == oldDark) return;
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top) continue;
        ScaleTree(top, desktopScale);
        if (desktopScale != oldScale) PlaceFromTemplate(h, true);
        RelayoutTree(h);
    }
}

}  // namespace pm
