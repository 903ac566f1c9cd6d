// The command the window started: the user's signals to it, and its end
// shown in the output pane.
#include <cstdio>

#include "settings/history_store.h"
#include "window/console.h"

#define CB_END_LINE 96
#define CB_SIGNAL_NAME 32
#define CB_NOTIFY_TITLE 256
#define NOTIFY_AFTER_MS 10000  // a command that ran this long tells of its end beyond the window

#define LEFTBEHIND_LOOK_MS 500

PID pidCommand = 0;
static BOOL fCommandEnded = FALSE;
static BOOL fLeftBehind = FALSE;    // the command has ended, and may have left processes running
static ULONG ulCommandStarted = 0;  // when it started, WinGetCurrentTime

static void SetItemAttr(HWND hwndClient, USHORT idItem, USHORT fsMask, USHORT fsAttr) {
    WinSetContextMenuItemAttr(WinWindowFromID(hwndClient, ID_OUTPUT), idItem, fsMask, fsAttr);
    WinSetContextMenuItemAttr(WinWindowFromID(hwndClient, ID_INPUT), idItem, fsMask, fsAttr);
}

static void AddItems(HWND hwndControl) {
    WinAddContextMenuItem(hwndControl, IDM_INTERRUPT, "Interrupt");
    WinAddContextMenuItem(hwndControl, IDM_ENDOFINPUT, "End of input");
    WinAddContextMenuItem(hwndControl, IDM_KILL, "Kill");
}

void AddCommandMenuItems(HWND hwndClient) {
    AddItems(WinWindowFromID(hwndClient, ID_OUTPUT));
    AddItems(WinWindowFromID(hwndClient, ID_INPUT));
}

void SetCommandMenuItemAttr(HWND hwndClient, USHORT idItem, USHORT fsMask, USHORT fsAttr) {
    SetItemAttr(hwndClient, idItem, fsMask, fsAttr);
}

// Once the command has ended, what it left running gets the signal.
void InterruptCommand(HWND hwndClient) {
    (void)hwndClient;
    APIRET rc = pidCommand    ? DosSendSignalException(pidCommand, XCPT_SIGNAL_INTR)
                : fLeftBehind ? DosSignalDescendants(DSD_INTERRUPT)
                              : ERROR_INVALID_PROCID;
    if (rc != NO_ERROR) WinAlarm(HWND_DESKTOP, WA_WARNING);
}

void KillCommand(HWND hwndClient) {
    (void)hwndClient;
    APIRET rc = pidCommand    ? DosKillProcess(DKP_PROCESSTREE, pidCommand)
                : fLeftBehind ? DosSignalDescendants(DSD_KILL)
                              : ERROR_INVALID_PROCID;
    if (rc != NO_ERROR) WinAlarm(HWND_DESKTOP, WA_WARNING);
}

// Interrupt and Kill stay for what the command left running, until that ends too.
static void GreyWhenNothingIsLeft(HWND hwndClient) {
    ULONG cLeft = 0;
    if (fLeftBehind && DosQueryDescendants(&cLeft) == NO_ERROR && cLeft) {
        WinStartTimer(0, hwndClient, ID_LEFTBEHIND_TIMER, LEFTBEHIND_LOOK_MS);
        return;
    }
    fLeftBehind = FALSE;
    WinStopTimer(0, hwndClient, ID_LEFTBEHIND_TIMER);
    SetItemAttr(hwndClient, IDM_INTERRUPT, MIA_DISABLED, MIA_DISABLED);
    SetItemAttr(hwndClient, IDM_ENDOFINPUT, MIA_DISABLED, MIA_DISABLED);
    SetItemAttr(hwndClient, IDM_KILL, MIA_DISABLED, MIA_DISABLED);
}

MRESULT LookAtLeftBehind(HWND hwndClient) {
    GreyWhenNothingIsLeft(hwndClient);
    return MRFROMLONG(0);
}

void StartCommandLife(void) {
    fCommandEnded = FALSE;
    fLeftBehind = FALSE;
    ulCommandStarted = WinGetCurrentTime(0);
}

BOOL CommandHasEnded(void) { return fCommandEnded; }

BOOL CommandLeftProcesses(void) { return fLeftBehind; }

// A command that ran long enough to be left alone gets a desktop
// notification: its text and the end line, unless the user turned it off.
static void NotifyEnd(HWND hwndFrame, PCSZ pszLine) {
    CHAR szTitle[CB_NOTIFY_TITLE];
    if (QueryCommandFlag(HISTF_NONOTIFY) || WinGetCurrentTime(0) - ulCommandStarted < NOTIFY_AFTER_MS) return;
    WinQueryWindowText(hwndFrame, sizeof szTitle, szTitle);
    WinNotifyUser(hwndFrame, szTitle, pszLine);
}

// "[exited with status 3]", "[killed by signal 9 (SIGKILL)]".
static void FormatEnd(PCHAR pchLine, ULONG cbLine, USHORT usCode, USHORT usValue) {
    if (usCode != TC_SIGNAL) {
        snprintf(pchLine, cbLine, "[exited with status %u]", unsigned(usValue));
        return;
    }
    CHAR szName[CB_SIGNAL_NAME];
    if (DosQuerySignalName(usValue, szName, sizeof szName) != NO_ERROR) szName[0] = 0;
    if (szName[0]) snprintf(pchLine, cbLine, "[killed by signal %u (%s)]", unsigned(usValue), szName);
    else snprintf(pchLine, cbLine, "[killed by signal %u]", unsigned(usValue));
}

MRESULT ShowCommandEnd(HWND hwndClient, MPARAM mp1, MPARAM mp2) {
    (void)mp1;
    CHAR szLine[CB_END_LINE];
    FormatEnd(szLine, sizeof szLine, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    // The command's output is over: a sequence or a colour it left unfinished
    // does not take the line.
    StartOutputMode(hwndClient);
    AppendNote(hwndClient, szLine);
    fCommandEnded = TRUE;
    pidCommand = 0;
    fLeftBehind = TRUE;
    GreyWhenNothingIsLeft(hwndClient);
    // A window in the background asks to be looked at: the command is done.
    HWND hwndFrame = WinQueryWindow(hwndClient, QW_OWNER);
    if (WinQueryActiveWindow(HWND_DESKTOP) != hwndFrame) {
        WinFlashWindow(hwndFrame, TRUE);
        NotifyEnd(hwndFrame, szLine);
    }
    return MRFROMLONG(0);
}
