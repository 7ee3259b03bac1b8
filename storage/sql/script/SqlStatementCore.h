#pragma once
// The operations of script statements and schema loads, beside the
// connection's own (SqlConnectionCore.h).
//
// EXECUTE prepares a statement's UTF-16 text in the restricted mode (once:
// selects, inserts, updates and deletes stay prepared between runs; other
// statements are prepared afresh each time), matches and binds the
// captured parameters, steps it and copies the rows, which reach the main
// thread in pages of at least 51200 bytes before the operation's
// completion. A run without text continues the prepared statement where
// the last one stopped.
//
// SCHEMA reads a database's master table, with the column records of each
// table and view read on the worker, and hands the rows over in pages of
// at least 5200 bytes.
//
// Main-thread callbacks (pages, update notices) run from the connection
// worker's messages, in the order they were posted; on a synchronous
// connection they run on the calling thread after the engine call that
// produced them has returned, never from inside the engine. There a run
// hands over each row as it is stepped, before the next step.

#include "storage/sql/script/SqlConnectionCore.h"
#include "storage/sql/engine/SqlStatement.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::sql {

// What a statement object shares with its running operation: the prepared
// statement and its position. The lock is held around a run and around
// every finalization.
class SqlStatementState {
public:
    ~SqlStatementState();

    // Finalizes and clears the prepared statement: complete, not
    // cancelled, no action code.
    void finalize();
    // Under the lock.
    void finalizeLocked();

    std::recursive_mutex lock;
    sqlite3_stmt* prepared = nullptr;
    std::atomic<bool> complete { true };
    int actionCode = -1;
    std::atomic<bool> cancelled { false };
    // An EXECUTE of the statement is queued or running (main thread).
    bool running = false;
    // Set when the connection's column-name style changes: the next
    // execution prepares its text again.
    std::atomic<bool> reprepareRequested { false };
};

// A row an EXECUTE inserted, updated or deleted (the engine's action code).
struct SqlUpdateNotice {
    int action = 0;
    std::string table;
    double rowId = 0;
};

// The totals of a finished EXECUTE, read by its completion.
struct SqlExecuteTotals {
    double rowsAffected = 0;
    double lastInsertRowID = 0;
};

struct SqlExecuteRequest {
    std::shared_ptr<SqlStatementState> statement;
    // Absent: continue the prepared statement.
    std::optional<std::u16string> text;
    std::vector<storage::sql::SqlParameter> parameters;
    int prefetch = -1;
    bool reprepare = false;
    bool updateHook = false;
    // Main thread: a page of rows with the columns they have.
    std::function<void(std::vector<storage::sql::SqlRow>&&, const storage::sql::SqlColumnInfo&)> rows;
    // A run on the calling thread: each row as it is stepped (the row's
    // memory is reused by the next one), with the connection's lock held
    // from the step (let go before anything that may run script code).
    std::function<void(const storage::sql::SqlRow&, const storage::sql::SqlColumnInfo&, storage::sql::SqlConnectionHold&)>
        row;
    // Main thread: a changed row.
    std::function<void(const SqlUpdateNotice&)> update;
};

inline constexpr size_t kRowPageBudget = 51200;
inline constexpr size_t kSchemaPageBudget = 5200;

// Submits an EXECUTE of the request on 'connection'; 'totals' is filled
// before 'completion' runs.
void submitExecute(SqlConnectionCore& connection, SqlExecuteRequest request, std::shared_ptr<SqlExecuteTotals> totals,
                   SqlCompletion completion);

// One column of a table or view as the engine describes it.
struct SqlColumnRecord {
    std::string name;
    std::optional<std::string> dataType;
    bool noCase = false;
    bool primaryKey = false;
    bool allowNull = true;
    bool autoIncrement = false;
};

// One object of the master table.
struct SqlSchemaRow {
    std::string name;
    std::optional<std::string> sql;
    std::string table;
    std::string type;
    std::vector<SqlColumnRecord> columns;
};

struct SqlSchemaRequest {
    std::optional<std::string> type;   // "table", "view", "index", "trigger"; absent: all
    std::optional<std::string> name;
    std::string database = "main";
    bool includeColumns = true;
    // Main thread: a page of rows; 'last' after the final page.
    std::function<void(std::vector<SqlSchemaRow>&&, bool last)> rows;
};

// The master-table query of a request, with its values quoted.
std::string schemaQueryOf(const SqlSchemaRequest& request);

void submitSchema(SqlConnectionCore& connection, SqlSchemaRequest request, SqlCompletion completion);

}  // namespace coreplayer::sql
