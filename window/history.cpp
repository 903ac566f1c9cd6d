// The input line's history: the lines sent to this command text, which Up
// and Down bring back, newest first.  With text in the field they bring
// back only the lines that begin with it.  Recalled lines are copies:
// editing one changes the history only when it is sent.  Empty lines, a
// line sent again right after itself, and lines that begin with a blank
// (the shells' way of saying "do not keep this") are not kept.
#include <cstring>

#include "settings/history_store.h"
#include "window/console.h"

#define CB_FIELD 512

static PSZ pszHistoryCommand = nullptr;     // the command text the history belongs to
static HWND hwndHistoryInput = 0;           // the input line, whose context menu has our items
static PSZ apszHistory[HISTORY_LINES_MAX];  // the lines, oldest first
static ULONG cHistory = 0;
static ULONG iFirstSent = 0;    // lines before this one were loaded, the rest sent here
static LONG iRecalled = -1;     // the line Up or Down put in the field, -1 none
static PSZ pszTyped = nullptr;  // the field before Up or Down: the prefix, what Down ends on
static BOOL fShowSentLines = FALSE;
static UCHAR fbOtherFlags = 0;  // the command's other HISTF_ flags: the pane's choices, and any unknown kept

static PSZ CopyText(PCSZ pch, ULONG cch) {
    PSZ psz = static_cast<PSZ>(malloc(cch + 1));
    if (!psz) return nullptr;
    memcpy(psz, pch, cch);
    psz[cch] = 0;
    return psz;
}

// "Clear history" is grey while there is nothing to clear.
static void ShowMenuState(void) {
    WinSetContextMenuItemAttr(hwndHistoryInput, IDM_CLEARHISTORY, MIA_DISABLED, cHistory ? 0 : MIA_DISABLED);
    WinSetContextMenuItemAttr(hwndHistoryInput, IDM_SHOWSENTLINES, MIA_CHECKED, fShowSentLines ? MIA_CHECKED : 0);
    WinSetContextMenuItemAttr(hwndHistoryInput, IDM_NOTIFYDONE, MIA_CHECKED,
                              (fbOtherFlags & HISTF_NONOTIFY) ? 0 : MIA_CHECKED);
}

static void EndRecall(void) {
    free(pszTyped);
    pszTyped = nullptr;
    iRecalled = -1;
}

static void AddLine(PCSZ pch, ULONG cch) {
    PSZ psz = CopyText(pch, cch);
    if (!psz) return;
    if (cHistory == HISTORY_LINES_MAX) {
        free(apszHistory[0]);
        memmove(apszHistory, apszHistory + 1, (HISTORY_LINES_MAX - 1) * sizeof apszHistory[0]);
        cHistory--;
        if (iFirstSent) iFirstSent--;
    }
    apszHistory[cHistory++] = psz;
}

static void ForgetLines(void) {
    EndRecall();
    for (ULONG i = 0; i < cHistory; i++) free(apszHistory[i]);
    cHistory = 0;
    iFirstSent = 0;
}

// A line is kept unless it is empty, begins with a blank, or repeats the one before.
static BOOL KeepsAfter(PCSZ pszLine, PCSZ pszBefore) {
    if (!*pszLine || *pszLine == ' ' || *pszLine == '\t') return FALSE;
    return !pszBefore || strcmp(pszBefore, pszLine) != 0;
}

static BOOL Keeps(PCSZ pszLine) { return KeepsAfter(pszLine, cHistory ? apszHistory[cHistory - 1] : nullptr); }

