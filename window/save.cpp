// "Save output…": a small dialog asks for a file name, pre-filled with the
// command's working directory and a name made of the command and the time,
// and writes the pane's text there as it is shown: UTF-8, one line feed
// ending each line, none of the escape sequences the command wrote.  The
// text goes to a new file beside the chosen one, which it then replaces in
// one step, so that a failure (no permission, a full disk) leaves nothing
// half-written under that name; what went wrong is said in the dialog.  A
// file that exists is replaced only when Save is chosen a second time.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "window/console.h"

#define CCH_PATH 1024
#define CCH_NAME_FROM_COMMAND 40
#define CB_WRITE 65536
#define TEMP_TRIES 100

static HWND hwndSaveClient = 0;          // the console whose pane the open dialog saves
static CHAR szReplacing[CCH_PATH] = "";  // the file the user was warned exists: Save again replaces it

// "make-j8" from "make -j8", "build.sh" from "./tools/build.sh": the
// program without its folder, then letters, digits, '.', '_' and '-' kept,
// any run of others one '-'.
static void NameFromCommand(PCSZ pszCommand, PCHAR pchName, ULONG cbName) {
    ULONG cch = 0;
    PCSZ pszBlank = strchr(pszCommand, ' ');
    for (PCSZ pch = pszCommand; *pch && (!pszBlank || pch < pszBlank); pch++)
        if (*pch == '/' && pch[1] && pch[1] != ' ') pszCommand = pch + 1;
    for (PCSZ pch = pszCommand; *pch && cch + 1 < cbName && cch < CCH_NAME_FROM_COMMAND; pch++) {
        CHAR ch = *pch;
        BOOL fKept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                     ch == '_' || ch == '-';
        if (!fKept) ch = '-';
        if (ch != '-' || (cch && pchName[cch - 1] != '-')) pchName[cch++] = ch;
    }
    while (cch && pchName[cch - 1] == '-') cch--;
    pchName[cch] = 0;
    if (!cch || pchName[0] == '.') snprintf(pchName, cbName, "output");
}

// Where the command is now, else where the window runs.
static void CommandDirectory(PCHAR pchDir, ULONG cbDir) {
    if (pidCommand && !CommandHasEnded() && DosQueryForegroundDir(pidCommand, hfInWrite, pchDir, cbDir) == NO_ERROR)
        return;
    ULONG cb = cbDir;
    if (DosQueryCurrentDir(0, pchDir, &cb) != NO_ERROR) snprintf(pchDir, cbDir, ".");
}

void SuggestSaveName(HWND hwndClient, PCHAR pchFile, ULONG cbFile) {
    CHAR szCommand[256] = "";
    WinQueryWindowText(WinQueryWindow(hwndClient, QW_OWNER), sizeof szCommand, szCommand);
    CHAR szName[CCH_NAME_FROM_COMMAND + 1];
    NameFromCommand(szCommand, szName, sizeof szName);
    CHAR szDir[CCH_PATH];
    CommandDirectory(szDir, sizeof szDir);
    time_t t = time(nullptr);
    struct tm tmNow;
    localtime_r(&t, &tmNow);
    CHAR szTime[32];
    strftime(szTime, sizeof szTime, "%Y%m%d-%H%M%S", &tmNow);
    if (snprintf(pchFile, cbFile, "%s%s%s-%s.txt", szDir, strcmp(szDir, "/") ? "/" : "", szName, szTime) >= int(cbFile))
        snprintf(pchFile, cbFile, "%s-%s.txt", szName, szTime);
}

// Every byte, however many writes it takes.
static APIRET WriteAll(HFILE hf, PCSZ pch, ULONG cb) {
    while (cb) {
        ULONG cbWritten = 0;
        APIRET rc = DosWrite(hf, pch, cb, &cbWritten);
        if (rc != NO_ERROR) return rc;
        if (!cbWritten) return ERROR_DISK_FULL;
        pch += cbWritten;
        cb -= cbWritten;
    }
    return NO_ERROR;
}

// The text as shown: a CR that ends a line with its LF goes, and the last
// line gets its LF too.
static APIRET WriteLines(HFILE hf, PCSZ pchText, ULONG cbText) {
    static CHAR achOut[CB_WRITE];
    ULONG cbOut = 0;
    for (ULONG i = 0; i < cbText; i++) {
        if (pchText[i] == '\r' && i + 1 < cbText && pchText[i + 1] == '\n') continue;
        achOut[cbOut++] = pchText[i];
        if (cbOut == sizeof achOut) {
            APIRET rc = WriteAll(hf, achOut, cbOut);
            if (rc != NO_ERROR) return rc;
            cbOut = 0;
        }
    }
    if (cbText && pchText[cbText - 1] != '\n') achOut[cbOut++] = '\n';
    return WriteAll(hf, achOut, cbOut);
}

