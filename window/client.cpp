// The console window's client: holds the output pane and the input line.
#include "settings/settings.h"
#include "window/console.h"

#define CB_READER_STACK 8096

static BOOL fSettingsLoaded = FALSE;  // UM_LOADSETTINGS has been handled (or the close did its work)

static MRESULT CreateClient(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    StartCommandLife();
    fSettingsLoaded = FALSE;
    _beginthread(OutputReaderThread, nullptr, CB_READER_STACK, reinterpret_cast<void*>(ULONG_PTR(hwnd)));
    WinPostMsg(hwnd, UM_LOADSETTINGS, MPVOID, MPVOID);
    return WinDefWindowProc(hwnd, WM_CREATE, mp1, mp2);
}

HFILE hfStartError = 2;  // main points it at a copy of the first standard error

// The pane goes with the window: this is told where the user started us.
static void TellSettingsNotSaved(void) {
    static const CHAR szLine[] = "mervolat: the settings were not saved: the user profile could not be written\n";
    ULONG cbWritten;
    DosWrite(hfStartError, szLine, sizeof szLine - 1, &cbWritten);
}

// Settings and history go in one update: windows closing together each
// wait for the profile once, not once per entry.
static MRESULT LoadClientSettings(HWND hwnd);

static MRESULT CloseClient(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // Closed before its settings were applied: what is saved would be the
    // controls' defaults in place of the stored fonts and colours.
    LoadClientSettings(hwnd);
    BOOL fInUpdate = PrfBeginUpdate(HINI_USERPROFILE);
    BOOL fSaved = SaveSettings(hwnd);
    SaveHistory();
    if (!PrfEndUpdate(HINI_USERPROFILE) && fInUpdate) fSaved = FALSE;
    if (!fSaved) TellSettingsNotSaved();
    return WinDefWindowProc(hwnd, WM_CLOSE, mp1, mp2);
}

// The command rang the bell: a window the user is not looking at asks for attention.
static MRESULT RingBell(HWND hwnd) {
    HWND hwndFrame = WinQueryWindow(hwnd, QW_PARENT);
    if (WinQueryActiveWindow(HWND_DESKTOP) != hwndFrame) WinFlashWindow(hwndFrame, TRUE);
    return MRFROMLONG(0);
}

static MRESULT ControlNotice(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) == ID_OUTPUT && SHORT2FROMMP(mp1) == MLN_OVERFLOW)
        return TrimOutput(hwnd, static_cast<PMLEOVERFLOW>(PVOIDFROMMP(mp2)));
    if (SHORT1FROMMP(mp1) == ID_OUTPUT && SHORT2FROMMP(mp1) == MLN_BELL) return RingBell(hwnd);
    if (SHORT1FROMMP(mp1) == ID_OUTPUT && SHORT2FROMMP(mp1) == MLN_FINDCHANGED) return ShowFindCount(hwnd);
    if (SHORT1FROMMP(mp1) == ID_FINDTEXT && SHORT2FROMMP(mp1) == EN_CHANGE) return FindTextChanged(hwnd);
    if (SHORT1FROMMP(mp1) == ID_INPUT && SHORT2FROMMP(mp1) == EN_MEMERROR) return PasteRefused(hwnd, EN_MEMERROR);
    if (SHORT1FROMMP(mp1) == ID_INPUT && SHORT2FROMMP(mp1) == EN_PASTECUT) return PasteRefused(hwnd, EN_PASTECUT);
    return WinDefWindowProc(hwnd, WM_CONTROL, mp1, mp2);
}

static MRESULT LoadClientSettings(HWND hwnd) {
    if (fSettingsLoaded) return MRFROMLONG(0);
    fSettingsLoaded = TRUE;
    ApplySettings(hwnd);
    AddPaneMenuItems(hwnd);
    AddHideInputItem(hwnd);
    AddCommandMenuItems(hwnd);
    LoadHistory(hwnd);
    SetOutputLimit(hwnd, OUTPUT_TEXT_LIMIT);
    ApplyPaneChoices(hwnd);
    // Output shows as a terminal shows it (progress meters, colours), or as written.
    StartOutputMode(hwnd);
    InstallInputSubclass(hwnd);
    InstallOutputSubclass(hwnd);
    return MRFROMLONG(0);
}

static BOOL IsHistoryKey(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    return (fs & KC_VIRTUALKEY) && !(fs & (KC_KEYUP | KC_SHIFT | KC_CTRL | KC_ALT)) && (vk == VK_UP || vk == VK_DOWN);
}

static BOOL IsTypedText(MPARAM mp1) {
    return (SHORT1FROMMP(mp1) & (KC_CHAR | KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP | KC_CTRL | KC_ALT)) == KC_CHAR;
}