void LoadHistory(HWND hwndClient) {
    HWND hwndFrame = WinQueryWindow(hwndClient, QW_OWNER);
    LONG cchTitle = WinQueryWindowTextLength(hwndFrame);
    hwndHistoryInput = WinWindowFromID(hwndClient, ID_INPUT);
    WinAddContextMenuItem(hwndHistoryInput, IDM_CLEARHISTORY, "Clear history");
    WinAddContextMenuItem(hwndHistoryInput, IDM_SHOWSENTLINES, "Show sent lines");
    WinAddContextMenuItem(hwndHistoryInput, IDM_NOTIFYDONE, "Notify when done");
    ForgetLines();
    free(pszHistoryCommand);
    pszHistoryCommand = static_cast<PSZ>(calloc(ULONG(cchTitle) + 1, 1));
    fShowSentLines = FALSE;
    fbOtherFlags = 0;
    ShowMenuState();
    if (!pszHistoryCommand) return;
    WinQueryWindowText(hwndFrame, cchTitle + 1, pszHistoryCommand);

    ULONG cbEntry = 0;
    PCHAR pchEntry = QueryHistoryEntry(pszHistoryCommand, &cbEntry);
    if (!pchEntry) return;
    if (cbEntry) {
        fShowSentLines = (pchEntry[0] & HISTF_SHOWSENT) != 0;
        fbOtherFlags = UCHAR(pchEntry[0] & ~HISTF_SHOWSENT);
    }
    for (ULONG off = 1; off < cbEntry;) {
        PCHAR pchEnd = static_cast<PCHAR>(memchr(pchEntry + off, '\n', cbEntry - off));
        ULONG cch = pchEnd ? ULONG(pchEnd - pchEntry) - off : cbEntry - off;
        pchEntry[off + cch] = 0;
        // Only what the field could have sent is a line of ours.
        if (cch < CB_FIELD - 2 && Keeps(pchEntry + off)) AddLine(pchEntry + off, cch);
        off += cch + 1;
    }
    free(pchEntry);
    iFirstSent = cHistory;
    ShowMenuState();
}

static void RememberLine(PCSZ pszLine) {
    EndRecall();
    if (!Keeps(pszLine)) return;
    AddLine(pszLine, ULONG(strlen(pszLine)));
    ShowMenuState();
}

static BOOL Matches(ULONG i, PCSZ pszShown) {
    return !strncmp(apszHistory[i], pszTyped, strlen(pszTyped)) && strcmp(apszHistory[i], pszShown) != 0;
}

static void Recall(HWND hwndInput, LONG i) {
    iRecalled = i;
    WinSetWindowText(hwndInput, i < 0 ? pszTyped : apszHistory[i]);
}

// Up (fOlder) or Down.  A field typed in or edited since the last recall
// starts a new walk from the newest line, with what it holds as the prefix.
MRESULT RecallLine(HWND hwndInput, BOOL fOlder) {
    if (InputHidden()) return MRFROMLONG(TRUE);  // a secret is never copied to come back with Down
    CHAR achField[CB_FIELD];
    memset(achField, 0, sizeof achField);
    WinQueryWindowText(hwndInput, sizeof achField, achField);
    if (!pszTyped || (iRecalled >= 0 && strcmp(achField, apszHistory[iRecalled]) != 0) ||
        (iRecalled < 0 && strcmp(achField, pszTyped) != 0)) {
        EndRecall();
        pszTyped = CopyText(achField, ULONG(strlen(achField)));
        if (!pszTyped) return MRFROMLONG(TRUE);
    }
    LONG iFrom = iRecalled < 0 ? LONG(cHistory) : iRecalled;
    if (fOlder) {
        for (LONG i = iFrom - 1; i >= 0; i--)
            if (Matches(ULONG(i), achField)) {
                Recall(hwndInput, i);
                break;
            }
    } else {
        LONG i = iFrom + 1;
        while (i < LONG(cHistory) && !Matches(ULONG(i), achField)) i++;
        if (i < LONG(cHistory)) Recall(hwndInput, i);
        else if (iRecalled >= 0) Recall(hwndInput, -1);
    }
    return MRFROMLONG(TRUE);
}

static CHAR FlagByte(void) { return CHAR(fbOtherFlags | (fShowSentLines ? HISTF_SHOWSENT : 0)); }

BOOL QueryCommandFlag(UCHAR fbFlag) { return (fbOtherFlags & fbFlag) != 0; }

void SetCommandFlag(UCHAR fbFlag, BOOL fOn) {
    fbOtherFlags = UCHAR(fOn ? fbOtherFlags | fbFlag : fbOtherFlags & ~fbFlag);
}

