// The askpass mode: ssh, sudo and git, finding no terminal to ask on, run
// the program as named by SSH_ASKPASS, SUDO_ASKPASS or GIT_ASKPASS with
// their prompt as the argument.  A small modal dialog shows the prompt over
// the console window the command runs in, with a field for the answer (its
// characters hidden unless a user name is asked for) and OK and Cancel, or
// Yes and No for a yes/no question.  The answer and a line feed go to
// standard output and the status is 0; Cancel, Escape or closing the
// dialog give status 1 and no output.
#include <cstdio>

#include "window/console.h"

#define CB_ANSWER 1024         // the longest answer, with its line feed and zero
#define CCH_PROMPT_SHOWN 1000  // bytes of the prompt shown whole; of a longer one,
#define CCH_PROMPT_HEAD 200    // its start
#define CCH_PROMPT_TAIL 400    // and its end, with an ellipsis between
#define CB_PROMPT_SHOWN (3 * CCH_PROMPT_SHOWN + 8)
#define CLINES_PROMPT_MAX 14  // lines the dialog makes room for
#define CCOLUMNS_DIALOG 60    // its width, in average characters
#define CX_MARGIN 12          // pixels at scale 1, as the next three
#define CX_GAP 8
#define CY_BUTTON_PAD 10  // a button's height beyond a line of text
#define CY_FIELD_PAD 8    // the field's, the same
#define CCOLUMNS_BUTTON 10
#define SZ_REPLACEMENT "\xEF\xBF\xBD"  // U+FFFD: what stands for a byte that cannot be shown

enum { FORM_SECRET, FORM_NAME, FORM_YESNO, FORM_NOTICE };

static CHAR achAnswer[CB_ANSWER];  // the field's text once OK is chosen

// The length of the UTF-8 sequence at pch, 0 when it is not a valid one.
static ULONG SequenceLength(const UCHAR* pch) {
    UCHAR b = pch[0];
    if (b < 0x80) return 1;
    ULONG cb = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (!cb) return 0;
    UCHAR lo = 0x80, hi = 0xBF;  // the second byte's range: narrower after E0, ED, F0, F4
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (pch[1] < lo || pch[1] > hi) return 0;
    for (ULONG i = 2; i < cb; i++)
        if (pch[i] < 0x80 || pch[i] > 0xBF) return 0;
    return cb;
}

// Appends the bytes from pch to pchEnd as the dialog shows them: line
// feeds kept, tabs as blanks, each other control character (C0, DEL, C1)
// and each byte of invalid UTF-8 as U+FFFD.  Returns the new end.
static ULONG AppendShowable(const UCHAR* pch, const UCHAR* pchEnd, PCHAR pchOut, ULONG off, ULONG cbOut) {
    while (pch < pchEnd && *pch && off + 8 < cbOut) {
        ULONG cb = SequenceLength(pch);
        BOOL fControl = cb == 1 ? (*pch < 0x20 && *pch != '\n' && *pch != '\t') || *pch == 0x7F
                                : cb == 2 && pch[0] == 0xC2 && pch[1] < 0xA0;
        if (!cb || fControl) {
            strcpy(pchOut + off, SZ_REPLACEMENT);
            off += 3;
            cb = cb ? cb : 1;
        } else if (*pch == '\t') {
            pchOut[off++] = ' ';
        } else {
            memcpy(pchOut + off, pch, cb);
            off += cb;
        }
        pch += cb;
    }
    return off;
}

// The prompt as the dialog shows it.  One longer than CCH_PROMPT_SHOWN
// bytes keeps its start and its end, where the question is, with an
// ellipsis between them.
static void MakeShowable(PCSZ pszPrompt, PCHAR pchOut, ULONG cbOut) {
    const UCHAR* pch = reinterpret_cast<const UCHAR*>(pszPrompt);
    const ULONG cb = ULONG(strlen(pszPrompt));
    ULONG off = 0;
    if (cb <= CCH_PROMPT_SHOWN) {
        off = AppendShowable(pch, pch + cb, pchOut, off, cbOut);
    } else {
        off = AppendShowable(pch, pch + CCH_PROMPT_HEAD, pchOut, off, cbOut);
        strcpy(pchOut + off, "\xE2\x80\xA6");  // an ellipsis: the middle is left out
        off += 3;
        const UCHAR* pchTail = pch + cb - CCH_PROMPT_TAIL;
        for (int i = 0; i < 3 && (*pchTail & 0xC0) == 0x80; i++) pchTail++;  // from a character's start
        off = AppendShowable(pchTail, pch + cb, pchOut, off, cbOut);
    }
    pchOut[off] = 0;
}

