// Window services: anchor blocks, queues, windows and classes, messages,
// dialogs, presentation parameters, and the standard controls' messages.
#pragma once

#include "platform/api/types.h"

// ---------------------------------------------------------------------------
// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001  // mp1 control data, mp2 PCREATESTRUCT
#define WM_DESTROY 0x0002
#define WM_SHOW 0x0003  // mp1 TRUE when shown
#define WM_MOVE 0x0004
#define WM_SIZE 0x0005            // mp1 old (cx, cy), mp2 new (cx, cy)
#define WM_CALCVALIDRECTS 0x0006  // returns CVR_ flags
#define WM_PAINT 0x0007
#define WM_ERASEBACKGROUND 0x0008  // mp1 HPS, mp2 PRECTL; TRUE: erase it
#define WM_CLOSE 0x0009
#define WM_QUIT 0x000A
#define WM_TIMER 0x000B     // mp1 timer id
#define WM_SETFOCUS 0x000C  // mp1 other window, mp2 TRUE gaining
#define WM_ACTIVATE 0x000D  // mp1 TRUE active
#define WM_CHAR 0x000E      // mp1 flags|repeat|scan, mp2 char|vkey
#define WM_CONTROL 0x000F   // mp1 (id, notification), mp2 data
#define WM_COMMAND 0x0010   // mp1 command id, mp2 (CMDSRC_ source, TRUE from the pointer)
#define WM_INITDLG 0x0011   // mp1 focus window, mp2 create params
#define WM_SETICON 0x0012   // mp1 HPOINTER
#define WM_QUERYICON 0x0013
#define WM_SETWINDOWPARAMS 0x0014    // mp1 PWNDPARAMS
#define WM_QUERYWINDOWPARAMS 0x0015  // mp1 PWNDPARAMS
#define WM_PRESPARAMCHANGED 0x0016   // mp1 attribute id
#define WM_MOUSEMOVE 0x0020          // mp1 (x, y), mp2 (hit, KC_ flags)
#define WM_BUTTON1DOWN 0x0021
#define WM_BUTTON1UP 0x0022
#define WM_BUTTON1DBLCLK 0x0023
#define WM_BUTTON2DOWN 0x0024
#define WM_BUTTON2UP 0x0025
#define WM_BUTTON2DBLCLK 0x0026
#define WM_BUTTON3DOWN 0x0027
#define WM_BUTTON3UP 0x0028
#define WM_BUTTON3DBLCLK 0x0029
#define WM_BUTTON1TRIPLECLK 0x002A
#define WM_MOUSEWHEEL 0x002B   // mp1 (x, y), mp2 (delta in notches, KC_ flags); + up
#define WM_CONTEXTMENU 0x002C  // mp1 (x, y)
#define WM_VSCROLL 0x0030      // mp2 (position, SB_ command)
#define WM_HSCROLL 0x0031
#define WM_MINMAXFRAME 0x0032
#define WM_USER 0x1000

// Standard window ids and special handles.
#define FID_CLIENT 0x8008
#define HWND_DESKTOP (static_cast<HWND>(1))
#define HWND_OBJECT (static_cast<HWND>(2))
#define HWND_TOP (static_cast<HWND>(3))
#define HWND_BOTTOM (static_cast<HWND>(4))

// Window styles.  The high word is common to all classes, the low word the
// class's own.
#define WS_VISIBLE 0x80000000u
#define WS_DISABLED 0x40000000u
#define WS_CLIPCHILDREN 0x20000000u
#define WS_CLIPSIBLINGS 0x10000000u
#define WS_GROUP 0x00010000u
#define WS_TABSTOP 0x00020000u

// Frame creation flags (frame control data).
#define FCF_TITLEBAR 0x00000001u
#define FCF_SYSMENU 0x00000002u
#define FCF_MENU 0x00000004u
#define FCF_SIZEBORDER 0x00000008u
#define FCF_MINBUTTON 0x00000010u
#define FCF_MAXBUTTON 0x00000020u
#define FCF_NOBYTEALIGN 0x00001000u
#define FCF_ICON 0x00004000u

// Multi-line edit styles.
#define MLS_WORDWRAP 0x00000001u
#define MLS_BORDER 0x00000002u
#define MLS_VSCROLL 0x00000004u
#define MLS_HSCROLL 0x00000008u
#define MLS_READONLY 0x00000010u
#define MLS_IGNORETAB 0x00000020u
#define MLS_LIMITVSCROLL 0x00000080u

