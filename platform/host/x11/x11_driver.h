// The X11 host: each top-level window is a real desktop window, talked to
// through Xlib directly.  The whole driver lives on the thread that opened it;
// only WakeUp and the termination signal come from elsewhere, through an
// eventfd polled beside the X connection.
#pragma once

// host.h before Xlib: Xlib's macros (None among them) would break its names.
#include "platform/host/host.h"
#include "platform/host/wake_channel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::x11 {

// The shared-memory image presenting stages rows in (see x11_shared_image.cpp).
struct SharedImage {
    struct Put {
        std::size_t from, to;   // the bytes it reads
        unsigned long request;  // its request number
    };
    XShmSegmentInfo segment{};  // the segment, as we and the server know it
    XImage* image = nullptr;    // the segment as an image the window's width; nullptr while there is none
    std::size_t usedBytes = 0;  // where the next put's rows go
    std::deque<Put> unread;     // puts the server may not have carried out yet, oldest first
};

// One host window.
struct X11Window {
    Window xid = 0;                             // the X window
    XIC inputContext = nullptr;                 // its input method context, once the input method is open
    int toldX = 0, toldY = 0;                   // bottom-left the program last set or heard of, platform coordinates
    int toldCx = 0, toldCy = 0;                 // size likewise: events that repeat it are dropped
    bool mapped = false;                        // the server shows it (MapNotify seen, no UnmapNotify since)
    bool focusOnMap = false;                    // give it the keyboard focus once it is mapped
    bool minimized = false, maximized = false;  // the window manager's state, as last read
    bool textInput = false;                     // the program wants typed text from it
    bool focused = false;                       // it has the keyboard focus
    bool urgent = false;                        // its WM_HINTS ask for the user's attention
    bool destroyed = false;                     // another client destroyed the X window; ours waits for DestroyWindow
    bool unobscured = false;  // the server said nothing covers it: a copy within it needs no exposures
    WindowId popupOf = 0;     // a pop-up's parent, whose coordinates its place is in; 0 for a window
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;  // the window manager's decorations
    bool keepsPlace = false;  // the program's place is being reached: new decorations or a stray place move it back
    int placeTries = 0;       // moves made since, to reach it (see kPlaceTries)
};

constexpr int kPlaceTries = 4;  // moves toward the program's place before the window manager's word is taken

// What the press of a key reported, so its release can say the same.
struct PressedKey {
    unsigned vk = 0;         // its virtual key
    unsigned character = 0;  // its character code
    bool down = false;       // pressed and not released yet: another press is an auto-repeat
};

// The last press of a mouse button, for counting double and triple clicks.
struct LastClick {
    int button = 0;    // 1 left, 2 right, 3 middle; 0 none yet
    Time time = 0;     // server time of that press
    int x = 0, y = 0;  // where, in window coordinates
    int clicks = 0;    // its click count
};

// Text this program offers to others through a selection.
struct OfferedSelection {
    bool owned = false;                       // we own the selection now
    std::shared_ptr<const std::string> text;  // what we hand out, UTF-8; null before the first copy
};

// A text of ours another program takes piece by piece (x11_selection.cpp).
struct ServedText {
    Window requestor = 0;                             // the other program's window
    Atom property = 0;                                // where it takes each piece from
    Atom type = 0;                                    // the pieces' type: the target it asked for
    std::shared_ptr<const std::string> bytes;         // the whole text, as it was when asked for
    std::size_t sent = 0;                             // bytes put in pieces so far
    std::chrono::steady_clock::time_point lastHeard;  // when it last took a piece
};

// A paste we gave up on, whose owner may still be sending: each piece is
// deleted unread until the owner ends it (x11_selection.cpp).
struct DrainedPaste {
    Window requestor = 0;                             // our window the paste came to, destroyed at the end
    std::chrono::steady_clock::time_point lastHeard;  // when the owner last sent
};

class X11Driver final : public Driver {
public:
    bool Open() override;
    std::string Error() const override { return error; }
    void Close() override;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int Dpi() const override;

