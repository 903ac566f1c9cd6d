// The output pane: a reader thread turns what arrives on the output pipe
// into UM_OUTPUT chunks; the client appends them and keeps the pane a
// rolling log of the last whole lines.
#include <cstdio>

#include "window/console.h"

#define CB_READ 16384
// A full queue holds a mebibyte or so of output: the client, busy painting
// a frame, takes it all in a few milliseconds once it is back, so the post
// is tried again every POST_RETRY_MS (asking at once, over and over, won
// nothing measurable and cost the processor it spun on).
#define POST_RETRY_MS 1

CHAR achOutBuffer[CB_READ + 1];

// A chunk holds the bytes read without the zero bytes, which would end it
// early.  Output rarely has any: the runs between them go over whole.
static PCHAR CopyChunk(PCHAR pchRead, ULONG cbRead) {
    PCHAR pchChunk = static_cast<PCHAR>(malloc(cbRead + 1));
    if (!pchChunk) return nullptr;
    PCHAR pchTo = pchChunk;
    PCHAR pchEnd = pchRead + cbRead;
    for (;;) {
        PCHAR pchZero = static_cast<PCHAR>(memchr(pchRead, 0, size_t(pchEnd - pchRead)));
        PCHAR pchRunEnd = pchZero ? pchZero : pchEnd;
        memcpy(pchTo, pchRead, size_t(pchRunEnd - pchRead));
        pchTo += pchRunEnd - pchRead;
        if (!pchZero) break;
        pchRead = pchZero + 1;
    }
    *pchTo = 0;
    return pchChunk;
}

void OutputReaderThread(void* arg) {
    HWND hwndClient = HWND(reinterpret_cast<ULONG_PTR>(arg));
    ULONG cbRead;
    for (;;) {
        // Interrupted reads are retried below us; anything else ends the reader.
        if (DosRead(hfOutRead, achOutBuffer, CB_READ, &cbRead) != NO_ERROR || cbRead == 0) return;
        achOutBuffer[cbRead] = 0;
        PCHAR pchChunk = CopyChunk(achOutBuffer, cbRead);
        while (!pchChunk) {
            DosSleep(POST_RETRY_MS);
            pchChunk = CopyChunk(achOutBuffer, cbRead);
        }
        // A full queue slows the command down through the pipe; nothing is dropped.
        while (!WinPostMsg(hwndClient, UM_OUTPUT, MPFROMP(pchChunk), MPVOID)) {
            if (!WinIsWindow(0, hwndClient)) {
                free(pchChunk);
                return;
            }
            DosSleep(POST_RETRY_MS);
        }
    }
}

// The pane's text limit now.  Appending puts the cursor there, at or past
// the end of any text the pane holds.  Main thread only.
static LONG cbOutputLimit = OUTPUT_TEXT_LIMIT;

void SetOutputLimit(HWND hwndClient, LONG cbLimit) {
    cbOutputLimit = cbLimit;
    WinSendMsg(WinWindowFromID(hwndClient, ID_OUTPUT), MLM_SETTEXTLIMIT, MPFROMLONG(cbLimit), MPVOID);
}

// Bytes trimming took from the front of the pane during the append under
// way: what the user's selection moves by.  Main thread only.
static LONG cbTrimmed;

static LONG QuerySel(HWND hwndOutput, USHORT usKind) {
    return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYSEL, MPFROMSHORT(usKind), MPVOID)));
}

// The user's selection again after an append, moved by what trimming took.
// What trimming took wholly is gone: the cursor stays at the end.
static void RestoreSelection(HWND hwndOutput, LONG lAnchor, LONG lCursor) {
    if (lAnchor <= cbTrimmed && lCursor <= cbTrimmed) return;
    lAnchor = lAnchor > cbTrimmed ? lAnchor - cbTrimmed : 0;
    lCursor = lCursor > cbTrimmed ? lCursor - cbTrimmed : 0;
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(lAnchor), MPFROMLONG(lCursor));
}

