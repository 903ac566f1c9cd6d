// The input line: Enter released sends the line, with a line feed, to the
// command's standard input; a change of the line's font re-lays out the
// window.  Lines the command has not read yet wait here, in order, so the
// window never blocks on a full pipe.  Ctrl+C with nothing selected
// interrupts the command; Ctrl+D on an empty line ends its input, Ctrl+L
// there empties the pane; Ctrl+Shift+H hides the next line.  Shift with
// PageUp, PageDown, Home or End scrolls the pane, and a line sent brings the
// pane back to its end.  A hidden line is wiped from every buffer of ours
// once the pipe has it.
#include "window/console.h"

#define CB_LINE 512
#define CCH_LINE_QUERY 510
#define CB_PENDING_FIRST (64 * 1024)       // what the queue of unwritten lines starts with
#define CB_PENDING_MAX (65 * 1024 * 1024)  // and the most it grows to: the largest paste, with lines typed after it
#define ID_INPUT_RETRY_TIMER 1
#define INPUT_RETRY_MS 20           // how soon a pipe that took nothing is tried again
#define INPUT_DRAIN_MS 1            // and one that took something: the command is reading
#define CB_FLUSH_MAX (1024 * 1024)  // written at most per try, so that the window stays responsive

static LONG lInputEmHeight = 0;

static PCHAR pchPending = nullptr;  // the queue: bytes typed that the pipe has not taken yet, at ibPending
static ULONG cbPendingRoom = 0;     // its size
static ULONG ibPending = 0;         // where the oldest byte not written yet is
static ULONG cbPending = 0;         // how many bytes wait
static BOOL fInputEnding = FALSE;   // the input ends once the pending bytes are written
static BOOL fInputClosed = FALSE;   // hfInWrite is closed: the command has read its last line
static BOOL fInputBroken = FALSE;   // nothing reads the input pipe any more: the command closed its input
static BOOL fFlushPosted = FALSE;   // UM_FLUSHINPUT is on its way: lines sent meanwhile only queue

static MRESULT PassOn(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP pfnOldInputProc = reinterpret_cast<PFNWP>(WinQueryWindowULong(hwnd, QWL_USER));
    return pfnOldInputProc(hwnd, msg, mp1, mp2);
}

// The command has closed its standard input: End of input has nothing
// left to end.
static void InputBroken(HWND hwndClient) {
    if (fInputBroken) return;
    fInputBroken = TRUE;
    SetCommandMenuItemAttr(hwndClient, IDM_ENDOFINPUT, MIA_DISABLED, MIA_DISABLED);
}

// Writes what the pipe takes without waiting; the rest stays pending.
// While the command reads, the pipe takes more as it is written to.
static void FlushPending(HWND hwnd) {
    ULONG cbFlushed = 0;
    while (cbPending && cbFlushed < CB_FLUSH_MAX) {
        ULONG cbWritten = 0;
        APIRET rc = DosWrite(hfInWrite, pchPending + ibPending, cbPending, &cbWritten);
        if (rc == ERROR_BROKEN_PIPE) {  // nobody will ever read it
            cbWritten = cbPending;
            InputBroken(WinQueryWindow(hwnd, QW_OWNER));
        }
        if (!cbWritten) break;
        WipeBytes(pchPending + ibPending, cbWritten);  // what was written is not left behind
        ibPending = cbPending == cbWritten ? 0 : ibPending + cbWritten;
        cbPending -= cbWritten;
        cbFlushed += cbWritten;
    }
    if (cbPending) WinStartTimer(0, hwnd, ID_INPUT_RETRY_TIMER, cbFlushed ? INPUT_DRAIN_MS : INPUT_RETRY_MS);
    else WinStopTimer(0, hwnd, ID_INPUT_RETRY_TIMER);
    // The command reads the end of its input only after the last line.
    if (fInputEnding && !cbPending && !fInputClosed) {
        DosClose(hfInWrite);
        fInputClosed = TRUE;
    }
}

