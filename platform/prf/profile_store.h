// The process's one connection to the user profile database: opened on first
// use, kept for the life of the process, and replaced by a fresh database
// when the file turns out not to be one.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <mutex>
#include <string>

namespace prf {

// What one step against the profile came to.
enum class Outcome {
    Yes,      // done; the call returns TRUE
    No,       // missing, truncated or failed; the call returns FALSE
    Damaged,  // the file is not a database: set it aside and try again
};

// The statements the profile calls run, prepared once per connection.
enum class Statement { SelectValue, SelectSize, WriteValue, DeleteKey, DeleteApplication, Count };

struct ProfileStore {
    std::string path;       // the database file, chosen from the environment on first use
    sqlite3* db = nullptr;  // the connection; null until opened or after a failure
    sqlite3_stmt* statements[static_cast<int>(Statement::Count)] = {};  // prepared lazily, null until then
    dev_t device = 0;         // with inode: which file db is on, so a damaged file is
    ino_t inode = 0;          //   moved aside only if no other process has replaced it yet
    bool complained = false;  // the one line about an unusable profile is written
    bool lockedOut = false;   // a call waited for another's lock in vain: calls do not wait until one gets through
    int updates = 0;          // PrfBeginUpdate calls not ended yet, on the thread holding the mutex
    bool inUpdate = false;    // the outermost one's write transaction is open on db

    // Connects when not connected yet.  False when the profile cannot be used
    // now (said once on stderr); a later call tries again.
    bool Open();
    // The prepared statement, or null with the SQLite result in *error.
    sqlite3_stmt* Prepared(Statement which, int* error);
    // Turns a SQLite result into an Outcome, saying once why a failure failed.
    // doing names the action for that line ("read", "write").
    Outcome Judge(int result, const char* doing);
    // Closes the connection and moves the damaged file aside (one line on
    // stderr says where), so that the next open starts a fresh database.
    bool ReplaceDamaged();
    void Close();
    // Writes line to stderr unless an earlier line about this profile has.
    void Complain(const std::string& line);

private:
    enum class Connection { Ready, Damaged, Vanished, Failed };
    Connection Connect(std::string& why);
};

// The process's profile and the mutex every call holds while using it
// (an update holds it from PrfBeginUpdate to PrfEndUpdate, around calls).
ProfileStore& TheProfile();
std::recursive_mutex& ProfileMutex();

// A cached statement in use by one call: reset when the call is done with
// it, so no lock on the database is held between calls.
class StatementInUse {
public:
    StatementInUse(ProfileStore& store, Statement which) : statement(store.Prepared(which, &error)) {}
    ~StatementInUse() {
        if (!statement) return;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    StatementInUse(const StatementInUse&) = delete;
    StatementInUse& operator=(const StatementInUse&) = delete;

    explicit operator bool() const { return statement != nullptr; }
    sqlite3_stmt* Get() const { return statement; }
    int Error() const { return error; }  // why preparing failed

private:
    int error = SQLITE_OK;
    sqlite3_stmt* statement;
};

}  // namespace prf
