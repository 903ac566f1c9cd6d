// The lines sent to each command, kept in the user profile under an
// application of their own: one entry per command text, and the list of
// command texts from the most recently used one.
#pragma once

#include "platform/api/platform.h"

#define HISTORY_APP "MERVOLAT_HISTORY"
#define HISTORY_LINES_MAX 500    // lines kept per command text
#define HISTORY_COMMANDS_MAX 64  // command texts kept; the least recently used are forgotten
#define HISTF_SHOWSENT 0x01      // flag byte: each line sent is shown in the output pane
#define HISTF_KEEPMORE 0x02      // the output pane keeps OUTPUT_TEXT_LIMIT_MORE bytes
#define HISTF_WRAP 0x04          // the output pane wraps long lines
#define HISTF_NONOTIFY 0x08      // no desktop notification when the command ends (on unless this is set)
#define HISTF_SHOWCONTROLS 0x10  // the output pane shows control characters as written, not acted on

// An entry is a flag byte and then the lines, oldest first, each ended by a
// line feed.  The query returns a heap block the caller frees, with a zero
// byte behind the entry, or null when the command has none.
PCHAR QueryHistoryEntry(PCSZ pszCommand, PULONG pcbEntry);
// Writes the entry and makes its command the most recently used.
void WriteHistoryEntry(PCSZ pszCommand, PCSZ pchEntry, ULONG cbEntry);