// PageUp and PageDown, which the input line has no use for.
static BOOL IsPageKey(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    return (fs & KC_VIRTUALKEY) && !(fs & (KC_KEYUP | KC_CTRL | KC_ALT)) && (vk == VK_PAGEUP || vk == VK_PAGEDOWN);
}

// Keys the controls leave to their owner: Up and Down in the input line
// walk its history, PageUp and PageDown there scroll the pane; text typed
// while the pane has the focus is typed into the input line.
// F6 moves the focus between the input line and the pane, as between a
// desktop program's panes: from the keyboard alone, the pane can be reached
// to select and copy, and read by a screen reader.
static BOOL IsPaneSwitchKey(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    return (fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_F1 + 5 && !(fs & (KC_KEYUP | KC_CTRL | KC_ALT));
}

static MRESULT SwitchPane(HWND hwnd, HWND hwndFocus) {
    HWND hwndOutput = WinWindowFromID(hwnd, ID_OUTPUT), hwndInput = WinWindowFromID(hwnd, ID_INPUT);
    WinSetFocus(HWND_DESKTOP, hwndFocus == hwndOutput ? hwndInput : hwndOutput);
    return MRFROMLONG(TRUE);
}

static MRESULT ControlKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
    if (FindBarKey(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
    if ((hwndFocus == WinWindowFromID(hwnd, ID_OUTPUT) || hwndFocus == WinWindowFromID(hwnd, ID_INPUT)) &&
        IsPaneSwitchKey(mp1, mp2))
        return SwitchPane(hwnd, hwndFocus);
    if (hwndFocus == WinWindowFromID(hwnd, ID_OUTPUT) && IsCtrlLetter(mp1, mp2, 'f')) return OpenFindBar(hwnd);
    if (hwndFocus == WinWindowFromID(hwnd, ID_OUTPUT) && IsCtrlLetter(mp1, mp2, 's')) return SaveOutput(hwnd);
    if (hwndFocus == WinWindowFromID(hwnd, ID_INPUT) && IsHistoryKey(mp1, mp2))
        return RecallLine(hwndFocus, SHORT2FROMMP(mp2) == VK_UP);
    if (hwndFocus == WinWindowFromID(hwnd, ID_INPUT) && IsPageKey(mp1, mp2)) {
        ScrollPane(hwnd, SHORT2FROMMP(mp2) == VK_PAGEUP ? SB_PAGEUP : SB_PAGEDOWN);
        return MRFROMLONG(TRUE);
    }
    if (hwndFocus == WinWindowFromID(hwnd, ID_OUTPUT) && IsTypedText(mp1)) return TypeIntoInput(hwnd, mp1, mp2);
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

static MRESULT ClientCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    switch (SHORT1FROMMP(mp1)) {
    case IDM_CLEARHISTORY: return ClearHistory();
    case IDM_SHOWSENTLINES: return ToggleShowSentLines();
    case IDM_NOTIFYDONE: return ToggleNotifyWhenDone();
    case IDM_HIDEINPUT: return ToggleHideInput();
    case IDM_INTERRUPT: InterruptCommand(hwnd); return MRFROMLONG(0);
    case IDM_ENDOFINPUT: EndInput(hwnd); return MRFROMLONG(0);
    case IDM_KILL: KillCommand(hwnd); return MRFROMLONG(0);
    case IDM_CLEAROUTPUT: return ClearOutput(hwnd);
    case IDM_FIND: return OpenFindBar(hwnd);
    case IDM_SAVEOUTPUT: return SaveOutput(hwnd);
    case ID_FINDNEXT: return FindAgain(hwnd, TRUE);
    case ID_FINDPREVIOUS: return FindAgain(hwnd, FALSE);
    case ID_FINDCLOSE: return CloseFindBar(hwnd);
    case IDM_KEEPMORE: return ToggleKeepMore(hwnd);
    case IDM_WRAP: return ToggleWrap(hwnd);
    case IDM_SHOWCONTROLS: return ToggleShowControls(hwnd);
    default: return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
    }
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return CreateClient(hwnd, mp1, mp2);
    case WM_SIZE: LayoutConsole(hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_ALIGNBOTTOM | CVR_REDRAW);
    case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
    case WM_CLOSE: return CloseClient(hwnd, mp1, mp2);
    case WM_CONTROL: return ControlNotice(hwnd, mp1, mp2);
    case WM_CHAR: return ControlKey(hwnd, mp1, mp2);
    case WM_COMMAND: return ClientCommand(hwnd, mp1, mp2);
    case UM_OUTPUT:
        WatchForPrompt(hwnd, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
        AppendOutput(hwnd, static_cast<PCHAR>(PVOIDFROMMP(mp1)));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case UM_LOADSETTINGS: return LoadClientSettings(hwnd);
    case UM_COMMANDENDED: return ShowCommandEnd(hwnd, mp1, mp2);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == ID_LEFTBEHIND_TIMER) return LookAtLeftBehind(hwnd);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