// The lines the prompt takes in the dialog, when each holds cColumns characters.
static LONG PromptLines(PCSZ pszShown, LONG cColumns) {
    LONG cLines = 0, cChars = 0;
    for (PCSZ pch = pszShown;; pch++) {
        if (!*pch || *pch == '\n') {
            cLines += cChars ? (cChars + cColumns - 1) / cColumns : 1;
            cChars = 0;
            if (!*pch) break;
        } else if ((static_cast<UCHAR>(*pch) & 0xC0) != 0x80) {
            cChars++;
        }
    }
    return cLines < CLINES_PROMPT_MAX ? cLines : CLINES_PROMPT_MAX;
}

static int FormOf(PCSZ pszPrompt) {
    PCSZ pszKind = getenv("SSH_ASKPASS_PROMPT");
    if (pszKind && strcmp(pszKind, "confirm") == 0) return FORM_YESNO;
    if (pszKind && strcmp(pszKind, "none") == 0) return FORM_NOTICE;
    if (IsYesNoQuestion(pszPrompt)) return FORM_YESNO;
    return IsNamePrompt(pszPrompt) ? FORM_NAME : FORM_SECRET;
}

static MRESULT AskPassCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) == DID_OK) {
        WinQueryWindowText(WinWindowFromID(hwnd, ID_ASKANSWER), CB_ANSWER - 1, achAnswer);
        WinSetWindowText(WinWindowFromID(hwnd, ID_ASKANSWER), "");
    }
    return WinDefDlgProc(hwnd, WM_COMMAND, mp1, mp2);  // ends the dialog with the command's id
}