// Entry field styles.
#define ES_LEFT 0x00000000u
#define ES_AUTOSCROLL 0x00000004u
#define ES_MARGIN 0x00000008u
#define ES_READONLY 0x00000010u
#define ES_UNREADABLE 0x00000020u

// Button styles.  Only push buttons are made.
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFAULT 0x00000400u         // Enter in the dialog clicks it; drawn with a heavier border
#define BS_NOPOINTERFOCUS 0x00000800u  // a click leaves the focus where it was

// Static control styles.  The DT_ flags below align its text.
#define SS_TEXT 0x00000001u

// Text alignment (static text's style, low word).
#define DT_LEFT 0x00000000u
#define DT_TOP 0x00000000u
#define DT_CENTER 0x00000100u
#define DT_RIGHT 0x00000200u
#define DT_VCENTER 0x00000400u
#define DT_BOTTOM 0x00000800u
#define DT_WORDBREAK 0x00004000u  // long lines are broken between words

// WinSetWindowPos flags.
#define SWP_SIZE 0x0001u
#define SWP_MOVE 0x0002u
#define SWP_ZORDER 0x0004u
#define SWP_SHOW 0x0008u
#define SWP_HIDE 0x0010u
#define SWP_NOREDRAW 0x0020u
#define SWP_NOADJUST 0x0040u
#define SWP_ACTIVATE 0x0080u
#define SWP_DEACTIVATE 0x0100u
#define SWP_MINIMIZE 0x0400u
#define SWP_MAXIMIZE 0x0800u
#define SWP_RESTORE 0x1000u

// WM_CALCVALIDRECTS results.
#define CVR_ALIGNLEFT 0x0001u
#define CVR_ALIGNBOTTOM 0x0002u
#define CVR_ALIGNRIGHT 0x0004u
#define CVR_ALIGNTOP 0x0008u
#define CVR_REDRAW 0x0010u

// WinQueryWindow relations.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

// Window words: the first user word, and the reserved ones below 0.
#define QWL_USER 0
#define QWL_STYLE (-1)
#define QWS_ID (-2)

// WM_CHAR.  mp1: flags (low word), repeat count (third byte), scan code
// (high byte).  mp2 of a key: character code (low word, e.g. 0x0D for both
// Enter keys, the unshifted ASCII letter for a letter key) and virtual key
// (high word).  Text typed arrives in messages of its own with KC_CHAR and
// without KC_VIRTUALKEY: mp2 is then the whole Unicode code point.  Key
// releases carry KC_KEYUP; auto-repeat gives presses only, with
// KC_PREVDOWN.
// WM_CHAR flags (low word of mp1).
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_COMPOSITE 0x0100

// Virtual keys (high word of mp2).
#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E  // the keypad's Enter
#define VK_F1 0x20
#define VK_F10 0x29
#define VK_MENU VK_F10

// Scroll bar commands (high word of WM_VSCROLL's mp2).  SB_TOP and
// SB_BOTTOM are ours: to the start and to the end of what is shown.
#define SB_LINEUP 1
#define SB_LINEDOWN 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_TOP 0x0100
#define SB_BOTTOM 0x0101

// Where a WM_COMMAND came from (low word of mp2).
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2

// Dialog results and the command ids of a dialog's OK and Cancel.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// Mouse hit-test and button state flags carried with mouse messages.
#define HT_NORMAL 0

// Presentation parameter attributes.
#define PP_FOREGROUNDCOLOR 1u
#define PP_BACKGROUNDCOLOR 2u
#define PP_FONTNAMESIZE 3u
#define PP_HILITEFOREGROUNDCOLOR 4u
#define PP_HILITEBACKGROUNDCOLOR 5u
// Ours, for assistive technology (text with its zero, never inherited):
// what a control is called where its own text or a label before it does
// not say (a field with no label, a button that shows a sign), and what
// more it says of the control (a count of what was found).
#define PP_ACCESSNAME 0x0100u
#define PP_ACCESSDESCRIPTION 0x0101u

// WinQueryPresParam options: without QPF_NOINHERIT the owners are searched.
#define QPF_NOINHERIT 0x0001u

