// The output pane: a reader thread turns what arrives on the output pipe
// into UM_OUTPUT chunks; the client appends them and keeps the pane a
// rolling log of the last whole lines.
#include "window/console.h"

#define CB_READ 16384
#define POST_RETRY_MS 5

static CHAR achOutBuffer[CB_READ + 1];

// A chunk holds the bytes read without the zero bytes, which would end it early.
static PCHAR CopyChunk(PCHAR pchRead, ULONG cbRead) {
    PCHAR pchChunk = static_cast<PCHAR>(malloc(cbRead + 1));
    if (!pchChunk) return nullptr;
    ULONG cbChunk = 0;
    for (ULONG i = 0; i < cbRead; i++)
        if (pchRead[i]) pchChunk[cbChunk++] = pchRead[i];
    pchChunk[cbChunk] = 0;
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

MRESULT AppendOutput(HWND hwndClient, PCHAR pchChunk) {
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    WinSendMsg(hwndOutput, MLM_SETSEL, MPFROMLONG(OUTPUT_TEXT_LIMIT), MPFROMLONG(OUTPUT_TEXT_LIMIT));
    if (*pchChunk) WinSendMsg(hwndOutput, MLM_INSERT, MPFROMP(pchChunk), MPVOID);
    free(pchChunk);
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
    if (line + 1 < cLines) start = LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_CHARFROMLINE, MPFROMLONG(line + 1), MPVOID)));
    if (start < n) start = n;
    WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(start));
    return MRFROMLONG(TRUE);
}