// Gone from the profile at once, so that no window's save brings the lines back.
MRESULT ClearHistory(void) {
    ForgetLines();
    ShowMenuState();
    if (!pszHistoryCommand) return MRFROMLONG(0);
    CHAR chFlags = FlagByte();
    WriteHistoryEntry(pszHistoryCommand, &chFlags, 1);
    return MRFROMLONG(0);
}

MRESULT ToggleNotifyWhenDone(void) {
    SetCommandFlag(HISTF_NONOTIFY, !QueryCommandFlag(HISTF_NONOTIFY));
    ShowMenuState();
    return MRFROMLONG(0);
}

MRESULT ToggleShowSentLines(void) {
    fShowSentLines = !fShowSentLines;
    ShowMenuState();
    return MRFROMLONG(0);
}

// Lines another window on the same command saved meanwhile are kept too:
// the stored lines come first, then those sent here.  The read and the
// write are one update, so a window closing at the same moment cannot
// write between them.
void SaveHistory(void) {
    static PCSZ apszMerged[2 * HISTORY_LINES_MAX];
    ULONG cMerged = 0;
    if (!pszHistoryCommand) return;
    PrfBeginUpdate(HINI_USERPROFILE);

    ULONG cbStored = 0;
    PCHAR pchStored = QueryHistoryEntry(pszHistoryCommand, &cbStored);
    for (ULONG off = 1; pchStored && off < cbStored;) {
        PCHAR pchEnd = static_cast<PCHAR>(memchr(pchStored + off, '\n', cbStored - off));
        ULONG cch = pchEnd ? ULONG(pchEnd - pchStored) - off : cbStored - off;
        pchStored[off + cch] = 0;
        if (cch < CB_FIELD - 2 && KeepsAfter(pchStored + off, cMerged ? apszMerged[cMerged - 1] : nullptr)) {
            if (cMerged == HISTORY_LINES_MAX) {
                memmove(apszMerged, apszMerged + 1, (HISTORY_LINES_MAX - 1) * sizeof apszMerged[0]);
                cMerged--;
            }
            apszMerged[cMerged++] = pchStored + off;
        }
        off += cch + 1;
    }
    for (ULONG i = iFirstSent; i < cHistory; i++)
        if (KeepsAfter(apszHistory[i], cMerged ? apszMerged[cMerged - 1] : nullptr))
            apszMerged[cMerged++] = apszHistory[i];

    ULONG iKept = cMerged > HISTORY_LINES_MAX ? cMerged - HISTORY_LINES_MAX : 0;
    ULONG cbEntry = 1;
    for (ULONG i = iKept; i < cMerged; i++) cbEntry += ULONG(strlen(apszMerged[i]) + 1);
    PCHAR pchEntry = static_cast<PCHAR>(malloc(cbEntry));
    if (pchEntry) {
        pchEntry[0] = FlagByte();
        ULONG off = 1;
        for (ULONG i = iKept; i < cMerged; i++) {
            ULONG cch = ULONG(strlen(apszMerged[i]));
            memcpy(pchEntry + off, apszMerged[i], cch);
            pchEntry[off + cch] = '\n';
            off += cch + 1;
        }
        WriteHistoryEntry(pszHistoryCommand, pchEntry, cbEntry);
        free(pchEntry);
    }
    PrfEndUpdate(HINI_USERPROFILE);
    free(pchStored);
    // What is stored now counts as loaded: saving again adds nothing twice.
    iFirstSent = cHistory;
}

// A line has gone to the command: it joins the history and, when asked
// for, the pane, through the same path as the command's output.
void LineSent(HWND hwndInput, PCSZ pszLine) {
    RememberLine(pszLine);
    if (!fShowSentLines) return;
    PCHAR pchShown = static_cast<PCHAR>(malloc(strlen(pszLine) + 2));
    if (!pchShown) return;
    strcpy(pchShown, pszLine);
    strcat(pchShown, "\n");
    AppendOutput(WinQueryWindow(hwndInput, QW_OWNER), pchShown);
}