// Makes room for cbMore bytes behind those pending: the bytes written are
// dropped from the front, and the queue doubles while that leaves less than
// half of it free, so that a paste of many lines into a command that reads
// slowly moves each byte a few times at most.
static BOOL MakeRoom(ULONG cbMore) {
    if (ibPending + cbPending + cbMore <= cbPendingRoom) return TRUE;
    if (ibPending) {
        memmove(pchPending, pchPending + ibPending, cbPending);
        WipeBytes(pchPending + cbPending, ibPending);
        ibPending = 0;
    }
    ULONG cbRoom = cbPendingRoom ? cbPendingRoom : CB_PENDING_FIRST;
    while (cbRoom < CB_PENDING_MAX && cbPending + cbMore > cbRoom / 2) cbRoom *= 2;
    if (cbRoom == cbPendingRoom) return TRUE;
    // A new block, and the old one wiped: no copy of a hidden line stays in freed memory.
    PCHAR pchRoom = static_cast<PCHAR>(malloc(cbRoom));
    if (!pchRoom) return cbPending + cbMore <= cbPendingRoom;
    if (pchPending) {
        memcpy(pchRoom, pchPending, cbPending);
        WipeBytes(pchPending, cbPendingRoom);
        free(pchPending);
    }
    pchPending = pchRoom;
    cbPendingRoom = cbRoom;
    return TRUE;
}

static BOOL QueueLine(PCSZ pszLine, ULONG cbLine) {
    if (cbPending + cbLine > CB_PENDING_MAX || !MakeRoom(cbLine)) return FALSE;
    memcpy(pchPending + ibPending + cbPending, pszLine, cbLine);
    cbPending += cbLine;
    return TRUE;
}

// The line stays in the field, and the user hears and sees why.
static MRESULT RefuseLine(HWND hwnd, PCSZ pszWhy) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    AppendNote(WinQueryWindow(hwnd, QW_OWNER), pszWhy);
    return MRFROMLONG(0);
}

static MRESULT SubmitLine(HWND hwnd) {
    if (CommandHasEnded()) return RefuseLine(hwnd, "[not sent: the command has ended]");
    if (fInputEnding) return RefuseLine(hwnd, "[not sent: the input is closed]");
    if (fInputBroken) return RefuseLine(hwnd, "[not sent: the command has closed its input]");
    CHAR achLine[CB_LINE];
    memset(achLine, 0, sizeof achLine);
    WinQueryWindowText(hwnd, CCH_LINE_QUERY, achLine);
    ULONG cchText = ULONG(strlen(achLine));
    strcat(achLine, "\n");
    // A command that reads nothing for long enough fills what we keep: the
    // line is refused and stays in the field instead of being lost.
    if (!QueueLine(achLine, ULONG(strlen(achLine)))) {
        WipeBytes(achLine, sizeof achLine);
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return MRFROMLONG(0);
    }
    // The first line goes at once; the lines that follow it before the
    // window is back in its queue (a paste of many lines) wait for one
    // write together, not a write and a wake of the command each.
    const BOOL fBurst = fFlushPosted;
    if (!fBurst) {
        FlushPending(hwnd);
        // The write found that nobody reads the pipe: the line stays in the field.
        if (fInputBroken) {
            WipeBytes(achLine, sizeof achLine);
            return RefuseLine(hwnd, "[not sent: the command has closed its input]");
        }
        fFlushPosted = WinPostMsg(hwnd, UM_FLUSHINPUT, MPVOID, MPVOID);
    }
    WinSetWindowText(hwnd, "");
    achLine[cchText] = 0;
    if (InputHidden()) HideInput(hwnd, FALSE);  // a secret: neither kept nor shown
    else LineSent(hwnd, achLine);
    WipeBytes(achLine, sizeof achLine);
    // What the command says to the line is what the user looks for next
    // (after a burst, once).
    if (!fBurst) ScrollPane(WinQueryWindow(hwnd, QW_OWNER), SB_BOTTOM);
    return MRFROMLONG(0);
}

static MRESULT CheckFont(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    FONTMETRICS fm;
    HPS hps = WinGetPS(hwnd);
    fm.lEmHeight = lInputEmHeight;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    if (fm.lEmHeight != lInputEmHeight) {
        lInputEmHeight = fm.lEmHeight;
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SIZE, MPVOID, MPVOID);
    }
    return PassOn(hwnd, UM_CHECKFONT, mp1, mp2);
}

