// Which lines are password prompts: the one place that knows.  A prompt is
// a line that ends in a colon, and blanks after it, and names a secret as a
// word of its own somewhere before that colon, in any case: "Password:",
// "[sudo] password for user: ", "Enter passphrase for key '...': ",
// "Password for 'https://user@example.org': ", "Enter PIN: ".  Lines that
// only mention one ("Password changed.", "passwords.txt", "Opinion:") are
// not prompts.
#include <cctype>

#include "window/console.h"

#define CCH_PROMPT_MAX 512

// The words that name a secret, lower case; a blank inside stands for one or more blanks.
static PCSZ apszSecretWords[] = {
    "password",          "passphrase",    "pass phrase",         "passcode", "pin",           "secret", "token",
    "verification code", "security code", "authentication code", "otp",      "one-time code",
};

static BOOL IsLetter(CHAR ch) { return isalpha(static_cast<UCHAR>(ch)) != 0; }

// The word at pch, matched without regard to case and with a letter on
// neither side; cchLine bounds the line.
static BOOL WordAt(PCSZ pszLine, ULONG iAt, ULONG cchLine, PCSZ pszWord) {
    if (iAt > 0 && IsLetter(pszLine[iAt - 1])) return FALSE;
    ULONG i = iAt;
    for (PCSZ pch = pszWord; *pch; pch++) {
        if (*pch == ' ') {
            if (i >= cchLine || pszLine[i] != ' ') return FALSE;
            while (i < cchLine && pszLine[i] == ' ') i++;
            continue;
        }
        if (i >= cchLine || tolower(static_cast<UCHAR>(pszLine[i])) != *pch) return FALSE;
        i++;
    }
    return i >= cchLine || !IsLetter(pszLine[i]);
}

BOOL IsPasswordPrompt(PCSZ pszLine) {
    ULONG cch = ULONG(strlen(pszLine));
    while (cch > 0 && (pszLine[cch - 1] == ' ' || pszLine[cch - 1] == '\t')) cch--;
    if (cch < 2 || pszLine[cch - 1] != ':' || cch > CCH_PROMPT_MAX) return FALSE;
    cch--;
    for (ULONG i = 0; i < cch; i++)
        for (PCSZ pszWord : apszSecretWords)
            if (WordAt(pszLine, i, cch, pszWord)) return TRUE;
    return FALSE;
}

// A prompt for a user name ("Username for 'https://example.org': "), which
// is typed in the open; one that names a secret too is a password prompt.
BOOL IsNamePrompt(PCSZ pszLine) {
    static PCSZ apszNameWords[] = {"username", "user name", "login"};
    if (IsPasswordPrompt(pszLine)) return FALSE;
    ULONG cch = ULONG(strlen(pszLine));
    for (ULONG i = 0; i < cch; i++)
        for (PCSZ pszWord : apszNameWords)
            if (WordAt(pszLine, i, cch, pszWord)) return TRUE;
    return FALSE;
}

// A question answered yes or no, as ssh asks whether to trust a host key:
// "Are you sure you want to continue connecting (yes/no/[fingerprint])? ".
BOOL IsYesNoQuestion(PCSZ pszLine) {
    static const CHAR szYesNo[] = "(yes/no";
    ULONG cch = ULONG(strlen(pszLine));
    for (ULONG i = 0; i + sizeof szYesNo - 1 <= cch; i++) {
        ULONG j = 0;
        while (szYesNo[j] && tolower(static_cast<UCHAR>(pszLine[i + j])) == szYesNo[j]) j++;
        if (!szYesNo[j]) return TRUE;
    }
    return FALSE;
}
