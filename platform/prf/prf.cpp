// The profile calls: argument checks, then one statement each against the
// process's connection, under its mutex.
#include "platform/api/prf.h"

#include <algorithm>
#include <cstring>

#include "platform/calls/calls.h"
#include "platform/prf/profile_store.h"

namespace {

using prf::Outcome;
using prf::ProfileStore;
using prf::Statement;
using prf::StatementInUse;

// Runs step against the open profile.  A file found damaged on the way is
// set aside and step runs once more, on the fresh database.
template <class Step>
BOOL with_profile(Step step) {
    std::lock_guard lock(prf::profile_mutex());
    ProfileStore& store = prf::the_profile();
    for (int round = 0; round < 2; ++round) {
        if (!store.open()) return FALSE;
        switch (step(store)) {
        case Outcome::yes: return TRUE;
        case Outcome::no: return FALSE;
        case Outcome::damaged:
            if (!store.replace_damaged()) return FALSE;
            break;
        }
    }
    return FALSE;
}

void bind_entry(sqlite3_stmt* statement, PCSZ app, PCSZ key) {
    sqlite3_bind_text(statement, 1, app, -1, SQLITE_STATIC);
    if (key) sqlite3_bind_text(statement, 2, key, -1, SQLITE_STATIC);
}

// Runs a statement that changes the profile: one statement, so one atomic
// transaction of its own.
Outcome run_change(ProfileStore& store, Statement which, PCSZ app, PCSZ key, const void* data, ULONG cb) {
    StatementInUse change(store, which);
    if (!change) return store.judge(change.error(), "write");
    bind_entry(change.get(), app, key);
    if (which == Statement::write_value) {
        // A zero-length value is an entry too; a null blob pointer would bind NULL.
        if (cb == 0) sqlite3_bind_zeroblob(change.get(), 3, 0);
        else sqlite3_bind_blob64(change.get(), 3, data, cb, SQLITE_STATIC);
    }
    return store.judge(sqlite3_step(change.get()), "write");
}

}  // namespace

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG pcb) {
    if (hini != HINI_USERPROFILE || !app || !key || !buffer || !pcb) return FALSE;
    if (calls::Record("PrfQueryProfileData", {*pcb}, key, app)) return FALSE;
    return with_profile([&](ProfileStore& store) {
        StatementInUse select(store, Statement::select_value);
        if (!select) return store.judge(select.error(), "read");
        bind_entry(select.get(), app, key);
        const int result = sqlite3_step(select.get());
        if (result != SQLITE_ROW) return result == SQLITE_DONE ? Outcome::no : store.judge(result, "read");
        const void* value = sqlite3_column_blob(select.get(), 0);
        const auto stored = static_cast<ULONG>(sqlite3_column_bytes(select.get(), 0));
        const ULONG copied = std::min(stored, *pcb);
        if (copied > 0) std::memcpy(buffer, value, copied);
        *pcb = copied;
        return copied == stored ? Outcome::yes : Outcome::no;
    });
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG pcb) {
    if (hini != HINI_USERPROFILE || !app || !key || !pcb) return FALSE;
    return with_profile([&](ProfileStore& store) {
        StatementInUse select(store, Statement::select_size);
        if (!select) return store.judge(select.error(), "read");
        bind_entry(select.get(), app, key);
        const int result = sqlite3_step(select.get());
        if (result != SQLITE_ROW) return result == SQLITE_DONE ? Outcome::no : store.judge(result, "read");
        *pcb = static_cast<ULONG>(sqlite3_column_int64(select.get(), 0));
        return Outcome::yes;
    });
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG cb) {
    if (hini != HINI_USERPROFILE || !app) return FALSE;
    if (calls::Record("PrfWriteProfileData", {cb}, key, app)) return FALSE;
    const Statement which = !key    ? Statement::delete_application
                            : !data ? Statement::delete_key
                                    : Statement::write_value;
    return with_profile([&](ProfileStore& store) { return run_change(store, which, app, key, data, cb); });
}
