// The window manager's own view of windows, for the files of pm/ and the
// standard controls.  Everything here runs on the thread that owns the
// window, except where a comment says otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/win.h"
#include "platform/gpi/gpi.h"
#include "platform/pm/core/backing.h"

// The host stays behind this header: the controls see its window ids
// (backing.h) and reach it through the functions below, never through host.h.

namespace pm {

struct Queue;

struct WindowClass {
    std::string name;    // as registered
    PFNWP proc;          // the class's window procedure
    ULONG style;         // class style bits
    ULONG cbWindowData;  // bytes of window words asked for
};

// An item the program added to a text control's context menu.
struct ProgramMenuItem {
    USHORT id = 0;           // what WM_COMMAND carries to the owner
    std::string text;        // its label
    USHORT attrs = 0;        // MIA_ flags
    bool checkable = false;  // its check mark has been set or cleared: a check item
};

struct Window {
    HWND hwnd = 0;                                  // its own handle
    const WindowClass* cls = nullptr;               // its class
    PFNWP proc = nullptr;                           // current procedure (a subclass replaces it)
    HWND parent = 0;                                // coordinates and clipping are the parent's
    HWND owner = 0;                                 // gets notifications; presentation parameters are inherited from it
    std::vector<HWND> children;                     // bottom to top
    ULONG id = 0;                                   // window id
    ULONG style = 0;                                // WS_ and class style bits
    LONG x = 0, y = 0, cx = 0, cy = 0;              // in the parent's coordinates
    std::string text;                               // window text, for classes that keep none of their own
    std::vector<ULONG_PTR> words;                   // window words, QWL_USER first
    std::map<ULONG, std::vector<BYTE>> presParams;  // attribute id -> value
    Region invalid;                          // what waits to be painted (window coordinates); one WM_PAINT a rectangle
    void* control = nullptr;                 // a standard control's own state
    std::vector<ProgramMenuItem> menuItems;  // the program's items of its context menu, in order
    Queue* queue = nullptr;                  // the queue of the thread that made it
    bool destroying = false;                 // WM_DESTROY sent, handle about to go
    double scale = 1.0;                      // what it is drawn at: its top-level window's (see look.h)
    struct {
        LONG x = 0, y = 0, cx = 0, cy = 0;
    } templatePlace;  // where a dialog template put it, at scale 1; cx 0: it was not placed by one

