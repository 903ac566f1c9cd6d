// File-name completion in the input line: Tab completes the word before the
// cursor as a file name, in the working directory of what the command runs
// in the foreground (its shell follows a cd), or the window's own when that
// cannot be read.  One match completes, with a "/" after a directory;
// several complete as far as they agree, and a second Tab lists them in the
// pane.  The directory is read on a thread of its own, since a file system
// may take long or hang; the window waits COMPLETION_MS at most and then
// gives up with a beep.  Names go into the line escaped for a shell and are
// never run; a line that is hidden for a secret is not completed.
#include <cstdio>
#include <cstdlib>

#include "window/console.h"

#define CB_COMPLETION_STACK 262144  // /proc is read with the C++ library, sanitized builds included
#define COMPLETION_MS 100
#define CB_DIR 4096
#define CMATCHES_LISTED 128  // names the listing shows; it says how many more there are
#define CB_LISTING 4096
#define CB_INSERT (CB_LINE_MAX * 4 + 16)
#define CB_LINE_MAX 512

// A look-up the window asked for, then its answer.  The block passes from
// the window to the look-up's thread and back with the post; the two never
// hold it at once.
struct COMPLETION {
    ULONG ulSerial;                                       // which Tab asked
    HWND hwndInput;                                       // where the answer goes
    PID pidGroup;                                         // the command's process group, 0 when it has ended
    HFILE hfInput;                                        // the pipe the window writes the command's input to
    CHAR szDir[CB_DIR];                                   // the directory typed, unescaped, "~" expanded
    CHAR szPrefix[CCHMAXPATHCOMP];                        // what the names begin with
    ULONG cMatches;                                       // names that begin with it
    BOOL fDirectory;                                      // the first match is a directory
    CHAR szCommon[CCHMAXPATHCOMP];                        // what every match begins with
    ULONG cListed;                                        // names kept for the listing
    CHAR aszListed[CMATCHES_LISTED][CCHMAXPATHCOMP + 1];  // those, a directory with its "/"
};
typedef COMPLETION* PCOMPLETION;

static ULONG ulSerial = 0;             // of the last look-up asked for
static BOOL fPending = FALSE;          // it has not been answered, nor given up
static CHAR szAskedLine[CB_LINE_MAX];  // the line when it was asked
static ULONG iAskedCaret = 0;          // and the cursor
static ULONG iReplaceFrom = 0;         // where the last part of the word begins in the line
static CHAR szListLine[CB_LINE_MAX];   // the line a second Tab lists the matches of
static ULONG iListCaret = 0xFFFFFFFF;  // and its cursor

static BOOL IsWordBreak(CHAR ch) { return strchr(" \t;|&<>()", ch) != nullptr; }

// Bytes a shell gives a meaning of its own, escaped with a backslash.
static BOOL IsShellSpecial(UCHAR ch) { return strchr(" \t\\'\"`$&|;<>()[]{}*?!#~^=%,", ch) != nullptr && ch; }