// WNDPARAMS status flags.
#define WPM_TEXT 0x0001u
#define WPM_CCHTEXT 0x0002u

// Resource types.
#define RT_POINTER 1u
#define RT_DIALOG 2u

// Window class names of the standard controls.
#define WC_FRAME (static_cast<PCSZ>("#FRAME"))
#define WC_ENTRYFIELD (static_cast<PCSZ>("#ENTRYFIELD"))
#define WC_MLE (static_cast<PCSZ>("#MLE"))
#define WC_BUTTON (static_cast<PCSZ>("#BUTTON"))
#define WC_STATIC (static_cast<PCSZ>("#STATIC"))

// Button messages.  A push button clicked (mouse, Space, Enter while it has
// the focus, or BM_CLICK) posts WM_COMMAND to its owner: mp1 its id, mp2
// (CMDSRC_PUSHBUTTON, TRUE when the pointer clicked it).
#define BM_CLICK 0x0120        // click it as the keyboard does
#define BM_QUERYHILITE 0x0122  // TRUE while drawn pressed
#define BM_SETHILITE 0x0123    // mp1 TRUE: drawn pressed; returns the previous state
#define BM_SETDEFAULT 0x0126   // mp1 TRUE: it becomes (FALSE: stops being) BS_DEFAULT

// Multi-line edit messages.  IPT is a character position, a byte offset.
typedef LONG IPT;
#define MLM_SETTEXTLIMIT 0x01B0  // mp1 limit; returns error flag
#define MLM_QUERYTEXTLIMIT 0x01B1
#define MLM_SETSEL 0x01B2        // mp1 anchor, mp2 cursor
#define MLM_QUERYSEL 0x01B3      // mp1 MLFQS_ kind
#define MLM_INSERT 0x01B4        // mp1 PCSZ text; returns bytes inserted
#define MLM_DELETE 0x01B5        // mp1 start, mp2 count; returns count
#define MLM_LINEFROMCHAR 0x01B6  // mp1 position; returns line
#define MLM_CHARFROMLINE 0x01B7  // mp1 line; returns position
#define MLM_QUERYTEXTLENGTH 0x01B8
#define MLM_QUERYLINECOUNT 0x01B9
#define MLM_SETREADONLY 0x01BA
#define MLM_QUERYREADONLY 0x01BB
#define MLM_COPY 0x01BC
#define MLM_SELECTALL 0x01BD       // ours: select the whole text
#define MLM_QUERYFIRSTCHAR 0x01BE  // position of the first character shown
#define MLM_SETFIRSTCHAR 0x01BF
#define MLM_EXPORTTEXT 0x01C0       // ours: mp1 buffer, mp2 PULONG size in/out; the bytes from 0
#define MLM_SETWRAP 0x01C1          // mp1 TRUE: long lines wrap at the view's width; returns the previous state
#define MLM_QUERYWRAP 0x01C2        // TRUE while long lines wrap
#define MLM_SETTERMINALMODE 0x01C8  // ours: mp1 TRUE: inserted text is a command's output, as a terminal shows it
// Ours: finding text.  mp1 the text (null or empty: stop finding); found
// literally, case-insensitively unless it holds a capital, at character
// boundaries.  Every match is highlighted; the current one (the first at or
// after the top of the view) differently, and scrolled into view.  Returns
// the number of matches.
#define MLM_SETFINDTEXT 0x01C9
// Ours: mp1 TRUE the next match becomes the current one, FALSE the one
// before (round the end); scrolled into view.  Returns its number, from 1.
#define MLM_FINDNEXT 0x01CA
// Ours: returns the number of matches; mp1 PULONG, when not null, gets the
// current one's number from 1 (0 none).
#define MLM_QUERYFINDMATCHES 0x01CB

#define MLFQS_MINSEL 0
#define MLFQS_MAXSEL 1
#define MLFQS_ANCHORSEL 2
#define MLFQS_CURSORSEL 3

// Multi-line edit notifications (high word of WM_CONTROL's mp1).
#define MLN_OVERFLOW 0x0001
#define MLN_CHANGE 0x0002
#define MLN_SETFOCUS 0x0003
#define MLN_KILLFOCUS 0x0004
#define MLN_BELL 0x0100         // ours: inserted output rang the bell (terminal mode)
#define MLN_FINDCHANGED 0x0101  // ours: edits changed the matches or which is current (MLM_QUERYFINDMATCHES)

