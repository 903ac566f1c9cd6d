#include "platform/prf/profile_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/prf/profile_aside.h"
#include "platform/prf/profile_busy.h"
#include "platform/prf/profile_internal.h"
#include "platform/prf/profile_path.h"

namespace prf {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profile ("
    " app TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY (app, key))";

constexpr const char* kStatementText[] = {
    "SELECT value FROM profile WHERE app = ?1 AND key = ?2",
    "SELECT length(value) FROM profile WHERE app = ?1 AND key = ?2",
    "INSERT OR REPLACE INTO profile (app, key, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM profile WHERE app = ?1 AND key = ?2",
    "DELETE FROM profile WHERE app = ?1",
};
static_assert(std::size(kStatementText) == static_cast<std::size_t>(Statement::Count));

bool IsDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One write(2) per line, so lines from several threads or processes sharing
// stderr do not interleave.
void WriteLineToStderr(const std::string& text) {
    const std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// quick_check reads every page, which is cheap for a profile; the header
// alone would miss a file damaged further in.
int CheckPages(sqlite3* db, bool& healthy) {
    sqlite3_stmt* check = nullptr;
    int result = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    healthy = false;
    if (result == SQLITE_OK) {
        result = sqlite3_step(check);
        if (result == SQLITE_ROW) {
            const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            healthy = verdict && std::strcmp(verdict, "ok") == 0;
            result = SQLITE_OK;
        }
    }
    sqlite3_finalize(check);
    return result;
}

}  // namespace

ProfileStore& TheProfile() {
    // Never destroyed: a thread may still call while the process exits.
    static ProfileStore* store = new ProfileStore;
    return *store;
}

std::recursive_mutex& ProfileMutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

void ProfileStore::Complain(const std::string& line) {
    if (complained) return;
    complained = true;
    WriteLineToStderr(line);
}

bool ProfileStore::Open() {
    if (db) return true;
    if (path.empty()) path = ProfilePathFromEnvironment();
    if (path.empty()) {
        Complain("user profile: nowhere to keep it: neither USER_INI nor HOME is set");
        return false;
    }
    // More than one round only when the file was damaged or replaced under us.
    for (int round = 0; round < 3; ++round) {
        std::string why;
        if (!MakeProfileFile(path, why)) {
            Complain("user profile: " + why);
            return false;
        }
        switch (Connect(why)) {
        case Connection::Ready: return true;
        case Connection::Damaged:
            if (!ReplaceDamaged()) return false;
            break;
        case Connection::Vanished: break;
        case Connection::Failed: Complain("user profile: " + why); return false;
        }
    }
    Complain("user profile: cannot open " + path + ": it keeps being replaced");
    return false;
}

ProfileStore::Connection ProfileStore::Connect(std::string& why) {
    // No SQLITE_OPEN_CREATE: the file exists already (made 0600); should it
    // vanish meanwhile, the next round makes it again.
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const bool vanished = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
        why = "cannot open " + path + ": " + sqlite3_errstr(result);
        Close();
        return vanished ? Connection::Vanished : Connection::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    // Several programs may write at once, each holding the lock for
    // milliseconds: a writer waits its turn rather than failing.
    WaitForOthersLocks(db, *this);
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        device = status.st_dev;
        inode = status.st_ino;
    }

    bool healthy = false;
    result = CheckPages(db, healthy);
    if (result == SQLITE_OK && healthy) result = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (IsDamage(result) || (result == SQLITE_OK && !healthy)) return Connection::Damaged;
    if ((result & 0xff) == SQLITE_READONLY) {
        // Still worth keeping: entries already there can be read.
        Complain("user profile: cannot write " + path + ": " + sqlite3_errstr(result));
        return Connection::Ready;
    }
    if (result != SQLITE_OK) {
        if ((result & 0xff) == SQLITE_BUSY) lockedOut = true;
        why = "cannot open " + path + ": " + sqlite3_errstr(result);
        Close();
        return Connection::Failed;
    }
    return Connection::Ready;
}

sqlite3_stmt* ProfileStore::Prepared(Statement which, int* error) {
    sqlite3_stmt*& cached = statements[static_cast<int>(which)];
    if (!cached) {
        *error = sqlite3_prepare_v3(db, kStatementText[static_cast<int>(which)], -1, SQLITE_PREPARE_PERSISTENT, &cached,
                                    nullptr);
        if (*error != SQLITE_OK) {
            sqlite3_finalize(cached);
            cached = nullptr;
        }
    }
    return cached;
}

Outcome ProfileStore::Judge(int result, const char* doing) {
    switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: lockedOut = false; return Outcome::Yes;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Outcome::Damaged;
    case SQLITE_BUSY:
        // A program closing with a dozen writes is not held for one
        // wait each: the calls after this one do not wait at all.
        lockedOut = true;
        [[fallthrough]];
    default:
        Complain(std::string("user profile: cannot ") + doing + " " + path + ": " + sqlite3_errstr(result));
        return Outcome::No;
    }
}

bool ProfileStore::ReplaceDamaged() {
    const dev_t damagedDevice = device;
    const ino_t damagedInode = inode;
    Close();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return true;  // gone: the next open makes a fresh one
    if (status.st_dev != damagedDevice || status.st_ino != damagedInode) return true;  // replaced by another process
    std::string why;
    const std::string aside = MoveProfileAside(path, why);
    if (aside.empty()) {
        Complain("user profile: " + path + " is not a database and " + why);
        return false;
    }
    WriteLineToStderr("user profile: " + path + " was not a database; moved it to " + aside +
                      " and started a fresh one");
    return true;
}

void ProfileStore::Close() {
    for (sqlite3_stmt*& cached : statements) {
        sqlite3_finalize(cached);
        cached = nullptr;
    }
    sqlite3_close(db);
    db = nullptr;
    inUpdate = false;  // closing rolled it back
    device = 0;
    inode = 0;
}

void ResetProfileForTests() {
    std::lock_guard lock(ProfileMutex());
    ProfileStore& store = TheProfile();
    store.Close();
    store.path.clear();
    store.complained = false;
}

}  // namespace prf
