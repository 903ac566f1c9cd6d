// The output pane's own choices: how much output it keeps, whether long lines
// wrap, whether control characters act or show as written, emptying it, and
// moving through it while the focus stays in the input line.  What the user
// chose is remembered with the command's history.
#include "settings/history_store.h"
#include "window/console.h"

static HWND OutputOf(HWND hwndClient) { return WinWindowFromID(hwndClient, ID_OUTPUT); }

static LONG TextLength(HWND hwndOutput) {
    return LONG(LONGFROMMR(WinSendMsg(hwndOutput, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID)));
}

static void ShowPaneMenuState(HWND hwndClient) {
    WinSetContextMenuItemAttr(OutputOf(hwndClient), IDM_KEEPMORE, MIA_CHECKED,
                              QueryCommandFlag(HISTF_KEEPMORE) ? MIA_CHECKED : 0);
    WinSetContextMenuItemAttr(OutputOf(hwndClient), IDM_WRAP, MIA_CHECKED,
                              QueryCommandFlag(HISTF_WRAP) ? MIA_CHECKED : 0);
    WinSetContextMenuItemAttr(OutputOf(hwndClient), IDM_SHOWCONTROLS, MIA_CHECKED,
                              QueryCommandFlag(HISTF_SHOWCONTROLS) ? MIA_CHECKED : 0);
}

void AddPaneMenuItems(HWND hwndClient) {
    HWND hwndOutput = OutputOf(hwndClient);
    WinAddContextMenuItem(hwndOutput, IDM_FIND, "Find\xE2\x80\xA6");
    WinAddContextMenuItem(hwndOutput, IDM_SAVEOUTPUT, "Save output\xE2\x80\xA6");
    WinAddContextMenuItem(hwndOutput, IDM_CLEAROUTPUT, "Clear output");
    WinAddContextMenuItem(hwndOutput, IDM_KEEPMORE, "Keep more output");
    WinAddContextMenuItem(hwndOutput, IDM_WRAP, "Wrap long lines");
    WinAddContextMenuItem(hwndOutput, IDM_SHOWCONTROLS, "Show control characters");
    WinAddContextMenuItem(WinWindowFromID(hwndClient, ID_INPUT), IDM_FIND, "Find\xE2\x80\xA6");
}

// A smaller limit trims at once, by the same rule as an overflow: whole lines from the top.
static void ApplyTextLimit(HWND hwndClient) {
    HWND hwndOutput = OutputOf(hwndClient);
    LONG cbLimit = QueryCommandFlag(HISTF_KEEPMORE) ? OUTPUT_TEXT_LIMIT_MORE : OUTPUT_TEXT_LIMIT;
    SetOutputLimit(hwndClient, cbLimit);
    LONG cbText = TextLength(hwndOutput);
    if (cbText <= cbLimit) return;
    MLEOVERFLOW overflow = {MLFEFR_TEXTLIMIT, cbText - cbLimit, 0, 0};
    TrimOutput(hwndClient, &overflow);
}

// The pane starts with the given limit; only a command that keeps more changes it.
void ApplyPaneChoices(HWND hwndClient) {
    if (QueryCommandFlag(HISTF_KEEPMORE)) ApplyTextLimit(hwndClient);
    if (QueryCommandFlag(HISTF_WRAP)) WinSendMsg(OutputOf(hwndClient), MLM_SETWRAP, MPFROMLONG(TRUE), MPVOID);
    ShowPaneMenuState(hwndClient);
}

MRESULT ToggleKeepMore(HWND hwndClient) {
    SetCommandFlag(HISTF_KEEPMORE, !QueryCommandFlag(HISTF_KEEPMORE));
    ApplyTextLimit(hwndClient);
    ShowPaneMenuState(hwndClient);
    return MRFROMLONG(0);
}

MRESULT ToggleWrap(HWND hwndClient) {
    SetCommandFlag(HISTF_WRAP, !QueryCommandFlag(HISTF_WRAP));
    WinSendMsg(OutputOf(hwndClient), MLM_SETWRAP, MPFROMLONG(QueryCommandFlag(HISTF_WRAP)), MPVOID);
    ShowPaneMenuState(hwndClient);
    return MRFROMLONG(0);
}

// Output is interpreted as a terminal shows it (carriage returns, backspaces,
// colours), unless the user asked to see the control characters as the
// command wrote them.  Either way the interpreter starts afresh: what a
// sequence left unfinished does not reach into what comes next.
void StartOutputMode(HWND hwndClient) {
    HWND hwndOutput = OutputOf(hwndClient);
    WinSendMsg(hwndOutput, MLM_SETTERMINALMODE, MPFROMLONG(FALSE), MPVOID);
    if (!QueryCommandFlag(HISTF_SHOWCONTROLS)) WinSendMsg(hwndOutput, MLM_SETTERMINALMODE, MPFROMLONG(TRUE), MPVOID);
}

MRESULT ToggleShowControls(HWND hwndClient) {
    SetCommandFlag(HISTF_SHOWCONTROLS, !QueryCommandFlag(HISTF_SHOWCONTROLS));
    StartOutputMode(hwndClient);
    ShowPaneMenuState(hwndClient);
    return MRFROMLONG(0);
}

MRESULT ClearOutput(HWND hwndClient) {
    HWND hwndOutput = OutputOf(hwndClient);
    WinSendMsg(hwndOutput, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(TextLength(hwndOutput)));
    return MRFROMLONG(0);
}

void ScrollPane(HWND hwndClient, USHORT usCommand) {
    WinSendMsg(OutputOf(hwndClient), WM_VSCROLL, MPVOID, MPFROM2SHORT(0, usCommand));
}

BOOL IsCtrlLetter(MPARAM mp1, MPARAM mp2, CHAR chLetter) {
    USHORT fs = SHORT1FROMMP(mp1);
    return (fs & KC_CTRL) && (fs & KC_SCANCODE) && !(fs & (KC_KEYUP | KC_ALT | KC_CHAR | KC_VIRTUALKEY)) &&
           (CHAR1FROMMP(mp2) | 0x20) == chLetter;
}