// Overflow error indications.
#define MLFEFR_TEXTLIMIT 0x0001u

// The record a MLN_OVERFLOW notification carries in mp2.
struct MLEOVERFLOW {
    ULONG afErrInd;    // MLFEFR_ flags: what would overflow
    LONG nBytesOver;   // bytes by which the text limit would be passed
    LONG pixHorzOver;  // pixels past the right edge (0 here)
    LONG pixVertOver;  // pixels past the bottom edge (0 here)
};
typedef MLEOVERFLOW* PMLEOVERFLOW;

// Entry field messages.
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141      // returns (min, max)
#define EM_SETSEL 0x0142        // mp1 (min, max)
#define EM_SETTEXTLIMIT 0x0143  // mp1 limit in bytes
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147  // mp1 TRUE: the X primary selection, at the cursor
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR 0x0149
#define EM_QUERYREADONLY 0x014A
#define EM_SETREADONLY 0x014B
#define EM_SETINSERTMODE 0x014C
// mp1 TRUE: a paste types each line break as an Enter press and release the
// field sends itself, so whoever takes Enter gets the pasted lines one by
// one and the part after the last break stays in the field.  FALSE (the
// default): line breaks become blanks.  Returns the previous setting.
#define EM_SETPASTELINES 0x014D
// mp1 TRUE: the field also takes the line editing keys of shells: Ctrl+E
// end, Ctrl+B/Ctrl+F and Alt+B/Alt+F back and forward by character and by
// word, Ctrl+W and Alt+Backspace the word before the cursor, Alt+D the word
// after it, Ctrl+U to the start and Ctrl+K to the end, each into the field's
// kill buffer, which Ctrl+Y inserts, and Ctrl+T to transpose.  Ctrl+A still
// selects all.  With a selection, a kill takes the selection.  A field with
// ES_UNREADABLE deletes but keeps nothing.  Returns the previous setting.
#define EM_SETSHELLKEYS 0x014E

// Entry field notifications.
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_MEMERROR 0x0010  // a paste was refused whole: more than a paste brings in (64 MiB); the field beeped
#define EN_OVERFLOW 0x0020
#define EN_PASTECUT 0x0100  // ours: a paste brought nothing, its owner stopped before the end; the field beeped

// ---------------------------------------------------------------------------
// Records

// A window's position, size and state, as WinQueryWindowPos returns it.
struct SWP {
    ULONG fl;               // SWP_ state flags (SWP_MINIMIZE, SWP_MAXIMIZE)
    LONG cy;                // height
    LONG cx;                // width
    LONG y;                 // bottom edge, in the parent's coordinates
    LONG x;                 // left edge
    HWND hwndInsertBehind;  // the window below which it stands
    HWND hwnd;              // the window itself
    ULONG ulReserved1;
    ULONG ulReserved2;
};
typedef SWP* PSWP;
static_assert(sizeof(SWP) == 36);

struct WNDPARAMS {
    ULONG fsStatus;  // WPM_ flags: what is set or asked for
    ULONG cchText;   // text length (set), buffer size (query)
    PSZ pszText;     // the text
};
typedef WNDPARAMS* PWNDPARAMS;

struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
typedef CREATESTRUCT* PCREATESTRUCT;

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;  // milliseconds since start-up
    POINTL ptl;  // pointer position when it was queued
    ULONG reserved;
};
typedef QMSG* PQMSG;

// ---------------------------------------------------------------------------
// Functions

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
// Why the last WinInitialize failed (for example, no display), in one line.
PCSZ WinGetErrorText(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG remove);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Safe from any thread.  FALSE when the window is gone or its queue is full.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);

#define PM_REMOVE 1u
#define PM_NOREMOVE 0u

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG style, ULONG cbWindowData);
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, HWND owner,
                     HWND insertBehind, ULONG id, PVOID ctlData, PVOID presParams);
BOOL WinDestroyWindow(HWND hwnd);
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE hmod, ULONG idDlg, PVOID createParams);
// Runs a dialog modally: shows and activates it, dispatches messages until
// WinDismissDlg, hides it and returns the result given there (DID_ERROR
// when the loop ends by WM_QUIT).  In the loop, WinDefDlgProc dismisses
// the dialog with a WM_COMMAND's id, and the window manager's close button
// and Escape are WM_COMMAND DID_CANCEL.
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG result);

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);