// The length of the UTF-8 character at pch (at most cb bytes), 0 when invalid.
static ULONG CharLength(const UCHAR* pch, ULONG cb) {
    ULONG cch = pch[0] < 0x80             ? 1
                : (pch[0] & 0xE0) == 0xC0 ? 2
                : (pch[0] & 0xF0) == 0xE0 ? 3
                : (pch[0] & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (!cch || cch > cb || (cch == 2 && pch[0] < 0xC2)) return 0;
    for (ULONG i = 1; i < cch; ++i)
        if ((pch[i] & 0xC0) != 0x80) return 0;
    if (cch == 3 && ((pch[0] == 0xE0 && pch[1] < 0xA0) || (pch[0] == 0xED && pch[1] >= 0xA0))) return 0;
    if (cch == 4 && ((pch[0] == 0xF0 && pch[1] < 0x90) || pch[0] > 0xF4 || (pch[0] == 0xF4 && pch[1] >= 0x90)))
        return 0;
    return cch;
}

// Whether the name can stand in the line with backslashes alone: valid
// UTF-8 without control characters.
static BOOL IsPlainName(PCSZ pszName) {
    const UCHAR* pch = reinterpret_cast<const UCHAR*>(pszName);
    ULONG cb = ULONG(strlen(pszName));
    while (cb) {
        ULONG cch = CharLength(pch, cb);
        if (!cch || pch[0] < 0x20 || pch[0] == 0x7F) return FALSE;
        pch += cch;
        cb -= cch;
    }
    return TRUE;
}

// The name as a shell reads it back: blanks and shell characters after a
// backslash; a name with line breaks, other control characters or bytes
// that are no UTF-8 in $'...', each such byte as \xHH.
static void EscapeName(PCSZ pszName, PCHAR pchOut, ULONG cbOut) {
    ULONG iOut = 0;
    const auto put = [&](PCSZ psz) {
        ULONG cb = ULONG(strlen(psz));
        if (iOut + cb < cbOut) {
            memcpy(pchOut + iOut, psz, cb);
            iOut += cb;
        }
    };
    CHAR szOne[8];
    if (IsPlainName(pszName)) {
        for (const UCHAR* pch = reinterpret_cast<const UCHAR*>(pszName); *pch; ++pch) {
            snprintf(szOne, sizeof szOne, IsShellSpecial(*pch) ? "\\%c" : "%c", *pch);
            put(szOne);
        }
    } else {
        put("$'");
        const UCHAR* pch = reinterpret_cast<const UCHAR*>(pszName);
        ULONG cb = ULONG(strlen(pszName));
        while (cb) {
            ULONG cch = CharLength(pch, cb);
            if (cch > 1 || (cch == 1 && pch[0] >= 0x20 && pch[0] != 0x7F && pch[0] != '\\' && pch[0] != '\'')) {
                memcpy(szOne, pch, cch);
                szOne[cch] = 0;
            } else {
                cch = 1;
                if (pch[0] == '\\' || pch[0] == '\'') snprintf(szOne, sizeof szOne, "\\%c", pch[0]);
                else if (pch[0] == '\n') strcpy(szOne, "\\n");
                else if (pch[0] == '\t') strcpy(szOne, "\\t");
                else snprintf(szOne, sizeof szOne, "\\x%02X", unsigned(pch[0]));
            }
            put(szOne);
            pch += cch;
            cb -= cch;
        }
        put("'");
    }
    pchOut[iOut] = 0;
}

// The name as the pane shows it: U+FFFD for each byte that is no UTF-8 and
// for each control character, so the listing stays one line.
static void ShowName(PCSZ pszName, PCHAR pchOut, ULONG cbOut) {
    const UCHAR* pch = reinterpret_cast<const UCHAR*>(pszName);
    ULONG cb = ULONG(strlen(pszName)), iOut = 0;
    while (cb) {
        ULONG cch = CharLength(pch, cb);
        BOOL fShown = cch && pch[0] >= 0x20 && pch[0] != 0x7F;
        PCSZ pszPut = fShown ? reinterpret_cast<PCSZ>(pch) : "\xEF\xBF\xBD";
        ULONG cbPut = fShown ? cch : 3;
        if (iOut + cbPut >= cbOut) break;
        memcpy(pchOut + iOut, pszPut, cbPut);
        iOut += cbPut;
        pch += cch ? cch : 1;
        cb -= cch ? cch : 1;
    }
    pchOut[iOut] = 0;
}

// Cuts szCommon back to what pszName begins with too, on a character boundary.
static void KeepCommon(PCHAR pszCommon, PCSZ pszName) {
    ULONG i = 0;
    while (pszCommon[i] && pszCommon[i] == pszName[i]) ++i;
    while (i && (UCHAR(pszCommon[i]) & 0xC0) == 0x80) --i;  // not inside a character
    pszCommon[i] = 0;
}

static int CompareNames(const void* pv1, const void* pv2) {
    return strcmp(static_cast<PCSZ>(pv1), static_cast<PCSZ>(pv2));
}

// The look-up's thread: where to look, then the names there.
static void CompletionThread(void* arg) {
    PCOMPLETION pc = static_cast<PCOMPLETION>(arg);
    CHAR szBase[CB_DIR];
    strcpy(szBase, ".");  // the window's own directory
    if (pc->szDir[0] != '/' && pc->pidGroup &&
        DosQueryForegroundDir(pc->pidGroup, pc->hfInput, szBase, sizeof szBase) != NO_ERROR)
        strcpy(szBase, ".");
    CHAR szSpec[CB_DIR * 2 + 4];
    if (pc->szDir[0] == '/') snprintf(szSpec, sizeof szSpec, "%s*", pc->szDir);
    else snprintf(szSpec, sizeof szSpec, "%s/%s*", szBase, pc->szDir);
    FILEFINDBUF3 ffb;
    HDIR hdir = HDIR_CREATE;
    ULONG cFound = 0;
    ULONG flAttr = FILE_DIRECTORY | (pc->szPrefix[0] == '.' ? FILE_HIDDEN : 0);
    ULONG cbPrefix = ULONG(strlen(pc->szPrefix));
    if (DosFindFirst(szSpec, &hdir, flAttr, &ffb, sizeof ffb, &cFound, FIL_STANDARD) == NO_ERROR) {
        do {
            if (strncmp(ffb.achName, pc->szPrefix, cbPrefix) != 0) continue;
            if (!pc->cMatches++) {
                strcpy(pc->szCommon, ffb.achName);
                pc->fDirectory = (ffb.attrFile & FILE_DIRECTORY) != 0;
            } else {
                KeepCommon(pc->szCommon, ffb.achName);
            }
            if (pc->cListed < CMATCHES_LISTED)
                snprintf(pc->aszListed[pc->cListed++], CCHMAXPATHCOMP + 1, "%s%s", ffb.achName,
                         (ffb.attrFile & FILE_DIRECTORY) ? "/" : "");
        } while (DosFindNext(hdir, &ffb, sizeof ffb, &cFound) == NO_ERROR);
        DosFindClose(hdir);
    }
    qsort(pc->aszListed, pc->cListed, sizeof pc->aszListed[0], CompareNames);
    if (!WinPostMsg(pc->hwndInput, UM_COMPLETION, MPFROMP(pc), MPVOID)) free(pc);
}

// The word before the cursor, as a shell splits it: its last part (after
// the last "/") goes into szPrefix, the rest into szDir, backslashes taken
// away and a leading "~" or "$HOME" made the home directory.
static BOOL SplitWord(PCSZ pszLine, ULONG iCaret, PCOMPLETION pc) {
    CHAR szWord[CB_LINE_MAX];
    ULONG cchWord = 0, iPart = 0;
    iReplaceFrom = 0;
    for (ULONG i = 0; i < iCaret; ++i) {
        CHAR ch = pszLine[i];
        if (ch == '\\' && i + 1 < iCaret) {
            szWord[cchWord++] = pszLine[++i];
            continue;
        }
        if (IsWordBreak(ch)) {
            cchWord = iPart = 0;
            iReplaceFrom = i + 1;
            continue;
        }
        szWord[cchWord++] = ch;
        if (ch == '/') {
            iPart = cchWord;
            iReplaceFrom = i + 1;
        }
    }
    szWord[cchWord] = 0;
    if (strlen(szWord + iPart) >= sizeof pc->szPrefix) return FALSE;
    strcpy(pc->szPrefix, szWord + iPart);
    szWord[iPart] = 0;
    PCSZ pszHome = getenv("HOME");
    PCSZ pszRest = szWord;
    CHAR szDir[CB_DIR];
    szDir[0] = 0;
    if (pszHome && szWord[0] == '~' && (szWord[1] == '/' || !szWord[1])) pszRest = szWord + 1;
    else if (pszHome && !strncmp(szWord, "$HOME", 5) && (szWord[5] == '/' || !szWord[5])) pszRest = szWord + 5;
    if (pszRest != szWord) snprintf(szDir, sizeof szDir, "%s", pszHome);
    if (strlen(szDir) + strlen(pszRest) >= sizeof pc->szDir) return FALSE;
    strcat(szDir, pszRest);
    strcpy(pc->szDir, szDir);
    return TRUE;
}

// The line with [iReplaceFrom, caret) replaced by pszText; FALSE when it does not fit.
static BOOL ReplacePart(HWND hwndInput, PCSZ pszText) {
    CHAR szLine[CB_LINE_MAX];
    ULONG cchText = ULONG(strlen(pszText));
    if (strlen(szAskedLine) - (iAskedCaret - iReplaceFrom) + cchText > CB_LINE_MAX - 3) return FALSE;
    snprintf(szLine, sizeof szLine, "%.*s%s%s", int(iReplaceFrom), szAskedLine, pszText, szAskedLine + iAskedCaret);
    WinSetWindowText(hwndInput, szLine);
    ULONG iCaret = iReplaceFrom + cchText;
    WinSendMsg(hwndInput, EM_SETSEL, MPFROM2SHORT(iCaret, iCaret), MPVOID);
    strcpy(szAskedLine, szLine);
    iAskedCaret = iCaret;
    return TRUE;
}

BOOL CompleteFileName(HWND hwndInput) {
    if (InputHidden()) return TRUE;  // a secret is neither looked at nor shown
    if (fPending) return TRUE;       // one look-up at a time
    WinQueryWindowText(hwndInput, sizeof szAskedLine, szAskedLine);
    MRESULT mrSel = WinSendMsg(hwndInput, EM_QUERYSEL, MPVOID, MPVOID);
    iAskedCaret = SHORT2FROMMP(mrSel);
    PCOMPLETION pc = static_cast<PCOMPLETION>(calloc(1, sizeof(COMPLETION)));
    if (!pc || !SplitWord(szAskedLine, iAskedCaret, pc)) {
        free(pc);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return TRUE;
    }
    // "~" and "$HOME" alone are the home directory: a "/" completes them.
    if (!pc->szDir[0] && getenv("HOME") && (!strcmp(pc->szPrefix, "~") || !strcmp(pc->szPrefix, "$HOME")) &&
        iAskedCaret - iReplaceFrom == strlen(pc->szPrefix)) {
        CHAR szHome[CCHMAXPATHCOMP + 2];
        snprintf(szHome, sizeof szHome, "%s/", pc->szPrefix);
        if (!ReplacePart(hwndInput, szHome)) WinAlarm(HWND_DESKTOP, WA_WARNING);
        free(pc);
        return TRUE;
    }
    pc->ulSerial = ++ulSerial;
    pc->hwndInput = hwndInput;
    pc->pidGroup = CommandHasEnded() ? 0 : pidCommand;
    pc->hfInput = hfInWrite;
    if (_beginthread(CompletionThread, nullptr, CB_COMPLETION_STACK, pc) == -1) {
        free(pc);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return TRUE;
    }
    fPending = TRUE;
    WinStartTimer(0, hwndInput, ID_COMPLETION_TIMER, COMPLETION_MS);
    return TRUE;
}

void CompletionTimedOut(HWND hwndInput) {
    WinStopTimer(0, hwndInput, ID_COMPLETION_TIMER);
    if (!fPending) return;
    fPending = FALSE;  // its answer, when it comes, is dropped
    WinAlarm(HWND_DESKTOP, WA_WARNING);
}

static void ListMatches(HWND hwndInput, PCOMPLETION pc) {
    CHAR szListing[CB_LISTING];
    CHAR szShown[CCHMAXPATHCOMP * 3 + 1];
    ULONG iOut = 0;
    const auto put = [&](PCSZ psz) {
        ULONG cb = ULONG(strlen(psz));
        if (iOut + cb + 2 > sizeof szListing) return FALSE;
        memcpy(szListing + iOut, psz, cb);
        iOut += cb;
        return TRUE;
    };
    put("[");
    ULONG cShown = 0;
    for (; cShown < pc->cListed; ++cShown) {
        ShowName(pc->aszListed[cShown], szShown, sizeof szShown);
        if (iOut + strlen(szShown) + 40 > sizeof szListing) break;  // room for what says how many more
        if (cShown) put("  ");
        put(szShown);
    }
    if (pc->cMatches > cShown) {
        CHAR szMore[40];
        snprintf(szMore, sizeof szMore, "  and %lu more", static_cast<unsigned long>(pc->cMatches - cShown));
        put(szMore);
    }
    put("]");
    szListing[iOut] = 0;
    AppendNote(WinQueryWindow(hwndInput, QW_OWNER), szListing);
}

static void ApplyCompletion(HWND hwndInput, PCOMPLETION pc) {
    CHAR szInsert[CB_INSERT];
    if (!pc->cMatches) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    EscapeName(pc->szCommon, szInsert, sizeof szInsert - 1);
    if (pc->cMatches == 1) {
        if (pc->fDirectory) strcat(szInsert, "/");
        if (!ReplacePart(hwndInput, szInsert)) WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    BOOL fSecondTab = iListCaret == iAskedCaret && !strcmp(szListLine, szAskedLine);
    if (strlen(pc->szCommon) > strlen(pc->szPrefix)) {
        if (!ReplacePart(hwndInput, szInsert)) WinAlarm(HWND_DESKTOP, WA_WARNING);
    } else if (fSecondTab) {
        ListMatches(hwndInput, pc);
    } else {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    strcpy(szListLine, szAskedLine);  // the next Tab on this line lists
    iListCaret = iAskedCaret;
}

MRESULT CompletionDone(HWND hwndInput, MPARAM mp1) {
    PCOMPLETION pc = static_cast<PCOMPLETION>(PVOIDFROMMP(mp1));
    if (fPending && pc->ulSerial == ulSerial) {
        WinStopTimer(0, hwndInput, ID_COMPLETION_TIMER);
        fPending = FALSE;
        CHAR szLine[CB_LINE_MAX];
        WinQueryWindowText(hwndInput, sizeof szLine, szLine);
        // What was typed meanwhile wins; a cursor moved meanwhile comes back
        // to where the completion goes.
        if (!InputHidden() && !strcmp(szLine, szAskedLine)) ApplyCompletion(hwndInput, pc);
    }
    free(pc);
    return MRFROMLONG(0);
}