static BOOL fEnterPressed = FALSE;  // the field saw Enter go down, and not come up yet

static BOOL IsEnter(MPARAM mp2) { return CHAR1FROMMP(mp2) == 0x0D; }

// Only the release of an Enter whose press came here sends: an Enter
// pressed in another window and released after a click into this one does not.
static BOOL IsEnterRelease(MPARAM mp1, MPARAM mp2) {
    if (!IsEnter(mp2)) return FALSE;
    if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        fEnterPressed = TRUE;
        return FALSE;
    }
    BOOL fPressedHere = fEnterPressed;
    fEnterPressed = FALSE;
    return fPressedHere;
}

// Ctrl+C copies a selection; with none it interrupts the command.
static BOOL InterruptKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!IsCtrlLetter(mp1, mp2, 'c')) return FALSE;
    MRESULT mrSel = WinSendMsg(hwnd, EM_QUERYSEL, MPVOID, MPVOID);
    if (SHORT1FROMMR(mrSel) != SHORT2FROMMP(mrSel)) return FALSE;
    InterruptCommand(WinQueryWindow(hwnd, QW_OWNER));
    return TRUE;
}

// Ctrl+Shift+H hides the next line, or shows it again.
static BOOL HideInputKey(MPARAM mp1, MPARAM mp2) {
    if (!IsCtrlLetter(mp1, mp2, 'h') || !(SHORT1FROMMP(mp1) & KC_SHIFT)) return FALSE;
    ToggleHideInput();
    return TRUE;
}

// Ctrl+D on an empty line ends the input, as at a terminal.
static BOOL EndOfInputKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!IsCtrlLetter(mp1, mp2, 'd') || WinQueryWindowTextLength(hwnd) != 0) return FALSE;
    EndInput(WinQueryWindow(hwnd, QW_OWNER));
    return TRUE;
}

// Ctrl+L on an empty line empties the pane, as at a terminal.
static BOOL ClearKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!IsCtrlLetter(mp1, mp2, 'l') || WinQueryWindowTextLength(hwnd) != 0) return FALSE;
    ClearOutput(WinQueryWindow(hwnd, QW_OWNER));
    return TRUE;
}

// Ctrl+Shift+F looks for text in the pane: Ctrl+F alone is the shells' key
// for a character forward here.
static BOOL FindKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!IsCtrlLetter(mp1, mp2, 'f') || !(SHORT1FROMMP(mp1) & KC_SHIFT)) return FALSE;
    OpenFindBar(WinQueryWindow(hwnd, QW_OWNER));
    return TRUE;
}

// Shift with PageUp, PageDown, Home or End scrolls the pane; the focus stays here.
static BOOL PaneScrollKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || !(fs & KC_SHIFT) || (fs & (KC_KEYUP | KC_CTRL | KC_ALT))) return FALSE;
    USHORT usCommand;
    switch (SHORT2FROMMP(mp2)) {
    case VK_PAGEUP: usCommand = SB_PAGEUP; break;
    case VK_PAGEDOWN: usCommand = SB_PAGEDOWN; break;
    case VK_HOME: usCommand = SB_TOP; break;
    case VK_END: usCommand = SB_BOTTOM; break;
    default: return FALSE;
    }
    ScrollPane(WinQueryWindow(hwnd, QW_OWNER), usCommand);
    return TRUE;
}

// Tab, pressed or let go, without modifiers: file-name completion.
static BOOL CompletionKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || SHORT2FROMMP(mp2) != VK_TAB || (fs & (KC_SHIFT | KC_CTRL | KC_ALT))) return FALSE;
    return (fs & KC_KEYUP) ? TRUE : CompleteFileName(hwnd);
}

// The lines queued behind the first of a burst.  Should the command have
// closed its input meanwhile, they had left the field already: the pane
// says they were not sent.
static MRESULT FlushQueuedLines(HWND hwnd) {
    fFlushPosted = FALSE;
    BOOL fBrokenBefore = fInputBroken;
    FlushPending(hwnd);
    if (fInputBroken && !fBrokenBefore) RefuseLine(hwnd, "[not sent: the command has closed its input]");
    ScrollPane(WinQueryWindow(hwnd, QW_OWNER), SB_BOTTOM);
    return MRFROMLONG(0);
}

