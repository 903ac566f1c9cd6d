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

constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS profile ("
    " app TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY (app, key))";

constexpr const char* statement_text[] = {
    "SELECT value FROM profile WHERE app = ?1 AND key = ?2",
    "SELECT length(value) FROM profile WHERE app = ?1 AND key = ?2",
    "INSERT OR REPLACE INTO profile (app, key, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM profile WHERE app = ?1 AND key = ?2",
    "DELETE FROM profile WHERE app = ?1",
};
static_assert(std::size(statement_text) == static_cast<std::size_t>(Statement::count));

bool is_damage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One write(2) per line, so lines from several threads or processes sharing
// stderr do not interleave.
void write_line_to_stderr(const std::string& text) {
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
int check_pages(sqlite3* db, bool& healthy) {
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

ProfileStore& the_profile() {
    // Never destroyed: a thread may still call while the process exits.
    static ProfileStore* store = new ProfileStore;
    return *store;
}

std::mutex& profile_mutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void ProfileStore::complain(const std::string& line) {
    if (complained) return;
    complained = true;
    write_line_to_stderr(line);
}

bool ProfileStore::open() {
    if (db) return true;
    if (path.empty()) path = profile_path_from_environment();
    if (path.empty()) {
        complain("user profile: nowhere to keep it: neither USER_INI nor HOME is set");
        return false;
    }
    // More than one round only when the file was damaged or replaced under us.
    for (int round = 0; round < 3; ++round) {
        std::string why;
        if (!make_profile_file(path, why)) {
            complain("user profile: " + why);
            return false;
        }
        switch (connect(why)) {
        case Connect::ready: return true;
        case Connect::damaged:
            if (!replace_damaged()) return false;
            break;
        case Connect::vanished: break;
        case Connect::failed: complain("user profile: " + why); return false;
        }
    }
    complain("user profile: cannot open " + path + ": it keeps being replaced");
    return false;
}

ProfileStore::Connect ProfileStore::connect(std::string& why) {
    // No SQLITE_OPEN_CREATE: the file exists already (made 0600); should it
    // vanish meanwhile, the next round makes it again.
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const bool vanished = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
        why = "cannot open " + path + ": " + sqlite3_errstr(result);
        close();
        return vanished ? Connect::vanished : Connect::failed;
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
    result = check_pages(db, healthy);
    if (result == SQLITE_OK && healthy) result = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    if (is_damage(result) || (result == SQLITE_OK && !healthy)) return Connect::damaged;
    if ((result & 0xff) == SQLITE_READONLY) {
        // Still worth keeping: entries already there can be read.
        complain("user profile: cannot write " + path + ": " + sqlite3_errstr(result));
        return Connect::ready;
    }
    if (result != SQLITE_OK) {
        if ((result & 0xff) == SQLITE_BUSY) locked_out = true;
        why = "cannot open " + path + ": " + sqlite3_errstr(result);
        close();
        return Connect::failed;
    }
    return Connect::ready;
}

sqlite3_stmt* ProfileStore::statement(Statement which, int* error) {
    sqlite3_stmt*& cached = statements[static_cast<int>(which)];
    if (!cached) {
        *error = sqlite3_prepare_v3(db, statement_text[static_cast<int>(which)], -1, SQLITE_PREPARE_PERSISTENT, &cached,
                                    nullptr);
        if (*error != SQLITE_OK) {
            sqlite3_finalize(cached);
            cached = nullptr;
        }
    }
    return cached;
}

Outcome ProfileStore::judge(int result, const char* doing) {
    switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: locked_out = false; return Outcome::yes;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Outcome::damaged;
    case SQLITE_BUSY:
        // A program closing with a dozen writes is not held for one
        // wait each: the calls after this one do not wait at all.
        locked_out = true;
        [[fallthrough]];
    default:
        complain(std::string("user profile: cannot ") + doing + " " + path + ": " + sqlite3_errstr(result));
        return Outcome::no;
    }
}

bool ProfileStore::replace_damaged() {
    const dev_t damaged_device = device;
    const ino_t damaged_inode = inode;
    close();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return true;  // gone: the next open makes a fresh one
    if (status.st_dev != damaged_device || status.st_ino != damaged_inode) return true;  // replaced by another process
    std::string why;
    const std::string aside = move_profile_aside(path, why);
    if (aside.empty()) {
        complain("user profile: " + path + " is not a database and " + why);
        return false;
    }
    write_line_to_stderr("user profile: " + path + " was not a database; moved it to " + aside +
                         " and started a fresh one");
    return true;
}

void ProfileStore::close() {
    for (sqlite3_stmt*& cached : statements) {
        sqlite3_finalize(cached);
        cached = nullptr;
    }
    sqlite3_close(db);
    db = nullptr;
    device = 0;
    inode = 0;
}

void reset_profile_for_tests() {
    std::lock_guard lock(profile_mutex());
    ProfileStore& store = the_profile();
    store.close();
    store.path.clear();
    store.complained = false;
}

}  // namespace prf
