// Profile services: the user profile, entries of raw bytes by application
// and key.
#pragma once

#include "platform/api/types.h"

#define HINI_USERPROFILE (static_cast<HINI>(0xFFFFFFFFu))

// Reads an entry.  *pcb is the buffer's size on entry and the number of
// bytes copied on return.  A missing entry returns FALSE and leaves the
// buffer and *pcb untouched.  An entry longer than the buffer has its first
// *pcb bytes copied and returns FALSE, so a caller that needs the whole
// value can tell; PrfQueryProfileSize gives the stored size.
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG pcb);
// Writes an entry, replacing any earlier value.  data null deletes the key;
// key null deletes the whole application.
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG cb);
// The stored size of an entry; FALSE when it is missing.
BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG pcb);
// An update: the calls of this thread between the two form one write
// transaction, so no other program's write comes between a read and the
// write that follows from it.  Other threads' calls wait meanwhile.  A
// begin that could not take the database's write lock returns FALSE; the
// calls then go on one by one, and the end must still be called.
BOOL PrfBeginUpdate(HINI hini);
BOOL PrfEndUpdate(HINI hini);