MRESULT InputSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: WinPostMsg(hwnd, UM_CHECKFONT, MPVOID, MPVOID); return PassOn(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS: fEnterPressed = FALSE; return PassOn(hwnd, msg, mp1, mp2);
    case WM_CHAR:
        if (IsEnterRelease(mp1, mp2)) return SubmitLine(hwnd);
        if (InterruptKey(hwnd, mp1, mp2) || EndOfInputKey(hwnd, mp1, mp2) || ClearKey(hwnd, mp1, mp2) ||
            FindKey(hwnd, mp1, mp2) || PaneScrollKey(hwnd, mp1, mp2) || HideInputKey(mp1, mp2) ||
            CompletionKey(hwnd, mp1, mp2))
            return MRFROMLONG(TRUE);
        return PassOn(hwnd, msg, mp1, mp2);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == ID_COMPLETION_TIMER) {
            CompletionTimedOut(hwnd);
            return MRFROMLONG(0);
        }
        if (SHORT1FROMMP(mp1) != ID_INPUT_RETRY_TIMER) return PassOn(hwnd, msg, mp1, mp2);
        FlushPending(hwnd);
        return MRFROMLONG(0);
    case UM_FLUSHINPUT: return FlushQueuedLines(hwnd);
    case UM_COMPLETION: return CompletionDone(hwnd, mp1);
    case UM_CHECKFONT: return CheckFont(hwnd, mp1, mp2);
    default: return PassOn(hwnd, msg, mp1, mp2);
    }
}

// The input line refused a paste whole, and beeped: the pane says why.
MRESULT PasteRefused(HWND hwndClient, USHORT usNotice) {
    AppendNote(hwndClient, usNotice == EN_MEMERROR
                               ? "[not pasted: the text is larger than 64 MiB]"
                               : "[not pasted: the program that holds the text stopped sending it]");
    return MRFROMLONG(0);
}

// After the command's end, while what it left may still read the input.
void EndInput(HWND hwndClient) {
    if (fInputEnding || fInputBroken || (CommandHasEnded() && !CommandLeftProcesses())) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    fInputEnding = TRUE;
    SetCommandMenuItemAttr(hwndClient, IDM_ENDOFINPUT, MIA_CHECKED | MIA_DISABLED, MIA_CHECKED | MIA_DISABLED);
    FlushPending(WinWindowFromID(hwndClient, ID_INPUT));
}

void InstallInputSubclass(HWND hwndClient) {
    HWND hwndInput = WinWindowFromID(hwndClient, ID_INPUT);
    fInputEnding = FALSE;
    fInputClosed = FALSE;
    fInputBroken = FALSE;
    fEnterPressed = FALSE;
    fFlushPosted = FALSE;
    // The field's writes must never wait: the command may not be reading.
    DosSetNPHState(hfInWrite, NP_NOWAIT);
    PFNWP pfnOldInputProc = WinSubclassWindow(hwndInput, InputSubclassProc);
    WinSetWindowULong(hwndInput, QWL_USER, reinterpret_cast<ULONG_PTR>(pfnOldInputProc));
    // Enter is ours now: a pasted block goes line by line, as if typed.
    WinSendMsg(hwndInput, EM_SETPASTELINES, MPFROMLONG(TRUE), MPVOID);
    // The line is edited as at a shell's prompt.
    WinSendMsg(hwndInput, EM_SETSHELLKEYS, MPFROMLONG(TRUE), MPVOID);
}

// Text typed while the output pane has the focus belongs to the input line.
MRESULT TypeIntoInput(HWND hwndClient, MPARAM mp1, MPARAM mp2) {
    HWND hwndInput = WinWindowFromID(hwndClient, ID_INPUT);
    WinSetFocus(HWND_DESKTOP, hwndInput);
    return WinSendMsg(hwndInput, WM_CHAR, mp1, mp2);
}