static MRESULT AskPassDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND: return AskPassCommand(hwnd, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

static HWND AddControl(HWND hwndDlg, PCSZ pszClass, PCSZ pszText, ULONG flStyle, ULONG id) {
    return WinCreateWindow(hwndDlg, pszClass, pszText, flStyle, 0, 0, 0, 0, hwndDlg, HWND_TOP, id, nullptr, nullptr);
}

// Builds the dialog for the form, hidden, laid out for the prompt's lines:
// text by the font's metrics, margins and gaps at the window's scale.
static HWND MakeAskPassDlg(PCSZ pszShown, int iForm) {
    ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU;
    HWND hwndDlg =
        WinCreateWindow(HWND_DESKTOP, WC_FRAME, "mervolat", 0, 0, 0, 0, 0, 0, HWND_TOP, ID_ASKPASS, &flFrame, nullptr);
    if (!hwndDlg) return 0;
    WinSubclassWindow(hwndDlg, AskPassDlgProc);
    WinSendMsg(hwndDlg, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, 0, ID_CONSOLE)), MPVOID);
    BOOL fYesNo = iForm == FORM_YESNO, fField = iForm == FORM_SECRET || iForm == FORM_NAME;
    HWND hwndPrompt =
        AddControl(hwndDlg, WC_STATIC, pszShown, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK, ID_ASKPROMPT);
    HWND hwndField = 0;
    if (fField) {
        ULONG flField =
            WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL | (iForm == FORM_SECRET ? ES_UNREADABLE : 0);
        hwndField = AddControl(hwndDlg, WC_ENTRYFIELD, "", flField, ID_ASKANSWER);
        WinSendMsg(hwndField, EM_SETTEXTLIMIT, MPFROMLONG(CB_ANSWER - 2), MPVOID);
    }
    // No is the default of a question: Enter alone never says yes.
    HWND hwndFirst =
        AddControl(hwndDlg, WC_BUTTON, fYesNo ? "Yes" : "OK",
                   WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (fYesNo ? 0 : BS_DEFAULT), fYesNo ? ID_ASKYES : DID_OK);
    HWND hwndSecond =
        AddControl(hwndDlg, WC_BUTTON, fYesNo ? "No" : "Cancel",
                   WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (fYesNo ? BS_DEFAULT : 0), fYesNo ? ID_ASKNO : DID_CANCEL);
    if (iForm == FORM_NOTICE) WinShowWindow(hwndSecond, FALSE);

    FONTMETRICS fm;
    memset(&fm, 0, sizeof fm);
    HPS hps = WinGetPS(hwndDlg);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    LONG cxChar = fm.lAveCharWidth > 0 ? fm.lAveCharWidth : 8;
    LONG cyLine = fm.lMaxBaselineExt > 0 ? fm.lMaxBaselineExt : 16;
    LONG lScale = WinQuerySysValue(hwndDlg, SV_WINDOWSCALE);
    LONG cxMargin = ScaledPixels(CX_MARGIN, lScale), cxGap = ScaledPixels(CX_GAP, lScale);
    RECTL rclScreen;
    WinQueryWindowRect(HWND_DESKTOP, &rclScreen);
    LONG cx = CCOLUMNS_DIALOG * cxChar + 2 * cxMargin;
    if (cx > rclScreen.xRight - 2 * cxMargin) cx = rclScreen.xRight - 2 * cxMargin;
    LONG cColumns = (cx - 2 * cxMargin) / cxChar;
    LONG cyPrompt = PromptLines(pszShown, cColumns > 0 ? cColumns : 1) * cyLine;
    LONG cyButton = cyLine + ScaledPixels(CY_BUTTON_PAD, lScale), cxButton = CCOLUMNS_BUTTON * cxChar;
    LONG cyField = cyLine + ScaledPixels(CY_FIELD_PAD, lScale);
    LONG y = cxMargin;
    WinSetWindowPos(hwndSecond, 0, cx - cxMargin - cxButton, y, cxButton, cyButton, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(hwndFirst, 0,
                    cx - cxMargin - (iForm == FORM_NOTICE ? 1 : 2) * cxButton - (iForm == FORM_NOTICE ? 0 : cxGap), y,
                    cxButton, cyButton, SWP_MOVE | SWP_SIZE);
    y += cyButton + cxMargin;
    if (hwndField) {
        WinSetWindowPos(hwndField, 0, cxMargin, y, cx - 2 * cxMargin, cyField, SWP_MOVE | SWP_SIZE);
        y += cyField + cxMargin;
    }
    WinSetWindowPos(hwndPrompt, 0, cxMargin, y, cx - 2 * cxMargin, cyPrompt, SWP_MOVE | SWP_SIZE);
    LONG cy = y + cyPrompt + cxMargin;
    WinSetWindowPos(hwndDlg, 0, (rclScreen.xRight - cx) / 2, (rclScreen.yTop - cy) / 2, cx, cy, SWP_MOVE | SWP_SIZE);
    WinSetFocus(HWND_DESKTOP, hwndField ? hwndField : hwndSecond);
    return hwndDlg;
}

// Over the console window the command runs in, when the environment names
// it: by the desktop's handle where it names windows so, else by its id.
static void StandOverConsole(HWND hwndDlg) {
    PCSZ pszHandle = getenv(PARENT_WINDOW_VARIABLE);
    if (pszHandle && *pszHandle && WinSetDesktopOwnerHandle(hwndDlg, pszHandle)) return;
    PCSZ pszWindow = getenv("WINDOWID");
    if (!pszWindow || !*pszWindow) return;
    char* pchEnd = nullptr;
    unsigned long ulId = strtoul(pszWindow, &pchEnd, 10);
    if (*pchEnd == 0 && ulId != 0 && ulId <= 0xFFFFFFFFul) WinSetDesktopOwner(hwndDlg, ULONG(ulId));
}