// A new file of our own beside pszFile, in its directory, so that the move onto it is one step.
static APIRET OpenTempBeside(PCSZ pszFile, PCHAR pchTemp, ULONG cbTemp, PHFILE phf) {
    PCSZ pszSlash = strrchr(pszFile, '/');
    int cchDir = pszSlash ? int(pszSlash - pszFile) + 1 : 0;
    PCSZ pszBase = pszFile + cchDir;
    APIRET rc = ERROR_ACCESS_DENIED;
    for (int i = 0; i < TEMP_TRIES; i++) {
        if (snprintf(pchTemp, cbTemp, "%.*s.%s.saving-%d", cchDir, pszFile, pszBase, i) >= int(cbTemp))
            return ERROR_INVALID_PARAMETER;
        ULONG ulAction;
        rc = DosOpen(pchTemp, phf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                     OPEN_ACCESS_WRITEONLY, nullptr);
        if (rc != ERROR_FILE_EXISTS) return rc;
    }
    return rc;
}

APIRET SaveTextToFile(PCSZ pszFile, PCSZ pchText, ULONG cbText) {
    CHAR szTemp[CCH_PATH + 64];
    HFILE hf;
    APIRET rc = OpenTempBeside(pszFile, szTemp, sizeof szTemp, &hf);
    if (rc != NO_ERROR) return rc;
    rc = WriteLines(hf, pchText, cbText);
    if (rc == NO_ERROR) rc = DosResetBuffer(hf);
    APIRET rcClose = DosClose(hf);
    if (rc == NO_ERROR) rc = rcClose;
    if (rc == NO_ERROR) rc = DosMove(szTemp, pszFile);
    if (rc != NO_ERROR) DosDelete(szTemp);
    return rc;
}

// What the user reads in the dialog when saving failed.
static void FailureText(APIRET rc, PCHAR pchText, ULONG cbText) {
    switch (rc) {
    case ERROR_ACCESS_DENIED: snprintf(pchText, cbText, "Not saved: there is no permission to write there."); break;
    case ERROR_DISK_FULL: snprintf(pchText, cbText, "Not saved: the disk is full."); break;
    case ERROR_PATH_NOT_FOUND: snprintf(pchText, cbText, "Not saved: that folder does not exist."); break;
    default: snprintf(pchText, cbText, "Not saved (error %u).", unsigned(rc)); break;
    }
}

// The pane's whole text, in a heap block the caller frees.
static PCHAR PaneText(HWND hwndClient, PULONG pcb) {
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    ULONG cb = 0;
    WinSendMsg(hwndOutput, MLM_EXPORTTEXT, MPVOID, MPFROMP(&cb));
    PCHAR pch = static_cast<PCHAR>(malloc(cb + 1));
    if (!pch) return nullptr;
    WinSendMsg(hwndOutput, MLM_EXPORTTEXT, MPFROMP(pch), MPFROMP(&cb));
    *pcb = cb;
    return pch;
}

// A name without a folder is in the command's; "~/" is the home folder.
// FALSE when the whole name does not fit.
static BOOL FullName(PCSZ pszTyped, PCHAR pchFile, ULONG cbFile) {
    PCSZ pszHome = getenv("HOME");
    int cch;
    if (pszTyped[0] == '/') {
        cch = snprintf(pchFile, cbFile, "%s", pszTyped);
    } else if (pszTyped[0] == '~' && pszTyped[1] == '/' && pszHome) {
        cch = snprintf(pchFile, cbFile, "%s%s", pszHome, pszTyped + 1);
    } else {
        CHAR szDir[CCH_PATH];
        CommandDirectory(szDir, sizeof szDir);
        cch = snprintf(pchFile, cbFile, "%s/%s", szDir, pszTyped);
    }
    return cch >= 0 && ULONG(cch) < cbFile;
}

static void SayInDialog(HWND hwndDlg, PCSZ pszText) {
    WinSetWindowText(WinWindowFromID(hwndDlg, ID_SAVEMESSAGE), pszText);
}