HWND WinWindowFromID(HWND parent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG relation);
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR buffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// Window words.  On this platform every word is wide enough for a pointer.
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG_PTR value);
ULONG_PTR WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);

BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
// The frame that has the keyboard from the host, 0 when none of ours has.
HWND WinQueryActiveWindow(HWND desktop);
// Milliseconds since the window system started, on the platform's clock.
ULONG WinGetCurrentTime(HAB hab);
// This platform's own: tells the user through the desktop's notifications
// (title and text, and an action "Show" that restores and activates
// hwndFrame).  Never waits; FALSE when the desktop has no session bus.
BOOL WinNotifyUser(HWND hwndFrame, PCSZ pszTitle, PCSZ pszText);
// System values.  hwnd is HWND_DESKTOP for what a new window gets, or a
// window, for the values of its top-level window (each has its own scale).
// 0 for an index the system does not know.
LONG WinQuerySysValue(HWND hwnd, LONG iSysValue);
#define SV_CXBORDER 1  // a border line's width in pixels: whole pixels of the scale (1 at 1 and 1.5, 2 at 2)
#define SV_CYBORDER 2  // a border line's height, the same
// This platform's own: the scale everything but text is drawn at, in
// hundredths (100 at 1, 150 at 1.5).  Pixel sizes chosen for scale 1 are
// multiplied by it; text follows the dpi instead.
#define SV_WINDOWSCALE 0x0100
BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL includeChildren);
BOOL WinUpdateWindow(HWND hwnd);
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

// Timer ids up to TID_USERMAX are the program's; the standard controls use
// those above, so a subclass's timers never meet theirs.
#define TID_USERMAX 0x7FFFu
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG timeoutMs);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Presentation parameters: cb bytes of value for one attribute.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, PVOID value);
// Copies at most cbMax bytes into value and returns the size found, 0 when
// none.  With options 0 the owners are searched too.  attrFound receives the
// id found when not null.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG attrFound, ULONG cbMax, PVOID value, ULONG options);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

HPOINTER WinLoadPointer(HWND desktop, HMODULE hmod, ULONG id);
BOOL WinDestroyPointer(HPOINTER hptr);

BOOL WinAlarm(HWND desktop, ULONG style);
// Asks for the user's attention to a frame window (its task bar entry) or
// stops asking; asking stops by itself once the frame is active.
BOOL WinFlashWindow(HWND hwndFrame, BOOL fFlash);
#define WA_WARNING 0
#define WA_ERROR 2

// The desktop's own id of a frame window (on X11 its window id), by which
// another program can name it; 0 when the host has none.
ULONG WinQueryDesktopWindowId(HWND hwndFrame);
// Shows a frame as a dialog of another program's window, named by its
// desktop id: the window manager keeps it above that window.
BOOL WinSetDesktopOwner(HWND hwndFrame, ULONG idDesktopWindow);
// The same by text, where the desktop names windows to other programs by a
// handle (on Wayland): the frame's handle into pszHandle, cbHandle bytes at
// most with its terminating zero; FALSE when the host gives none (or it does
// not fit).  And a frame shown as a dialog of the window a handle names.
BOOL WinQueryDesktopWindowHandle(HWND hwndFrame, PSZ pszHandle, ULONG cbHandle);
BOOL WinSetDesktopOwnerHandle(HWND hwndFrame, PCSZ pszHandle);

// Items of the program's own at the end of a text control's (multi-line edit
// or entry field) context menu, after one separator before the first of them.
// Choosing one posts WM_COMMAND to the control's owner: mp1 the item's id,
// mp2 (CMDSRC_MENU, FALSE).  FALSE for a window that is no text control, an
// id the control already has, or (for the attributes) an id it has not.
BOOL WinAddContextMenuItem(HWND hwndControl, USHORT idItem, PCSZ pszText);
// Sets the attributes in fsMask to those of fsAttr, leaving the others.
BOOL WinSetContextMenuItemAttr(HWND hwndControl, USHORT idItem, USHORT fsMask, USHORT fsAttr);
#define MIA_CHECKED 0x0001   // shown with a check mark
#define MIA_DISABLED 0x0002  // shown grey; cannot be chosen
