// The desktop's look as the window system applies it: one scale factor
// per top-level window for everything drawn besides text (bars, borders,
// the caret, menus, gaps), and the default colours, light or dark.
#pragma once

#include "platform/api/win.h"
#include "platform/gpi/gpi.h"

namespace host {
struct Look;
}

namespace pm {

constexpr double kMinScale = 1.0, kMaxScale = 4.0;
constexpr const char* kScaleVariable = "PM_SCALE";  // the platform's own setting, first in the lookup

// The scale the sources give, first that says: our own setting's text,
// the desktop's window scale, the resource database's dpi over 96, the
// toolkits' integer variable's text; else 1.  Clamped to 1..4; a text that
// is no number says nothing.
double ScaleFrom(const char* ownSetting, const host::Look& look, const char* toolkitScale);

// The scale of the window's top-level window (1 for a handle of none).
double Scale(HWND hwnd);
// pixels at scale 1 as pixels at the window's scale, rounded.
LONG Scaled(HWND hwnd, LONG pixels);
// A line's width at the window's scale: whole pixels, so that lines stay
// sharp at fractional scales (1 at 1.5, 2 at 1.75 and 2).
LONG StrokeWidth(HWND hwnd);

// Whether the default colours are the dark ones: the desktop prefers dark.
bool DarkDefaults();
// A control's colour when neither it nor its owners have one: ppId one of
// PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLOR, PP_HILITEFOREGROUNDCOLOR,
// PP_HILITEBACKGROUNDCOLOR; light then fallback's light and dark pair.
gpi::Colour DefaultColour(ULONG ppId);
// What shows between a frame's children when nothing is drawn there, and
// what a dialog's static text and push buttons stand on.
gpi::Colour FrameBackground();
// A push button's own colours, light or dark with the defaults; its label
// and what stands around it are its presentation parameters.
struct ButtonColours {
    gpi::Colour face;           // the face at rest
    gpi::Colour pressedFace;    // the face while pressed
    gpi::Colour border;         // the border
    gpi::Colour defaultBorder;  // the default button's heavier border
    gpi::Colour disabledText;   // the label of a disabled button
};
const ButtonColours& DefaultButtonColours();

// a and b mixed: weight 0 is a, 256 is b.
gpi::Colour Mix(gpi::Colour a, gpi::Colour b, int weight);
// How light a colour looks, 0..255.
int Lightness(gpi::Colour c);

// Reads the desktop's look (at start, and when the host says it changed)
// and applies a new scale or new defaults to every window.
void ReadDesktopLook();
void DesktopLookChanged();
// Follows the desktop portal's colour scheme from start (waiting a moment
// for its first answer, so that the first paint has it) until the end.
void StartFollowingPortal();
void StopFollowingPortal();
// Applies what the portal said since the last look, on the window's thread.
void TakePortalLook();
// The scale the next top-level window gets.
double DesktopScale();

// Tells the window and all below it that their metrics changed: each gets
// WM_SIZE with its own size (so that layouts run again) and is repainted.
void RelayoutTree(HWND hwnd);

}  // namespace pm