    // Top-level windows (children of the desktop) only.
    host::WindowId hostWindow = 0;  // the host's window, 0 for none
    Backing backing;                // what it and its children look like, and what of it the host shows
    HWND focusChild = 0;            // the descendant that has the focus while active
    bool minimized = false;         // the host shows it minimised
    bool maximized = false;         // the host shows it maximised
    LONG restoreX = 0, restoreY = 0, restoreCx = 0, restoreCy = 0;  // place while neither
    HPOINTER icon = 0;                                              // its icon
    bool modal = false;                                             // WinProcessDlg runs it
    bool dismissed = false;                                         // WinDismissDlg ended its modal loop
    ULONG dialogResult = DID_ERROR;                                 // what WinDismissDlg gave
    HWND popupOf = 0;      // a pop-up's frame: x and y are then in the frame's coordinates
    HWND pointerOver = 0;  // (frames) the window the last move went to: told WM_POINTERLEFT when it changes
};

// nullptr for a handle that names no window.  Owner thread only.
Window* Find(HWND hwnd);
// The top-level window a window belongs to (itself when top-level).
Window* TopLevel(Window* w);
// The window's bottom-left corner in its top-level window's surface.
POINTL OriginInTopLevel(const Window* w);
// The frame a window belongs to: its top-level window, or the frame a
// pop-up stands over.
Window* FrameOfWindow(Window* w);
// The window's bottom-left corner in its frame's coordinates (pop-ups too).
POINTL OriginInFrame(const Window* w);
// A pop-up over frame (a menu): a top-level window of cls at (x, y) of the
// frame's coordinates, in a host pop-up of its own; shown.  0 when the
// host has none: the caller then makes a child of the frame.
HWND CreatePopupWindow(HWND frame, PCSZ cls, LONG x, LONG y, LONG cx, LONG cy, PVOID ctlData);
// Where pop-ups of frame may stand, in its coordinates (the work area).
RECTL PopupArea(HWND frame);
// The part of the window that can be seen: its rectangle clipped by every
// ancestor, in its own coordinates; empty when it or an ancestor is hidden.
RECTL VisibleRect(const Window* w);
bool IsEmpty(const RECTL& r);
RECTL Intersect(const RECTL& a, const RECTL& b);
RECTL Union(const RECTL& a, const RECTL& b);

// Moves what rect (window coordinates) shows by (dx, dy) and invalidates
// what comes into view, so a scroll repaints only the new rows and the host
// moves the old ones itself.  Where the window is covered, or the move is a
// whole rect or more, all of rect is invalidated instead.
void ScrollWindowPixels(HWND hwnd, const RECTL& rect, LONG dx, LONG dy);
// Makes a released framebuffer again and invalidates all of the window.
void RestoreSurface(Window* top);
// A released window about to paint: a patch for a few pixels (see
// kPatchMaxPixels), else its framebuffer again.
void PrepareToPaint(Window* top);

// The window's font: its own or its owners' PP_FONTNAMESIZE, else the
// platform's default.  Never null.
const gpi::Font* WindowFont(HWND hwnd);
// A colour presentation parameter of the window or its owners, else def.
gpi::Colour WindowColour(HWND hwnd, ULONG ppId, gpi::Colour def);

// Sends WM_CONTROL (id, code) with data to the window's owner.
MRESULT NotifyOwner(HWND hwnd, USHORT code, MPARAM data);

// The clipboard (primary false) and the X primary selection (primary true).
// A paste comes in whole or not at all; fault says why nothing came where
// another program offered text.
enum class PasteFault {
    None,      // the text is all there was (perhaps nothing)
    TooLarge,  // more than the host brings in (64 MiB)
    CutShort,  // the owner stopped sending before the end
};
void SetClipboardText(const std::string& text, bool primary);
std::string ClipboardText(bool primary);
std::string ClipboardText(bool primary, PasteFault* fault);

// Milliseconds since start-up, monotonic.
ULONG Now();

// The host driver in use (opened by WinInitialize); core only, as only
// core includes host.h.
host::Driver& Host();
// Turns the host's text input (its input method) on or off for a host window.
void SetHostTextInput(host::WindowId window, bool on);

void RegisterFrameClass();

// Assistive technology (accessibility.cpp): started by WinInitialize when
// the desktop asks for it; the window system tells it what happens.
void StartAccessibility();
void AccessCreated(Window* w);
void AccessDestroyed(HWND hwnd);
void AccessNamed(Window* w);
void AccessStatesChanged(HWND hwnd);
void AccessActivated(Window* top, bool active);
void AccessFocusAfterActivation(Window* top);
// A child window shown or hidden: a hidden one and what is in it leave the
// bus, and come back when it shows again.
void AccessShown(Window* w, bool show);
// A frame runs as a modal dialog (WinProcessDlg), or no longer does.
void AccessModal(Window* w);

// What the bridge asks a text control, answered in its procedure:
// WM_ACCESSCHARBOX: mp1 a byte offset of its text, mp2 a RECTL* that gets
// the character's cell in window coordinates; TRUE when answered.
// WM_ACCESSOFFSETAT: mp1 a POINTL* in window coordinates; returns the byte
// offset shown there, -1 for none.
constexpr ULONG WM_SHOWFROMNOTICE = 0x0F20;  // posted to a frame: the user asked for it from a notification
constexpr ULONG WM_POINTERLEFT = 0x0F21;     // queued to a window the pointer was over and is over no more (hover ends)
constexpr ULONG WM_ACCESSCHARBOX = 0x0F01;
constexpr ULONG WM_ACCESSOFFSETAT = 0x0F02;
// WM_ACCESSREPORT: report the whole text and caret anew (assistive
// technology came after the control did).
constexpr ULONG WM_ACCESSREPORT = 0x0F03;
// To a window with items of its own (a menu): WM_ACCESSITEMBOX, mp1 an
// item's index, mp2 a RECTL* that gets its rectangle in window coordinates,
// TRUE when there is such an item; WM_ACCESSPRESS (posted), mp1 an item's
// index: do what a click on it does.
constexpr ULONG WM_ACCESSITEMBOX = 0x0F04;
constexpr ULONG WM_ACCESSPRESS = 0x0F05;
// Items are no windows: assistive technology knows each by an id of its
// own, apart from every window handle, made from its window and index.
std::uintptr_t AccessItemId(HWND hwnd, ULONG index);
// The window and index an item's id was made from; false for a window's id.
bool AccessItemOf(std::uintptr_t id, HWND* hwnd, ULONG* index);
// Called when assistive technology starts after the windows did, once they
// are reported: for a control whose items are no windows (the open menu).
void AddAccessAnnouncer(void (*announce)());

// Queued to a frame and taken by its focus window, in order with the keys:
// the input method's text being composed (not typed yet) is now Preedit()
// (empty: none).  A control that takes text shows it at its cursor.
constexpr ULONG WM_PREEDIT = 0x0F22;
struct PreeditText {
    std::string text;       // UTF-8
    std::size_t caret = 0;  // byte offset of the input method's caret in it
};
const PreeditText& Preedit();

// Context menu shared by the text controls: the platform's way to change
// fonts and colours and to reach the clipboard.  Opens at (x, y) in the
// window's coordinates; each choice reaches the window as WM_COMMAND with
// one of the CMD_ ids below (the control handles the clipboard ones itself;
// font and colour choices are applied by the menu through WinSetPresParam).
enum : USHORT {
    CMD_COPY = 0x7F01,
    CMD_CUT,
    CMD_PASTE,
    CMD_SELECTALL,
};

}  // namespace pm
