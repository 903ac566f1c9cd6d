// Ids and private messages shared by the console window's parts.
#pragma once

#include "platform/api/platform.h"
#include "window/ids.h"

// The two pipes, set once at start-up before any other thread exists.
extern HFILE hfOutRead;   // output pipe, read by the output reader
extern HFILE hfOutWrite;  // output pipe, standard output and error
extern HFILE hfInRead;    // input pipe, standard input
extern HFILE hfInWrite;   // input pipe, written by the input line

extern HFILE hfStartError;  // the standard error the program was started with
extern PID pidCommand;      // the command the window started; 0 when none or it has ended

MRESULT ConsoleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT InputSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void OutputReaderThread(void* arg);

// Output pane handling.
extern CHAR achOutBuffer[16385];                  // the reader's alone: a whole read and its terminating zero
#define OUTPUT_TEXT_LIMIT 16484                   // one hundred bytes more than the largest chunk
#define OUTPUT_TEXT_LIMIT_MORE (4 * 1024 * 1024)  // what "Keep more output" keeps
MRESULT AppendOutput(HWND hwndClient, PCHAR pchChunk);
MRESULT TrimOutput(HWND hwndClient, PMLEOVERFLOW pOverflow);
void SetOutputLimit(HWND hwndClient, LONG cbLimit);  // after the first: the pane keeps more or less
// A line of the program's own at the end of the pane, on a line of its own.
void AppendNote(HWND hwndClient, PCSZ pszLine);
void InstallOutputSubclass(HWND hwndClient);

// The pane's own choices (pane.cpp): what it keeps, clearing, scrolling it
// from the input line.
void AddPaneMenuItems(HWND hwndClient);
void ApplyPaneChoices(HWND hwndClient);  // the command's remembered choices, once its history is loaded
MRESULT ToggleKeepMore(HWND hwndClient);
MRESULT ToggleShowControls(HWND hwndClient);
void StartOutputMode(HWND hwndClient);  // terminal mode for the output, unless control characters show as written
MRESULT ToggleWrap(HWND hwndClient);
MRESULT ClearOutput(HWND hwndClient);
void ScrollPane(HWND hwndClient, USHORT usCommand);  // an SB_ command
// The press of Ctrl and a letter key, either case, without Alt.
BOOL IsCtrlLetter(MPARAM mp1, MPARAM mp2, CHAR chLetter);

// The find bar (findbar.cpp), between the pane and the input line while open.
MRESULT OpenFindBar(HWND hwndClient);
MRESULT CloseFindBar(HWND hwndClient);
MRESULT FindAgain(HWND hwndClient, BOOL fForward);
MRESULT FindTextChanged(HWND hwndClient);
MRESULT ShowFindCount(HWND hwndClient);
BOOL FindBarIsOpen(void);
BOOL FindBarKey(HWND hwndClient, MPARAM mp1, MPARAM mp2);  // TRUE: the key was the bar's
LONG FindBarHeight(HWND hwndClient);                       // 0 while closed
void LayoutFindBar(HWND hwndClient, LONG y, LONG cx);

// "Save output…" (save.cpp): the dialog, run modally; the file name it
// offers; the writing itself: a new file beside pszFile moved onto it
// once whole, so that on failure nothing half-written is left there.
MRESULT SaveOutput(HWND hwndClient);
HWND LoadSaveDialog(HWND hwndClient);  // loaded and shown, not yet run
MRESULT SaveDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void SuggestSaveName(HWND hwndClient, PCHAR pchFile, ULONG cbFile);
APIRET SaveTextToFile(PCSZ pszFile, PCSZ pchText, ULONG cbText);

// Input line handling.
#define ID_COMPLETION_TIMER 2           // the input line's: a file-name look-up takes too long
BOOL CompleteFileName(HWND hwndInput);  // Tab: starts a look-up of the word before the cursor
MRESULT CompletionDone(HWND hwndInput, MPARAM mp1);
void CompletionTimedOut(HWND hwndInput);
void InstallInputSubclass(HWND hwndClient);
MRESULT TypeIntoInput(HWND hwndClient, MPARAM mp1, MPARAM mp2);
MRESULT PasteRefused(HWND hwndClient, USHORT usNotice);  // EN_MEMERROR or EN_PASTECUT from the input line

// The input line's history, per command text (the window's title).
void LoadHistory(HWND hwndClient);
void SaveHistory(void);
MRESULT ClearHistory(void);
MRESULT ToggleShowSentLines(void);
MRESULT ToggleNotifyWhenDone(void);
// The command's other remembered choices (HISTF_ flags), saved with its history.
BOOL QueryCommandFlag(UCHAR fbFlag);
void SetCommandFlag(UCHAR fbFlag, BOOL fOn);
MRESULT RecallLine(HWND hwndInput, BOOL fOlder);
void LineSent(HWND hwndInput, PCSZ pszLine);

void EndInput(HWND hwndClient);

// Secrets: the input line hidden for a password, and the line it sends never kept.
BOOL IsPasswordPrompt(PCSZ pszLine);  // the line, without its line feed, asks for a secret
BOOL IsNamePrompt(PCSZ pszLine);      // it asks for a user name, and no secret
BOOL IsYesNoQuestion(PCSZ pszLine);   // it asks "(yes/no...)"
void AddHideInputItem(HWND hwndClient);
void WatchForPrompt(HWND hwndClient, PCSZ pszChunk);  // each chunk of the command's output
BOOL InputHidden(void);
void HideInput(HWND hwndInput, BOOL fHide);
MRESULT ToggleHideInput(void);
void WipeBytes(PVOID pv, ULONG cb);  // zeroes, where a plain memset may be left out

// The command's life: the menu items, its signals and its end shown.
void StartCommandLife(void);  // a new window: its command runs
void AddCommandMenuItems(HWND hwndClient);
void SetCommandMenuItemAttr(HWND hwndClient, USHORT idItem, USHORT fsMask, USHORT fsAttr);  // on both controls
void InterruptCommand(HWND hwndClient);
void KillCommand(HWND hwndClient);
MRESULT ShowCommandEnd(HWND hwndClient, MPARAM mp1, MPARAM mp2);
BOOL CommandHasEnded(void);
BOOL CommandLeftProcesses(void);  // it has ended, and what it started may still run
#define ID_LEFTBEHIND_TIMER 1     // the client's: a look whether anything the command left still runs
MRESULT LookAtLeftBehind(HWND hwndClient);

// The askpass mode: a dialog asks what a command asks for, and the answer
// goes to standard output.  Returns the exit status.
#define ASKPASS_PROGRAM "mervolat-askpass"               // the name under which the program is its askpass
#define PARENT_WINDOW_VARIABLE "MERVOLAT_PARENT_WINDOW"  // the console's desktop handle, for its askpass dialogs
int AskPass(PCSZ pszPrompt);
// Its dialog for the prompt, laid out and hidden, not yet run.
HWND CreateAskPassDlg(PCSZ pszPrompt);
// The command's environment names the askpass program and the window.
void PointAskPassHere(HWND hwndFrame);

// Layout of the two controls in the client.
void LayoutConsole(HWND hwndClient);
// A size in pixels chosen for scale 1 at a scale in hundredths (SV_WINDOWSCALE).
LONG ScaledPixels(LONG cxAtOne, LONG lScale);