    WindowId CreateWindow(const Geometry& where, const std::string& title) override;
    void DestroyWindow(WindowId w) override;
    void SetTitle(WindowId w, const std::string& title) override;
    void SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) override;
    void SetGeometry(WindowId w, const Geometry& where) override;
    Geometry QueryGeometry(WindowId w) override;
    void Show(WindowId w, bool show, bool activate) override;
    void SetMinimized(WindowId w) override;
    void SetMaximized(WindowId w) override;
    WindowId CreatePopup(WindowId parent, const Geometry& where) override;
    RECTL PopupArea(WindowId parent) override;
    void Present(WindowId w, const Frame& frame) override;
    bool CopyArea(WindowId w, const gpi::Surface& surface, const RECTL& rect, int dx, int dy) override;
    void SetTextInput(WindowId w, bool on) override;

    bool Wait(Event& event, int timeoutMs) override;
    bool Poll(Event& event) override;
    void WakeUp() override { wake.Notify(); }

    void SetClipboardText(const std::string& text, bool primary) override;
    Paste ReadClipboard(bool primary) override;
    void Beep() override;
    bool AccessibilityBusAdvertised() override;
    void DecorationsBeside(WindowId w, int* left, int* bottom) override;
    void SetUrgent(WindowId w, bool urgent) override;
    Look DesktopLook() override { return look; }
    std::uint32_t DesktopId(WindowId w) override;
    void SetTransientFor(WindowId w, std::uint32_t owner) override;

    // A termination signal came: a Terminate event follows.  Async-signal-safe.
    void Terminate() noexcept {
        terminateWanted.store(true);
        wake.Notify();
    }

