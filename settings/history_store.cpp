// The input line's history in the user profile.  Each command text has the
// entry "COMMAND " and its text; "COMMANDS" lists the command texts, each
// ended by a zero byte, the most recently used first.  A command text
// pushed past HISTORY_COMMANDS_MAX of them loses its entry.
#include <cstring>

#include "settings/history_store.h"

#define KEY_COMMANDS "COMMANDS"
#define KEY_COMMAND_PREFIX "COMMAND "
#define CB_ENTRY_MAX (1024 * 1024)  // larger than any entry we write: a damaged one is ignored

static PSZ CommandKey(PCSZ pszCommand) {
    PSZ pszKey = static_cast<PSZ>(malloc(strlen(KEY_COMMAND_PREFIX) + strlen(pszCommand) + 1));
    if (!pszKey) return nullptr;
    strcpy(pszKey, KEY_COMMAND_PREFIX);
    strcat(pszKey, pszCommand);
    return pszKey;
}

// A whole entry into a heap block with a zero byte behind it.
static PCHAR QueryWhole(PCSZ pszKey, PULONG pcb) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, HISTORY_APP, pszKey, &cb) || cb > CB_ENTRY_MAX) return nullptr;
    PCHAR pch = static_cast<PCHAR>(calloc(cb + 1, 1));
    if (!pch) return nullptr;
    if (cb && !PrfQueryProfileData(HINI_USERPROFILE, HISTORY_APP, pszKey, pch, &cb)) {
        free(pch);
        return nullptr;
    }
    *pcb = cb;
    return pch;
}

PCHAR QueryHistoryEntry(PCSZ pszCommand, PULONG pcbEntry) {
    PSZ pszKey = CommandKey(pszCommand);
    if (!pszKey) return nullptr;
    PCHAR pch = QueryWhole(pszKey, pcbEntry);
    free(pszKey);
    return pch;
}

// The command first, then the others as they were, as many as are kept;
// those past that lose their entries.
static void UseCommand(PCSZ pszCommand) {
    ULONG cbOld = 0;
    PCHAR pchOld = QueryWhole(KEY_COMMANDS, &cbOld);
    ULONG cbCommand = ULONG(strlen(pszCommand) + 1);
    // The old list's last text may lack its zero byte: the copy adds one.
    PCHAR pchNew = static_cast<PCHAR>(malloc(cbCommand + cbOld + 1));
    if (!pchNew) {
        free(pchOld);
        return;
    }
    memcpy(pchNew, pszCommand, cbCommand);
    ULONG cbNew = cbCommand;
    ULONG cCommands = 1;
    for (ULONG off = 0; pchOld && off < cbOld;) {
        PCSZ pszOther = pchOld + off;  // the block's own zero ends the last one
        off += ULONG(strlen(pszOther) + 1);
        if (!strcmp(pszOther, pszCommand)) continue;
        if (cCommands < HISTORY_COMMANDS_MAX) {
            ULONG cb = ULONG(strlen(pszOther) + 1);
            memcpy(pchNew + cbNew, pszOther, cb);
            cbNew += cb;
            cCommands++;
        } else if (PSZ pszKey = CommandKey(pszOther)) {
            PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, pszKey, nullptr, 0);
            free(pszKey);
        }
    }
    PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, KEY_COMMANDS, pchNew, cbNew);
    free(pchNew);
    free(pchOld);
}

// One update: windows closing at once each read the list and write it
// merged, and none may write over another's merge.
void WriteHistoryEntry(PCSZ pszCommand, PCSZ pchEntry, ULONG cbEntry) {
    PSZ pszKey = CommandKey(pszCommand);
    if (!pszKey) return;
    PrfBeginUpdate(HINI_USERPROFILE);
    PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, pszKey, pchEntry, cbEntry);
    UseCommand(pszCommand);
    PrfEndUpdate(HINI_USERPROFILE);
    free(pszKey);
}
