// The input line hidden for a secret: its characters drawn as bullets, no
// copy or cut, a lock in the field, until the next line is sent.  It hides
// when the command's output stops, without a line feed, at a password
// prompt (IsPasswordPrompt), and by hand: "Hide input" in its context menu
// or Ctrl+Shift+H.  The line sent from it is never kept: not in the
// history, not shown with the sent lines, and wiped from our buffers.
#include "window/console.h"

#define CCH_TAIL 256

static HWND hwndSecretInput = 0;   // the input line, whose context menu has "Hide input"
static BOOL fInputHidden = FALSE;  // the field is ES_UNREADABLE until the next line is sent

// The command's last line so far, as shown: escape sequences left out, a
// carriage return or a line feed starts it afresh, a backspace takes a byte.
static CHAR achTail[CCH_TAIL + 1];
static ULONG cchTail = 0;
enum { TAIL_TEXT, TAIL_ESCAPE, TAIL_CONTROL, TAIL_STRING };  // where in an escape sequence the output is
static int iTailState = TAIL_TEXT;

void WipeBytes(PVOID pv, ULONG cb) {
    // volatile: the compiler may not leave out stores to a buffer about to go.
    volatile CHAR* pch = static_cast<volatile CHAR*>(pv);
    while (cb--) *pch++ = 0;
}

BOOL InputHidden(void) { return fInputHidden; }

void HideInput(HWND hwndInput, BOOL fHide) {
    ULONG flStyle = ULONG(WinQueryWindowULong(hwndInput, QWL_STYLE));
    flStyle = fHide ? (flStyle | ES_UNREADABLE) : (flStyle & ~ES_UNREADABLE);
    WinSetWindowULong(hwndInput, QWL_STYLE, flStyle);
    WinInvalidateRect(hwndInput, nullptr, FALSE);
    fInputHidden = fHide;
    WinSetContextMenuItemAttr(hwndInput, IDM_HIDEINPUT, MIA_CHECKED, fHide ? MIA_CHECKED : 0);
}

void AddHideInputItem(HWND hwndClient) {
    hwndSecretInput = WinWindowFromID(hwndClient, ID_INPUT);
    fInputHidden = FALSE;
    cchTail = 0;
    iTailState = TAIL_TEXT;
    WinAddContextMenuItem(hwndSecretInput, IDM_HIDEINPUT, "Hide input");
}

MRESULT ToggleHideInput(void) {
    HideInput(hwndSecretInput, !fInputHidden);
    return MRFROMLONG(0);
}

static void AddToTail(CHAR ch) {
    if (cchTail == CCH_TAIL) {
        // A line this long keeps its end: that is where a prompt is.
        memmove(achTail, achTail + CCH_TAIL / 2, CCH_TAIL / 2);
        cchTail = CCH_TAIL / 2;
    }
    achTail[cchTail++] = ch;
}

static void FollowTail(CHAR ch) {
    switch (iTailState) {
    case TAIL_ESCAPE: iTailState = ch == '[' ? TAIL_CONTROL : ch == ']' ? TAIL_STRING : TAIL_TEXT; return;
    case TAIL_CONTROL:
        if (ch >= 0x40 && ch <= 0x7E) iTailState = TAIL_TEXT;
        return;
    case TAIL_STRING:
        if (ch == 0x07 || ch == '\\') iTailState = TAIL_TEXT;
        return;
    default: break;
    }
    if (ch == 0x1B) iTailState = TAIL_ESCAPE;
    else if (ch == '\n' || ch == '\r') cchTail = 0;
    else if (ch == '\b') cchTail = cchTail ? cchTail - 1 : 0;
    else if (static_cast<UCHAR>(ch) >= 0x20 || ch == '\t') AddToTail(ch);
}

// A chunk of the command's output has come: when it leaves the last line
// at a password prompt, the next line is hidden.
void WatchForPrompt(HWND hwndClient, PCSZ pszChunk) {
    // Only the chunk's last line can end in a prompt: the bytes after its
    // last line break, or a long line's last few hundred, are all that need
    // following.  A flood brings 16 KiB a chunk; following each byte of it
    // cost as much as showing it.
    ULONG cchChunk = ULONG(strlen(pszChunk));
    PCSZ pchFloor = cchChunk > CCH_TAIL * 4 ? pszChunk + cchChunk - CCH_TAIL * 4 : pszChunk;
    PCSZ pchFrom = pszChunk + cchChunk;
    while (pchFrom > pchFloor && pchFrom[-1] != '\n' && pchFrom[-1] != '\r') pchFrom--;
    if (pchFrom > pszChunk) {
        cchTail = 0;
        iTailState = TAIL_TEXT;
    }
    for (PCSZ pch = pchFrom; *pch; pch++) FollowTail(*pch);
    if (!cchTail || fInputHidden) return;
    achTail[cchTail] = 0;
    if (IsPasswordPrompt(achTail)) HideInput(WinWindowFromID(hwndClient, ID_INPUT), TRUE);
}
