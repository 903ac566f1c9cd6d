// mervolat: a console window for a command.  Makes two pipes the process's
// standard handles, opens the window, hands the command to the command
// processor and serves the window until it is closed.
#include <cstring>

#include "window/console.h"

HFILE hfOutRead = 0;
HFILE hfOutWrite = 0;
HFILE hfInRead = 0;
HFILE hfInWrite = 0;

#define COMMAND_PREFIX "start "
#define CCH_COMMAND_PREFIX 6
#define CB_COMMAND_MIN 256
#define HF_NEW 0xFFFFFFFFu

#define USAGE                                                                        \
    "usage: mervolat [COMMAND [ARGUMENT...]]\n"                                      \
    "Opens a console window for COMMAND, run by the command processor (your shell\n" \
    "when no command is given): its output in a pane, its input typed in a line.\n"  \
    "  --help     show this and exit\n"                                              \
    "  --version  show the version and exit\n"                                       \
    "  --askpass PROMPT  ask for a password in a dialog and print it (the askpass\n" \
    "             program ssh, sudo and git use in the window)\n"

static void WriteText(HFILE hf, PCSZ psz) {
    ULONG cbWritten;
    DosWrite(hf, psz, ULONG(strlen(psz)), &cbWritten);
}

// --help and --version, as the only argument, are answered without a window.
static BOOL AnswerOption(int argc, char* argv[]) {
    if (argc != 2) return FALSE;
    if (strcmp(argv[1], "--help") == 0) {
        WriteText(1, USAGE);
        return TRUE;
    }
    if (strcmp(argv[1], "--version") == 0) {
        WriteText(1, "mervolat " MERVOLAT_VERSION "\n");
        return TRUE;
    }
    return FALSE;
}

// The askpass mode: "--askpass PROMPT", or the program started under the
// askpass program's name with the prompt alone.
static BOOL IsAskPassCall(int argc, char* argv[], PCSZ* ppszPrompt) {
    PCSZ pszName = argc > 0 ? strrchr(argv[0], '/') : nullptr;
    pszName = pszName ? pszName + 1 : argc > 0 ? argv[0] : "";
    if (strcmp(pszName, ASKPASS_PROGRAM) == 0) {
        *ppszPrompt = argc > 1 ? argv[1] : nullptr;
        return TRUE;
    }
    if (argc < 2 || strcmp(argv[1], "--askpass") != 0) return FALSE;
    *ppszPrompt = argc > 2 ? argv[2] : nullptr;
    return TRUE;
}

// A start-up failure: one line on the standard error the program was started with.
static int StartupFailed(HFILE hfError, PCSZ pszWhat, PCSZ pszWhy) {
    ULONG cbWritten;
    PCSZ apsz[] = {"mervolat: ", pszWhat, pszWhy && *pszWhy ? ": " : "", pszWhy ? pszWhy : "", "\n"};
    for (PCSZ psz : apsz) DosWrite(hfError, psz, ULONG(strlen(psz)), &cbWritten);
    return 1;
}

// The command: "start " and the argument text, held whole however long.
static PSZ BuildCommand(int argc) {
    PCSZ pszArgs = "";
    PTIB ptib;
    PPIB ppib;
    if (argc > 1 && DosGetInfoBlocks(&ptib, &ppib) == NO_ERROR && ppib->pib_pchcmd)
        pszArgs = ppib->pib_pchcmd + strlen(ppib->pib_pchcmd) + 1;
    size_t cb = CCH_COMMAND_PREFIX + strlen(pszArgs) + 1;
    if (cb < CB_COMMAND_MIN) cb = CB_COMMAND_MIN;
    PSZ pszCommand = static_cast<PSZ>(calloc(cb, 1));
    if (!pszCommand) return nullptr;
    strcpy(pszCommand, COMMAND_PREFIX);
    strcat(pszCommand, pszArgs);
    return pszCommand;
}

static BOOL MakeStandardHandles(void) {
    HFILE hfStdIn = 0, hfStdOut = 1, hfStdErr = 2;
    if (DosDupHandle(hfInRead, &hfStdIn) == NO_ERROR && DosDupHandle(hfOutWrite, &hfStdOut) == NO_ERROR &&
        DosDupHandle(hfOutWrite, &hfStdErr) == NO_ERROR)
        return TRUE;
    DosClose(hfOutRead);
    DosClose(hfOutWrite);
    DosClose(hfInRead);
    DosClose(hfInWrite);
    return FALSE;
}

// The command has its own copies of the input pipe's read end.  Ours would
// hold the pipe open after the command closed its standard input, and the
// lines typed then would go into the pipe for nobody, without a sign.
static void GiveUpInputReadEnd(void) {
    DosCloseKeepingNumber(0);
    DosClose(hfInRead);
}

int main(int argc, char* argv[], char* envp[]) {
    (void)envp;
    HAB hab = 0;
    HMQ hmq = 0;
    HWND hwndFrame = 0;
    QMSG qmsg;
    int rc = 0;

    if (AnswerOption(argc, argv)) return 0;
    PCSZ pszPrompt = nullptr;
    if (IsAskPassCall(argc, argv, &pszPrompt)) return AskPass(pszPrompt);

    // Failures are told where the user started us, not into our own pipes.
    HFILE hfError = HF_NEW;
    if (DosDupHandle(2, &hfError) != NO_ERROR) hfError = 2;
    hfStartError = hfError;

    PSZ szCommand = BuildCommand(argc);
    if (!szCommand) return StartupFailed(hfError, "out of memory", nullptr);

    if (DosCreatePipe(&hfOutRead, &hfOutWrite, 16384) != NO_ERROR)
        return StartupFailed(hfError, "cannot create the output pipe", nullptr);
    if (DosCreatePipe(&hfInRead, &hfInWrite, 16384) != NO_ERROR)
        return StartupFailed(hfError, "cannot create the input pipe", nullptr);
    if (!MakeStandardHandles()) return StartupFailed(hfError, "cannot make the pipes the standard handles", nullptr);

    hab = WinInitialize(0);
    if (!hab) return StartupFailed(hfError, "cannot open a window", WinGetErrorText(0));

    hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq) {
        rc = StartupFailed(hfError, "cannot create the message queue", nullptr);
    } else if (!WinRegisterClass(hab, CLIENT_CLASS, ClientWndProc, 0, 0)) {
        rc = StartupFailed(hfError, "cannot register the window class", nullptr);
    } else if (!(hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE,
                                        szCommand + CCH_COMMAND_PREFIX))) {
        rc = StartupFailed(hfError, "cannot create the console window", nullptr);
    } else {
        // The window hears when the command ends, after what it wrote.
        DosWatchChildren(WinWindowFromID(hwndFrame, FID_CLIENT), UM_COMMANDENDED, hfOutRead);
        PointAskPassHere(hwndFrame);
        system(szCommand);
        DosQueryStartedPid(&pidCommand);
        GiveUpInputReadEnd();
        while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
        // Output that arrived behind WM_QUIT: its chunks are freed here, with
        // the window gone first so that the reader posts no more.
        WinDestroyWindow(hwndFrame);
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE))
            if (qmsg.msg == UM_OUTPUT) free(PVOIDFROMMP(qmsg.mp1));
    }

    if (hmq) WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    free(szCommand);
    return rc;
}
