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
BOOL WithProfile(Step step) {
    std::lock_guard lock(prf::ProfileMutex());
    ProfileStore& store = prf::TheProfile();
    for (int round = 0; round < 2; ++round) {
        if (!store.Open()) return FALSE;
        switch (step(store)) {
        case Outcome::Yes: return TRUE;
        case Outcome::No: return FALSE;
        case Outcome::Damaged:
            if (!store.ReplaceDamaged()) return FALSE;
            break;
        }
    }
    return FALSE;
}

void BindEntry(sqlite3_stmt* statement, PCSZ app, PCSZ key) {
    sqlite3_bind_text(statement, 1, app, -1, SQLITE_STATIC);
    if (key) sqlite3_bind_text(statement, 2, key, -1, SQLITE_STATIC);
}

// Runs a statement that changes the profile: one statement, so one atomic
// transaction of its own.
Outcome RunChange(ProfileStore& store, Statement which, PCSZ app, PCSZ key, const void* data, ULONG cb) {
    StatementInUse change(store, which);
    if (!change) return store.Judge(change.Error(), "write");
    BindEntry(change.Get(), app, key);
    if (which == Statement::WriteValue) {
        // A zero-length value is an entry too; a null blob pointer would bind NULL.
        if (cb == 0) sqlite3_bind_zeroblob(change.Get(), 3, 0);
        else sqlite3_bind_blob64(change.Get(), 3, data, cb, SQLITE_STATIC);
    }
    return store.Judge(sqlite3_step(change.Get()), "write");
}

}  // namespace

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG pcb) {
    if (hini != HINI_USERPROFILE || !app || !key || !buffer || !pcb) return FALSE;
    if (calls::Record("PrfQueryProfileData", {*pcb}, key, app)) return FALSE;
    return WithProfile([&](ProfileStore& store) {
        StatementInUse select(store, Statement::SelectValue);
        if (!select) return store.Judge(select.Error(), "read");
        BindEntry(select.Get(), app, key);
        const int result = sqlite3_step(select.Get());
        if (result != SQLITE_ROW) return result == SQLITE_DONE ? Outcome::No : store.Judge(result, "read");
        const void* value = sqlite3_column_blob(select.Get(), 0);
        const auto stored = static_cast<ULONG>(sqlite3_column_bytes(select.Get(), 0));
        const ULONG copied = std::min(stored, *pcb);
        if (copied > 0) std::memcpy(buffer, value, copied);
        *pcb = copied;
        return copied == stored ? Outcome::Yes : Outcome::No;
    });
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG pcb) {
    if (hini != HINI_USERPROFILE || !app || !key || !pcb) return FALSE;
    return WithProfile([&](ProfileStore& store) {
        StatementInUse select(store, Statement::SelectSize);
        if (!select) return store.Judge(select.Error(), "read");
        BindEntry(select.Get(), app, key);
        const int result = sqlite3_step(select.Get());
        if (result != SQLITE_ROW) return result == SQLITE_DONE ? Outcome::No : store.Judge(result, "read");
        *pcb = static_cast<ULONG>(sqlite3_column_int64(select.Get(), 0));
        return Outcome::Yes;
    });
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG cb) {
    if (hini != HINI_USERPROFILE || !app) return FALSE;
    if (calls::Record("PrfWriteProfileData", {cb}, key, app)) return FALSE;
    const Statement which = !key ? Statement::DeleteApplication : !data ? Statement::DeleteKey : Statement::WriteValue;
    return WithProfile([&](ProfileStore& store) { return RunChange(store, which, app, key, data, cb); });
}

BOOL PrfBeginUpdate(HINI hini) {
    if (hini != HINI_USERPROFILE) return FALSE;
    prf::ProfileMutex().lock();  // until PrfEndUpdate
    ProfileStore& store = prf::TheProfile();
    if (store.updates++ > 0) return store.inUpdate ? TRUE : FALSE;  // within the outer update
    if (!store.Open()) return FALSE;
    // IMMEDIATE: the write lock at once, so two programs that both read the
    // same value first cannot both write theirs.
    store.inUpdate = sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    return store.inUpdate ? TRUE : FALSE;
}

BOOL PrfEndUpdate(HINI hini) {
    if (hini != HINI_USERPROFILE) return FALSE;
    ProfileStore& store = prf::TheProfile();
    BOOL done = store.inUpdate ? TRUE : FALSE;
    if (store.updates > 0 && --store.updates == 0 && store.inUpdate) {
        done = sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? TRUE : FALSE;
        if (!done) sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
        store.inUpdate = false;
    }
    prf::ProfileMutex().unlock();
    return done;
}