static void WriteAnswer(PCSZ pszAnswer) {
    ULONG cbWritten;
    DosWrite(1, pszAnswer, ULONG(strlen(pszAnswer)), &cbWritten);
    DosWrite(1, "\n", 1, &cbWritten);
}

static int Failed(PCSZ pszWhat, PCSZ pszWhy) {
    ULONG cbWritten;
    PCSZ apsz[] = {"mervolat: ", pszWhat, pszWhy && *pszWhy ? ": " : "", pszWhy ? pszWhy : "", "\n"};
    for (PCSZ psz : apsz) DosWrite(2, psz, ULONG(strlen(psz)), &cbWritten);
    return 1;
}

HWND CreateAskPassDlg(PCSZ pszPrompt) {
    static CHAR achShown[CB_PROMPT_SHOWN];
    MakeShowable(pszPrompt, achShown, sizeof achShown);
    return MakeAskPassDlg(achShown, FormOf(pszPrompt));
}

int AskPass(PCSZ pszPrompt) {
    if (!pszPrompt) return Failed("the askpass mode needs the prompt as its argument", nullptr);
    HAB hab = WinInitialize(0);
    if (!hab) return Failed("cannot open a window", WinGetErrorText(0));
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq) {
        WinTerminate(hab);
        return Failed("cannot create the message queue", nullptr);
    }
    int iForm = FormOf(pszPrompt);
    int rc = 1;
    HWND hwndDlg = CreateAskPassDlg(pszPrompt);
    if (!hwndDlg) {
        rc = Failed("cannot create the dialog", nullptr);
    } else {
        StandOverConsole(hwndDlg);
        ULONG ulResult = WinProcessDlg(hwndDlg);
        if (ulResult == DID_OK && iForm != FORM_NOTICE) WriteAnswer(achAnswer);
        if (ulResult == ID_ASKYES) WriteAnswer("yes");
        // "no" is an answer to a host key's question; a confirmation says no by its status.
        if (ulResult == ID_ASKNO && !getenv("SSH_ASKPASS_PROMPT")) WriteAnswer("no");
        rc = ulResult == DID_OK || ulResult == ID_ASKYES || (ulResult == ID_ASKNO && !getenv("SSH_ASKPASS_PROMPT")) ? 0
                                                                                                                    : 1;
        WipeBytes(achAnswer, sizeof achAnswer);
        WinDestroyWindow(hwndDlg);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}

// The askpass program is ours, beside the program under ASKPASS_PROGRAM,
// where the user has named none; the window's desktop id goes as WINDOWID,
// as terminals give theirs, and its handle, where the desktop gives one,
// under PARENT_WINDOW_VARIABLE, so that the dialog stands over this window.
// Either one inherited names the window we were started from, not this one:
// it goes where this window has none.
void PointAskPassHere(HWND hwndFrame) {
    static CHAR achAskPass[1024];
    static CHAR achWindowId[16];
    static CHAR achHandle[256];
    if (DosQueryModuleName(0, sizeof achAskPass - sizeof ASKPASS_PROGRAM - 1, achAskPass) == NO_ERROR) {
        PCHAR pchSlash = strrchr(achAskPass, '/');
        if (pchSlash) {
            strcpy(pchSlash + 1, ASKPASS_PROGRAM);
            setenv("SSH_ASKPASS", achAskPass, 0);
            setenv("SUDO_ASKPASS", achAskPass, 0);
            setenv("GIT_ASKPASS", achAskPass, 0);
            setenv("SSH_ASKPASS_REQUIRE", "prefer", 0);
        }
    }
    if (WinQueryDesktopWindowHandle(hwndFrame, achHandle, sizeof achHandle))
        setenv(PARENT_WINDOW_VARIABLE, achHandle, 1);
    else unsetenv(PARENT_WINDOW_VARIABLE);
    ULONG ulId = WinQueryDesktopWindowId(hwndFrame);
    if (!ulId) {
        unsetenv("WINDOWID");
        return;
    }
    snprintf(achWindowId, sizeof achWindowId, "%lu", static_cast<unsigned long>(ulId));
    setenv("WINDOWID", achWindowId, 1);
}