MRESULT AppendOutput(HWND hwndClient, PCHAR pchChunk) {
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    LONG lAnchor = QuerySel(hwndOutput, MLFQS_ANCHORSEL);
    LONG lCursor = QuerySel(hwndOutput, MLFQS_CURSORSEL);
    // A cursor at the end with nothing selected is where appending leaves it anyway.
    BOOL fUserSelection =
        lAnchor != lCursor || lCursor != LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID)));
    cbTrimmed = 0;
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(cbOutputLimit), MPFROMLONG(cbOutputLimit));
    if (*pchChunk) WinSendMsg(hwndOutput, MLM_INSERT, MPFROMP(pchChunk), MPVOID);
    free(pchChunk);
    if (fUserSelection) RestoreSelection(hwndOutput, lAnchor, lCursor);
    return MRFROMLONG(0);
}

// Deletes the whole lines up to and including the one holding position
// nBytesOver.  When that line is the last, there is no whole line to drop:
// only what must go for the insertion to fit is deleted.
MRESULT TrimOutput(HWND hwndClient, PMLEOVERFLOW pOverflow) {
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    LONG n = pOverflow->nBytesOver;
    LONG line = LONGFROMMR(WinSendMsg(hwndOutput, MLM_LINEFROMCHAR, MPFROMLONG(n), MPVOID));
    LONG cLines = LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYLINECOUNT, MPVOID, MPVOID));
    LONG start = n;
    if (line + 1 < cLines)
        start = LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_CHARFROMLINE, MPFROMLONG(line + 1), MPVOID)));
    if (start < n) start = n;
    cbTrimmed += LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(start))));
    return MRFROMLONG(TRUE);
}

static BOOL PaneEndsLine(HWND hwndOutput) {
    ULONG cbText = 0;
    WinSendMsg(hwndOutput, MLM_EXPORTTEXT, MPVOID, MPFROMP(&cbText));
    if (!cbText) return TRUE;
    PCHAR pchText = static_cast<PCHAR>(malloc(cbText));
    if (!pchText) return TRUE;
    WinSendMsg(hwndOutput, MLM_EXPORTTEXT, MPFROMP(pchText), MPFROMP(&cbText));
    BOOL fEnds = cbText == 0 || pchText[cbText - 1] == '\n';
    free(pchText);
    return fEnds;
}

void AppendNote(HWND hwndClient, PCSZ pszLine) {
    BOOL fNewLine = !PaneEndsLine(WinWindowFromID(hwndClient, ID_OUTPUT));
    size_t cbLine = strlen(pszLine);
    PCHAR pchChunk = static_cast<PCHAR>(malloc(cbLine + 3));
    if (!pchChunk) return;
    snprintf(pchChunk, cbLine + 3, "%s%s\n", fNewLine ? "\n" : "", pszLine);
    AppendOutput(hwndClient, pchChunk);
}

// A middle click in the pane pastes the primary selection where typing goes:
// at the input line's cursor.
static MRESULT OutputSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP pfnOldOutputProc = reinterpret_cast<PFNWP>(WinQueryWindowULong(hwnd, QWL_USER));
    if (msg != WM_BUTTON3DOWN) return pfnOldOutputProc(hwnd, msg, mp1, mp2);
    HWND hwndInput = WinWindowFromID(WinQueryWindow(hwnd, QW_OWNER), ID_INPUT);
    WinSetFocus(HWND_DESKTOP, hwndInput);
    WinSendMsg(hwndInput, EM_PASTE, MPFROMLONG(TRUE), MPVOID);
    return MRFROMLONG(TRUE);
}

void InstallOutputSubclass(HWND hwndClient) {
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    PFNWP pfnOldOutputProc = WinSubclassWindow(hwndOutput, OutputSubclassProc);
    WinSetWindowULong(hwndOutput, QWL_USER, reinterpret_cast<ULONG_PTR>(pfnOldOutputProc));
}