static MRESULT SaveChosen(HWND hwndDlg) {
    CHAR szTyped[CCH_PATH];
    szTyped[0] = 0;
    WinQueryWindowText(WinWindowFromID(hwndDlg, ID_SAVENAME), sizeof szTyped, szTyped);
    if (!szTyped[0]) {
        SayInDialog(hwndDlg, "Give the file a name.");
        return MRFROMLONG(0);
    }
    CHAR szFile[CCH_PATH];
    if (!FullName(szTyped, szFile, sizeof szFile)) {
        SayInDialog(hwndDlg, "That name is too long.");
        return MRFROMLONG(0);
    }
    FILESTATUS3 fs;
    BOOL fExists = DosQueryPathInfo(szFile, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
    if (fExists && (fs.attrFile & FILE_DIRECTORY)) {
        SayInDialog(hwndDlg, "That is a folder: give a file name in it.");
        return MRFROMLONG(0);
    }
    // Moving the saved file onto a device, a pipe or a socket would put a
    // plain file in its place, and so end it for every other user.
    if (fExists && (fs.attrFile & FILE_SYSTEM)) {
        SayInDialog(hwndDlg, "That is a device, not a file: give another name.");
        return MRFROMLONG(0);
    }
    if (fExists && strcmp(szReplacing, szFile) != 0) {
        strcpy(szReplacing, szFile);  // both CCH_PATH
        SayInDialog(hwndDlg, "A file of that name exists. Choose Replace to write over it.");
        WinSetWindowText(WinWindowFromID(hwndDlg, DID_OK), "Replace");
        return MRFROMLONG(0);
    }
    ULONG cbText = 0;
    PCHAR pchText = PaneText(hwndSaveClient, &cbText);
    APIRET rc = pchText ? SaveTextToFile(szFile, pchText, cbText) : ERROR_NOT_ENOUGH_MEMORY;
    free(pchText);
    if (rc != NO_ERROR) {
        CHAR szWhy[160];
        FailureText(rc, szWhy, sizeof szWhy);
        SayInDialog(hwndDlg, szWhy);
        return MRFROMLONG(0);
    }
    SayInDialog(hwndDlg, "");
    WinDismissDlg(hwndDlg, DID_OK);
    return MRFROMLONG(0);
}

// Another name is saved afresh: the warning was for the name before.
static MRESULT NameChanged(HWND hwndDlg) {
    if (!szReplacing[0]) return MRFROMLONG(0);
    szReplacing[0] = 0;
    SayInDialog(hwndDlg, "");
    WinSetWindowText(WinWindowFromID(hwndDlg, DID_OK), "Save");
    return MRFROMLONG(0);
}

// Over the console window, near its top.
static void PlaceOverConsole(HWND hwndDlg) {
    SWP swpDlg, swpFrame;
    WinQueryWindowPos(hwndDlg, &swpDlg);
    WinQueryWindowPos(WinQueryWindow(hwndSaveClient, QW_OWNER), &swpFrame);
    LONG x = swpFrame.x + (swpFrame.cx - swpDlg.cx) / 2;
    LONG y = swpFrame.y + swpFrame.cy - swpDlg.cy - swpFrame.cy / 6;
    WinSetWindowPos(hwndDlg, HWND_TOP, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, SWP_MOVE);
}

static MRESULT InitSaveDlg(HWND hwndDlg, MPARAM mp1, MPARAM mp2) {
    CHAR szFile[CCH_PATH];
    SuggestSaveName(hwndSaveClient, szFile, sizeof szFile);
    HWND hwndName = WinWindowFromID(hwndDlg, ID_SAVENAME);
    WinSetWindowText(hwndName, szFile);
    szReplacing[0] = 0;
    PlaceOverConsole(hwndDlg);
    WinSetFocus(HWND_DESKTOP, hwndName);
    WinDefDlgProc(hwndDlg, WM_INITDLG, mp1, mp2);
    return MRFROMLONG(TRUE);  // the focus is set
}

MRESULT SaveDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return InitSaveDlg(hwnd, mp1, mp2);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) return SaveChosen(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_SAVENAME && SHORT2FROMMP(mp1) == EN_CHANGE) return NameChanged(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

HWND LoadSaveDialog(HWND hwndClient) {
    hwndSaveClient = hwndClient;
    return WinLoadDlg(HWND_DESKTOP, WinQueryWindow(hwndClient, QW_OWNER), SaveDlgProc, 0, ID_SAVEOUTPUT, nullptr);
}

MRESULT SaveOutput(HWND hwndClient) {
    static BOOL fOpen = FALSE;
    if (fOpen) return MRFROMLONG(0);  // the dialog is open already
    fOpen = TRUE;
    HWND hwndDlg = LoadSaveDialog(hwndClient);
    if (hwndDlg) {
        WinProcessDlg(hwndDlg);
        WinDestroyWindow(hwndDlg);
    }
    fOpen = FALSE;
    return MRFROMLONG(0);
}
