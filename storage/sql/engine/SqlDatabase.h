#pragma once
// One open database of a runtime connection and the engine-side steps of the
// connection's operations: open (mode and page-size rules, encoding, auto
// vacuum, page size, the schema read and the format-version marker), attach
// and detach, plain SQL runs, pragma reads and writes, the column-name
// style, close (commit or roll back an open transaction by the caller's
// content version) and re-encryption. Every file goes through the codec
// layer; connections are opened fully serialised, so the thread that runs
// operations and the thread that reads pragmas may share one.
//
// The engine's failures carry no detail ids of their own: a failure's detail
// is the engine's message with id -1, except for what this layer assigns
// itself (the open details, the restricted-statement refusals and the
// attach of a file that cannot be opened).

#include "storage/sql/errors/SqlErrors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace storage::sql {

// The engine's printf ("%q" a quoted value, "%w" a quoted name), as a
// std::string.
std::string formatSql(const char* pattern, ...);

// The user version a database made by the runtime gets.
inline constexpr int kNewDatabaseVersion = 2100000;

// The engine's open flags for an open mode: "read" 1, "create" 6, "update"
// 2; 0 for any other text.
int openFlagsForMode(std::string_view mode);
// A page size the open accepts: a multiple of 8 in 512..32768, and 1024 for
// the read-only flags.
bool pageSizeAccepted(int openFlags, int pageSize);

// What an engine step left: its result (0 success, 100 row, 101 done) and,
// after a failure, the detail id, the detail text and its arguments.
struct SqlOutcome {
    int resultCode = 0;
    int detailId = kDetailNone;
    bool hasMessage = false;
    std::string message;
    std::vector<std::string> detailArguments;

    bool failed() const { return resultCode != 0 && resultCode != 100 && resultCode != 101; }
    void setMessage(std::string_view text)
    {
        hasMessage = true;
        message.assign(text);
    }
};

// The key of an open or attach; absent when 'present' is false.
struct SqlKey {
    bool present = false;
    std::vector<uint8_t> bytes;
};

struct SqlOpenRequest {
    std::string path;          // ":memory:" for an in-memory database
    bool fileExisted = false;
    int openFlags = 6;
    bool autoCompact = false;
    int pageSize = 1024;
    SqlKey key;
};

class SqlDatabase {
public:
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // The open steps; null with the failure in 'outcome'.
    static std::unique_ptr<SqlDatabase> open(const SqlOpenRequest& request, SqlOutcome& outcome);

    sqlite3* handle() const { return m_db; }

    // Runs 'sql' (no rows kept); the failure's detail when 'collectDetail'.
    SqlOutcome exec(const std::string& sql, bool collectDetail = true);
    // Fills the detail of a failed 'outcome' from the engine's last error.
    void collectErrorDetail(SqlOutcome& outcome);

    // Statement text of scripts: compiled with PRAGMA, VACUUM, ATTACH,
    // DETACH, ANALYZE, CREATE VIRTUAL TABLE, transactions and savepoints
    // refused (result 1 with the refusal's detail id and text).
    SqlOutcome prepareRestricted(std::string_view text, sqlite3_stmt** statement);
    // The same for UTF-16 text (a script statement's own form); 'firstAction'
    // gets the first action code the engine reported while compiling it
    // (-1 when none), which says what kind of statement it is.
    SqlOutcome prepareRestricted16(std::u16string_view text, sqlite3_stmt** statement, int& firstAction);

    // "PRAGMA <name>": the first column of the first row as an integer, 0
    // without a row.
    int pragmaRead(std::string_view name);
    // "PRAGMA <name> = <value>"; the engine's result.
    int pragmaWrite(std::string_view name, int value);

    // A transaction is open: begun and not ended, or a read or write lock
    // held on any database.
    bool inTransaction() const;
    // "rollback;" when a transaction is open.
    void rollbackIfInTransaction();
    // Makes a running step return the interrupt result.
    void interrupt();

    // ATTACH of 'path' as 'name' with the key (none, empty or 16 bytes); a
    // new file gets the runtime's user version. A file that cannot be opened
    // gives 14 with detail 2201 and the file name as the one argument.
    SqlOutcome attach(const std::string& path, const std::string& name, const SqlKey& key, bool fileExisted,
                      bool debuggerObject);
    // DETACH of 'name'.
    SqlOutcome detach(const std::string& name);

    // The column-name style: "short" 1, "long" 2, any other text 0 (exact
    // comparison). False when a pragma failed.
    bool setColumnNameStyle(std::string_view style, int& styleOut);

    // Re-encryption under a new key (the codec's results: 0, 5, 8, 9, 102).
    int reencrypt(const std::vector<uint8_t>& key);

    // The format-version marker the connection keeps: 2100000 for a file the
    // open made, else the file's user version.
    int formatVersionMarker() const { return m_formatVersion; }

    // Commits (content version 9 or less) or rolls back (above 9) an open
    // transaction, then closes; the result of the close and its detail.
    // Statements still prepared keep the engine's handle alive until they
    // are finalized; the result then says so. Afterwards handle() is null
    // and the steps above answer as for a closed database.
    SqlOutcome close(int contentVersion);

private:
    SqlDatabase() = default;
    static int authorize(void* self, int action, const char* arg1, const char* arg2, const char* database,
                         const char* trigger);
    bool refuse(int detailId, std::string text);
    // Runs 'compile' in the restricted mode, the refusal's detail replacing
    // the engine's.
    template <typename Compile>
    SqlOutcome compileRestricted(Compile compile);
    int markNewDatabaseVersion(const std::string& schema);

    sqlite3* m_db = nullptr;
    int m_formatVersion = 0;
    // Set while statement text compiles; read by the authorizer on the same
    // thread under the engine's connection mutex.
    bool m_restricted = false;
    int m_firstAction = -1;
    int m_refusalId = kDetailNone;
    std::string m_refusalText;
};

}  // namespace storage::sql