private:
    // The atoms the driver speaks, fetched in one round trip at Open.
    enum AtomIndex {
        WM_PROTOCOLS_,
        WM_DELETE_WINDOW_,
        WM_STATE_,
        WM_CHANGE_STATE_,
        NET_WM_PING,
        NET_WM_NAME,
        NET_WM_ICON_NAME,
        NET_WM_ICON,
        NET_WM_PID,
        NET_WM_STATE,
        NET_WM_STATE_MAXIMIZED_VERT,
        NET_WM_STATE_MAXIMIZED_HORZ,
        NET_WM_STATE_HIDDEN,
        NET_WM_WINDOW_TYPE,
        NET_WM_WINDOW_TYPE_NORMAL,
        NET_WM_WINDOW_TYPE_DIALOG,
        NET_WM_USER_TIME,
        NET_ACTIVE_WINDOW,
        NET_SUPPORTING_WM_CHECK,
        UTF8_STRING_,
        CLIPBOARD_,
        TARGETS_,
        TEXT_,
        INCR_,
        TEXT_PLAIN_UTF8,
        SELECTION_DATA,
        TIME_STAMP,
        NET_WM_WINDOW_TYPE_POPUP_MENU,
        NET_FRAME_EXTENTS,
        NET_REQUEST_FRAME_EXTENTS,
        NET_WORKAREA,
        XSETTINGS_SETTINGS,
        MANAGER_,
        kAtomCount
    };

    X11Window* Find(WindowId w);
    X11Window* FindByXid(Window xid);
    // Turns one X event into ours (more may go to pending); false when it means nothing here.
    void Translate(XEvent& raw);
    void TranslateKey(XKeyEvent& raw, X11Window& window);
    void TranslateButton(const XButtonEvent& raw, X11Window& window);
    void TranslateMotion(XEvent& raw, X11Window& window);
    void PushPointerLeft(const X11Window& window);
    void TranslateFocus(const XFocusChangeEvent& raw, X11Window& window);
    void TranslateConfigure(XEvent& raw, X11Window& window);
    void TranslateVisibility(const XVisibilityEvent& raw, X11Window& window);
    void PushExposed(const X11Window& window);  // the program presents all of it again
    void TranslateMap(X11Window& window);
    void TranslateDestroy(X11Window& window);
    void TranslateProperty(const XPropertyEvent& raw, X11Window& window);
    void AnswerClientMessage(const XClientMessageEvent& raw, X11Window& window);
    void AnswerSelectionRequest(const XSelectionRequestEvent& request);
    void Push(Event event) { pending.push_back(std::move(event)); }
    // The modifier keys held, from an X event's state, into event.
    static void Modifiers(unsigned state, Event& event);
    // Reads what the server has queued into pending, without blocking.
    void DrainX();

    // The window's bottom-left and size in platform coordinates, asked of the server.
    Geometry ServerGeometry(const X11Window& window);
    // Where the client area's top-left goes (X coordinates) for a place the
    // program gives: a window's decorations included, a pop-up's in its parent.
    XPoint ClientCorner(const X11Window& window, const Geometry& where);
    // Moves the client so that its frame stands at the place the program set.
    void MoveToPlace(X11Window& window);
    // Puts a new place into the hints of a window not mapped yet.
    void UpdatePlaceHint(const X11Window& window, XPoint at);
    // Reads _NET_FRAME_EXTENTS into window; true when they changed.
    bool ReadFrameExtents(X11Window& window);
    // The decorations changed: the window keeps its place, or says where it now is.
    void FrameExtentsChanged(X11Window& window);
    // The dpi of the resource database (Xft.dpi), 0 when it gives none.
    double ResourceDpi() const;
    // Follows the settings manager: its selection's owner and its property.
    void WatchXSettings();
    // Reads the settings into look; true when the look changed.
    bool ReadXSettings();
    // Events for the settings manager's windows and the root; true when taken.
    bool TranslateDesktopEvent(const XEvent& raw);
    // Reads the window manager's state properties into window.
    void ReadWindowState(X11Window& window);
    // Adds or removes the maximized state through the window manager.
    void RequestMaximized(X11Window& window, bool on);
    bool WindowManagerRunning();
    // The time of the user's last input here, else the server's time now:
    // what the window manager weighs a request for the focus by.
    Time UserTime(const X11Window& window);
    // Sends the window manager a request about window (an EWMH client message).
    void AskWindowManager(const X11Window& window, Atom request, long a, long b = 0, long c = 0, long d = 0);
    // Puts rect of the surface into the window, unflushed.
    void PutRect(X11Window& window, const gpi::Surface& surface, const RECTL& rect);
    // A patch's damage (x11_patch.cpp).
    void PutPatch(X11Window& window, const Frame& frame);
    // Puts window rows bottom..top-1 (from the bottom of a window cy high), width
    // pixels from left, each converted for the visual; rowAt(y) is row y's first pixel.
    void PutConvertedRows(X11Window& window, int left, int width, int bottom, int top, int cy,
                          const std::function<const std::uint32_t*(int)>& rowAt);
    // Decides at Open whether presenting goes through shared memory.
    void OpenSharedImages();
    // Puts the rows [bottom, top) and columns [left, right) through the
    // shared image; false when shared memory is not to be had.
    bool PutSharedRect(X11Window& window, const gpi::Surface& surface, int left, int right, int bottom, int top);
    bool MakeSharedImage(int width);
    void DropSharedImage();
    // Returns once the server is done reading the shared image; its rows are free again.
    void AwaitSharedImage();
    // Returns once the server is done reading those bytes of it.
    void AwaitSharedBytes(std::size_t from, std::size_t to);
    // Forgets the puts the server is known to have carried out.
    void ForgetCarriedOutPuts();
    // 0x00RRGGBB as a pixel of the visual (a true-colour one).
    unsigned long VisualPixel(std::uint32_t rgb) const;

    // x11_keymap.cpp: asks for the server's keyboard changes at Open; on
    // each, fetches the new mapping at once.  False for other events.
    void FollowKeyboardChanges();
    bool TranslateKeyboardChange(XEvent& raw);
    void FetchKeyboardMapping();

    // The input method is opened at the focus, not at start: reading the
    // locale's compose table costs some 15 ms.
    void OpenInputMethod();
    void MakeInputContext(X11Window& window);
    static void InputMethodDestroyed(XIM method, XPointer self, XPointer unused);
    void UpdateInputFocus(X11Window& window, bool focused);

    // A hidden window that owns our selections.
    Window SelectionWindow();
    // The most bytes one piece of a selection takes.
    std::size_t LargestPiece() const;
    // Serving a text of ours piece by piece: false when too many are under way.
    bool StartServing(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> bytes);
    // The requestor deleted a piece: the next goes.  False when the event is not about one of ours.
    bool ServeNextPiece(const XPropertyEvent& raw);
    void StopServing(std::size_t index);
    void ForgetQuietRequestors();
    bool ForgetRequestor(Window gone);  // its window was destroyed; false when it was not one
    // Waits (serving nothing else) for an event of type on window, a
    // second at most and never past giveUp; false when none came.
    bool AwaitSelectionEvent(Window window, int type, XEvent& event, std::chrono::steady_clock::time_point giveUp);
    // answered is false when the owner did not answer with the target.
    Paste ReadSelection(Atom selection, Atom target, bool& answered);
    Paste ReadPieces(Window requestor, std::chrono::steady_clock::time_point giveUp);
    void DrainInBackground(Window requestor);
    // An event about a paste drained in the background; false when it is not one.
    bool DrainPiece(const XEvent& raw);
    void ForgetQuietOwners();

    Display* display = nullptr;                    // the connection, between Open and Close
    std::string error;                             // why Open failed
    int screen = 0;                                // the default screen's number
    Window root = 0;                               // its root window
    Visual* visual = nullptr;                      // the visual windows are made with
    int depth = 0;                                 // and its depth
    Colormap colormap = 0;                         // and a colour map for it
    bool directPixels = false;                     // the visual takes 0x00RRGGBB pixels as they are
    GC gc = nullptr;                               // the one graphics context presenting uses
    GC quietCopyGc = nullptr;                      // the same without exposures, for copies in unobscured windows
    Cursor arrow = 0;                              // the pointer shown over our windows
    std::array<Atom, kAtomCount> atoms{};          // by AtomIndex
    std::map<WindowId, X11Window> windows;         // by X window id
    std::deque<Event> pending;                     // translated events not handed out yet
    std::array<PressedKey, 256> pressedKeys{};     // by X key code
    LastClick lastClick;                           // for click counting
    Time lastEventTime = CurrentTime;              // server time of the newest input event, for selections
    XIM inputMethod = nullptr;                     // the input method, once opened
    bool inputMethodTried = false;                 // opening it was tried (it may have failed)
    int xkbEventBase = -1;                         // the keyboard extension's event type, -1 without it
    Window selectionWindow = 0;                    // see SelectionWindow(), 0 until needed
    OfferedSelection clipboard, primarySelection;  // what we offer through CLIPBOARD and PRIMARY
    std::vector<ServedText> served;                // our texts other programs take piece by piece
    std::vector<DrainedPaste> drained;             // pastes given up, drained until their owners end them
    int wmRunning = -1;                            // a window manager was found: 1, none: 0, not asked yet: -1
    WakeChannel wake;                              // WakeUp and Terminate wake the wait through this
    std::atomic<bool> terminateWanted{false};      // a termination signal came, its event not handed out yet
    bool sharedPresenting = false;                 // presenting goes through shared memory (see OpenSharedImages)
    SharedImage shared;                            // see PutSharedRect
    std::vector<char> rowScratch;                  // one converted row when the visual is not 0x00RRGGBB
    Atom xsettingsSelection = 0;                   // the settings manager's selection on our screen
    Window xsettingsOwner = 0;                     // its owner, whose property holds the settings; 0 none
    Look look;                                     // the desktop's look, as last read

    unsigned long long quietAt = 0;  // when the connection last had nothing to read (the clock's µs; see Wait)
};

// The one X11 driver of the process (made on first use, never destroyed).
X11Driver& Instance();

// Errors of requests are ignored, but for one a caller asks about:
// WatchNextRequest before sending it, WatchedRequestFailed after (a round
// trip) says whether the server refused it.  The thread that talks to the
// server only.
void WatchNextRequest(Display* display);
bool WatchedRequestFailed(Display* display);

}  // namespace host::x11
