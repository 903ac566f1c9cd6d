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
    yes,      // done; the call returns TRUE
    no,       // missing, truncated or failed; the call returns FALSE
    damaged,  // the file is not a database: set it aside and try again
};

// The statements the profile calls run, prepared once per connection.
enum class Statement { select_value, select_size, write_value, delete_key, delete_application, count };

struct ProfileStore {
    std::string path;       // the database file, chosen from the environment on first use
    sqlite3* db = nullptr;  // the connection; null until opened or after a failure
    sqlite3_stmt* statements[static_cast<int>(Statement::count)] = {};  // prepared lazily, null until then
    dev_t device = 0;         // with inode: which file db is on, so a damaged file is
    ino_t inode = 0;          //   moved aside only if no other process has replaced it yet
    bool complained = false;  // the one line about an unusable profile is written
    bool locked_out = false;  // a call waited for another's lock in vain: calls do not wait until one gets through

    // Connects when not connected yet.  False when the profile cannot be used
    // now (said once on stderr); a later call tries again.
    bool open();
    // The prepared statement, or null with the SQLite result in *error.
    sqlite3_stmt* statement(Statement which, int* error);
    // Turns a SQLite result into an Outcome, saying once why a failure failed.
    // doing names the action for that line ("read", "write").
    Outcome judge(int result, const char* doing);
    // Closes the connection and moves the damaged file aside (one line on
    // stderr says where), so that the next open starts a fresh database.
    bool replace_damaged();
    void close();
    // Writes line to stderr unless an earlier line about this profile has.
    void complain(const std::string& line);

private:
    enum class Connect { ready, damaged, vanished, failed };
    Connect connect(std::string& why);
};

// The process's profile and the mutex every call holds while using it.
ProfileStore& the_profile();
std::mutex& profile_mutex();

// A cached statement in use by one call: reset when the call is done with
// it, so no lock on the database is held between calls.
class StatementInUse {
public:
    StatementInUse(ProfileStore& store, Statement which) : statement_(store.statement(which, &error_)) {}
    ~StatementInUse() {
        if (!statement_) return;
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementInUse(const StatementInUse&) = delete;
    StatementInUse& operator=(const StatementInUse&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    int error() const { return error_; }  // why preparing failed

private:
    int error_ = SQLITE_OK;
    sqlite3_stmt* statement_;
};

}  // namespace prf
