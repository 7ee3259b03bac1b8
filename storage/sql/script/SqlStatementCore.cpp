/*
 * Runs script statements and schema reads against SQLite as operations queued on a connection. A
 * submit function wraps the request in an operation, whose body does the engine work and leaves
 * its result in m_outcome, while rows and change notices go to the main thread as posted
 * callbacks. Successive runs of one statement share a SqlStatementState, which carries the
 * prepared statement, its position and its cancel flag from one run to the next. Its lock is held
 * for a whole run, so a finalization from another thread waits until the run is over. Schema reads
 * share no such state and prepare and finalize their own statements.
 */
#include "storage/sql/script/SqlStatementCore.h"

#include <sqlite3.h>

namespace coreplayer::sql {

using storage::sql::SqlDatabase;
using storage::sql::SqlOutcome;

namespace {

// Carries only the code, without detail or message.
SqlOutcome aborted()
{
    SqlOutcome outcome;
    outcome.resultCode = SQLITE_ABORT;
    return outcome;
}

SqlOutcome databaseNotOpen()
{
    SqlOutcome outcome;
    outcome.resultCode = SQLITE_ERROR;
    outcome.detailId = storage::sql::kDetailDatabaseNotOpen;
    outcome.setMessage(storage::sql::sqlDetailText(storage::sql::kDetailDatabaseNotOpen));
    return outcome;
}

// Actions whose statement survives completion, so that the next execute can reset it and bind
// again. Anything else, such as a CREATE TABLE, is finalized when done.
bool keepsPrepared(int action)
{
    using namespace storage::sql;
    return action == kActionDelete || action == kActionInsert || action == kActionSelect || action == kActionUpdate;
}

// A select is left out: the engine's change count would still be that of an earlier statement.
bool countsChanges(int action)
{
    using namespace storage::sql;
    return action == kActionDelete || action == kActionInsert || action == kActionUpdate;
}


// One run of a statement, either from its text or continuing where the last run stopped. It holds
// the database and the statement state by shared pointer, so both outlive a script object that is
// dropped while the run is queued.
class SqlExecuteOperation final : public SqlOperation {
public:
    SqlExecuteOperation(SqlConnectionCore& connection, SqlExecuteRequest request,
                        std::shared_ptr<SqlExecuteTotals> totals, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Execute, connection, std::move(completion))
        , m_database(connection.database())
        , m_request(std::move(request))
        , m_totals(std::move(totals))
    {
    }

private:
    // Called by the engine in the middle of a step, when the connection must not be used for other
    // work. It therefore only records the change; body() posts the notices after stepping.
    static void updateHook(void* self, int action, const char*, const char* table, sqlite3_int64 rowId)
    {
        auto* op = static_cast<SqlExecuteOperation*>(self);
        op->m_notices.push_back(SqlUpdateNotice {action, table ? table : "", double(rowId)});
    }

    // Two sources: the flag on the shared state, set for the statement, and the cancellation of
    // this operation itself.
    bool cancelled() { return m_request.statement->cancelled || isCancelled(); }
    // Read afresh at each use, because the handle can become null while the operation still holds
    // the database object.
    sqlite3* handle() const { return m_database ? m_database->handle() : nullptr; }

    void body(SqlConnectionCore&) override
    {
        SqlStatementState& state = *m_request.statement;
        // The mutex is recursive because a synchronous run calls out to row handlers with it held,
        // and one of them may finalize this very statement on the same thread.
        std::lock_guard hold(state.lock);
        sqlite3* db = handle();
        if (m_request.updateHook && db)
            sqlite3_update_hook(db, &SqlExecuteOperation::updateHook, this);
        run(state, db);
        // An item's constructor may have closed the connection, and its hook with it.
        if (m_request.updateHook && handle())
            sqlite3_update_hook(handle(), nullptr, nullptr);
        // Posted after the run, so the notices follow any pages of rows that stepping has posted.
        if (!m_notices.empty() && m_request.update) {
            for (SqlUpdateNotice& notice : m_notices)
                postToMainThread([update = m_request.update, notice = std::move(notice)] { update(notice); });
            m_notices.clear();
        }
        m_request.parameters.clear();
    }

    void run(SqlStatementState& state, sqlite3* db)
    {
        if (cancelled() || !db) {
            m_outcome = aborted();
            state.finalizeLocked();
            return;
        }
        if (m_request.reprepare)
            state.finalizeLocked();
        if (state.prepared) {
            // A completed statement is rewound to run from its start. One that is not complete is
            // left alone, so stepping goes on from its current row.
            if (state.complete) {
                m_outcome.resultCode = sqlite3_reset(state.prepared);
                state.complete = m_outcome.resultCode != SQLITE_OK;
            }
        } else {
            // A continuation with nothing prepared has no text to prepare from, so it ends with an
            // error outcome.
            if (!m_request.text) {
                m_outcome = databaseNotOpen();
                return;
            }
            m_outcome = m_database->prepareRestricted16(*m_request.text, &state.prepared, state.actionCode);
            // No statement and no error is turned into SQLITE_DONE, so the run ends like one that
            // finished without rows.
            if (m_outcome.resultCode != SQLITE_OK || !state.prepared) {
                // An empty text compiles to no statement at all.
                if (m_outcome.resultCode == SQLITE_OK)
                    m_outcome.resultCode = SQLITE_DONE;
                state.finalizeLocked();
                return;
            }
            state.complete = false;
        }
        // Only a run with text binds. A continued statement keeps its values, and SQLite refuses
        // new ones on a statement that has been stepped and not reset.
        if (m_outcome.resultCode == SQLITE_OK && m_request.text) {
            m_outcome = storage::sql::resolveParameters(state.prepared, m_request.parameters);
            if (m_outcome.resultCode == SQLITE_OK)
                m_outcome = storage::sql::bindParameters(state.prepared, m_request.parameters);
        }
        if (m_outcome.resultCode == SQLITE_OK)
            stepRows(state);
        afterStepping(state, db);
    }

    void stepRows(SqlStatementState& state)
    {
        storage::sql::SqlColumnInfo columns = storage::sql::columnInfoOf(state.prepared);
        // Remembered to notice when a row handler finalizes or replaces the statement; later tests
        // compare the pointers only.
        sqlite3_stmt* const stepped = state.prepared;
        // On the calling thread each row becomes an item before the next
        // step: what an item's constructor does (a cancel, a close that
        // finalizes the statement) is seen at once.
        if (synchronous() && m_request.row) {
            // The cancel flag alone is not enough here: finalizeLocked() clears it, so a close
            // during a row handler shows only as a changed state.prepared.
            m_outcome.resultCode = storage::sql::stepEachRowHeld(
                stepped, m_request.prefetch, [&] { return cancelled() || state.prepared != stepped; },
                [&](const storage::sql::SqlRow& row, storage::sql::SqlConnectionHold& hold) {
                    m_request.row(row, columns, hold);
                });
            if (state.prepared != stepped)
                m_outcome = aborted();
            return;
        }
        // Rows are moved into the message and the columns copied, since several pages may need
        // them. The sink is copied too, as each message runs later on its own. Pages completed
        // after a cancel are dropped.
        auto page = [&](std::vector<storage::sql::SqlRow>&& rows) {
            if (cancelled())
                return;
            postToMainThread([sink = m_request.rows, rows = std::move(rows), columns]() mutable {
                sink(std::move(rows), columns);
            });
        };
        m_outcome.resultCode = storage::sql::stepRows(stepped, m_request.prefetch, kRowPageBudget,
                                                      [this] { return cancelled(); }, page);
    }

    void afterStepping(SqlStatementState& state, sqlite3* db)
    {
        // Finalizing also clears the cancel flag, so the next run of the statement does not start
        // out cancelled.
        if (cancelled()) {
            state.finalizeLocked();
            m_outcome = aborted();
            return;
        }
        // A failure of the run's own (a parameter mismatch, a bind) keeps
        // its detail.
        if (!m_outcome.hasMessage)
            m_database->collectErrorDetail(m_outcome);
        // After a finalization during stepping the action code is -1, so neither total is read
        // from the handle.
        if (countsChanges(state.actionCode)) {
            m_totals->rowsAffected = double(sqlite3_changes(db));
            if (state.actionCode == storage::sql::kActionInsert)
                m_totals->lastInsertRowID = double(sqlite3_last_insert_rowid(db));
        }
        // SQLITE_ROW means rows are left, and the statement stays prepared at its position for a
        // later continuation. SQLITE_DONE keeps only the four reusable actions; an error drops the
        // statement whatever its action.
        const int rc = m_outcome.resultCode;
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            state.finalizeLocked();
        else if (rc == SQLITE_DONE && !keepsPrepared(state.actionCode))
            state.finalizeLocked();
    }

    std::shared_ptr<SqlDatabase> m_database;
    SqlExecuteRequest m_request;
    std::shared_ptr<SqlExecuteTotals> m_totals;
    std::vector<SqlUpdateNotice> m_notices;
};

// Counts two bytes a character plus a terminator: "id" gives 2 * (2 + 1) = 6.
size_t textSize(const std::string& text) { return 2 * (text.size() + 1); }

// Reads the master table once. The not-found outcome is composed up front from the request and
// serves both a query that fails to prepare and one that yields no row.
class SqlSchemaOperation final : public SqlOperation {
public:
    SqlSchemaOperation(SqlConnectionCore& connection, SqlSchemaRequest request, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Schema, connection, std::move(completion))
        , m_database(connection.database())
        , m_request(std::move(request))
    {
        const std::string type = m_request.type.value_or("");
        const std::string name = m_request.name.value_or("");
        m_notFound.resultCode = SQLITE_ERROR;
        m_notFound.detailId = storage::sql::schemaNotFoundDetailId(name, type);
        m_notFound.setMessage(storage::sql::schemaNotFoundDetail(name, type, m_request.database));
        // Arguments are added in the order name, type, database, and absent ones are skipped
        // rather than left empty.
        if (!name.empty())
            m_notFound.detailArguments.push_back(name);
        if (!type.empty())
            m_notFound.detailArguments.push_back(type);
        m_notFound.detailArguments.push_back(m_request.database);
    }

private:
    void body(SqlConnectionCore&) override
    {
        sqlite3* db = m_database ? m_database->handle() : nullptr;
        if (!db) {
            m_outcome = databaseNotOpen();
            return;
        }
        const std::string query = schemaQueryOf(m_request);
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            m_outcome = m_notFound;
            // Keeps the not-found detail but reports the engine's own code.
            m_outcome.resultCode = rc;
            sqlite3_finalize(statement);
            return;
        }
        std::vector<SqlSchemaRow> page;
        size_t bytes = 0;
        bool found = false;
        while (!isCancelled()) {
            rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW)
                break;
            found = true;
            SqlSchemaRow row;
            auto text = [&](int i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                return std::string(t ? t : "");
            };
            row.name = text(0);
            if (sqlite3_column_type(statement, 1) != SQLITE_NULL)
                row.sql = text(1);
            row.table = text(2);
            row.type = text(3);
            if (m_request.includeColumns && (row.type == "table" || row.type == "view"))
                row.columns = columnRecords(db, row.table, row.type == "view");
            // An estimate for paging that leaves the column records out. For a table "person"
            // without sql it is 32 + 14 + 2 + 14 + 12 = 74.
            bytes += 32 + textSize(row.name) + textSize(row.sql.value_or("")) + textSize(row.table) + textSize(row.type);
            page.push_back(std::move(row));
            // A synchronous connection gets all rows in one final page.
            if (bytes >= kSchemaPageBudget && !synchronous()) {
                post(std::move(page), false);
                page.clear();
                bytes = 0;
            }
        }
        sqlite3_finalize(statement);
        if (isCancelled()) {
            m_outcome = aborted();
            return;
        }
        if (!found) {
            m_outcome = m_notFound;
            return;
        }
        m_outcome = SqlOutcome();
        m_outcome.resultCode = rc;
        m_database->collectErrorDetail(m_outcome);
        // Sent even when the rows left over are none, because the receiver learns from 'last' that
        // the load is complete. A cancelled or empty load returns earlier and sends no last page.
        post(std::move(page), true);
    }

    void post(std::vector<SqlSchemaRow>&& rows, bool last)
    {
        postToMainThread([sink = m_request.rows, rows = std::move(rows), last]() mutable { sink(std::move(rows), last); });
    }

    // The columns of a table or view as a select of all of them names them,
    // short names whatever the connection's style.
    std::vector<SqlColumnRecord> columnRecords(sqlite3* db, const std::string& table, bool view)
    {
        std::vector<SqlColumnRecord> out;
        // Column names are settled when the select is prepared, so the style is switched just
        // around that call and restored before the error check, on success and failure alike.
        const bool fullNames = m_database->pragmaRead("full_column_names") == 1;
        if (fullNames) {
            m_database->pragmaWrite("short_column_names", 1);
            m_database->pragmaWrite("full_column_names", 0);
        }
        const std::string select = storage::sql::formatSql("select * from \"%w\".\"%w\";", m_request.database.c_str(), table.c_str());
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
        if (fullNames) {
            m_database->pragmaWrite("short_column_names", 0);
            m_database->pragmaWrite("full_column_names", 1);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            return out;
        }
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            SqlColumnRecord record;
            const char* name = sqlite3_column_name(statement, i);
            record.name = name ? name : "";
            // Columns of a view keep only their name and the defaults of the record, such as
            // allowNull true. For a table, a column whose metadata can't be read is left out.
            if (!view) {
                const char* type = nullptr;
                const char* collation = nullptr;
                int notNull = 0, primaryKey = 0, autoIncrement = 0;
                if (sqlite3_table_column_metadata(db, m_request.database.c_str(), table.c_str(), record.name.c_str(),
                                                  &type, &collation, &notNull, &primaryKey, &autoIncrement) != SQLITE_OK)
                    continue;
                if (type)
                    record.dataType = type;
                record.noCase = collation && sqlite3_stricmp(collation, "NOCASE") == 0;
                record.primaryKey = primaryKey == 1;
                record.autoIncrement = autoIncrement == 1;
                record.allowNull = !notNull;
            }
            out.push_back(std::move(record));
        }
        sqlite3_finalize(statement);
        return out;
    }

    std::shared_ptr<SqlDatabase> m_database;
    SqlSchemaRequest m_request;
    SqlOutcome m_notFound;
};

}  // namespace

// Takes no lock: with the last shared pointer gone, no operation can still be using the state.
SqlStatementState::~SqlStatementState()
{
    if (prepared)
        sqlite3_finalize(prepared);
}

void SqlStatementState::finalize()
{
    std::lock_guard hold(lock);
    finalizeLocked();
}

// The caller holds the lock. With nothing prepared it still resets the other fields, which is how
// a cancelled flag is cleared before a first preparation.
void SqlStatementState::finalizeLocked()
{
    if (prepared)
        sqlite3_finalize(prepared);
    prepared = nullptr;
    cancelled = false;
    complete = true;
    actionCode = -1;
}

void submitExecute(SqlConnectionCore& connection, SqlExecuteRequest request, std::shared_ptr<SqlExecuteTotals> totals,
                   SqlCompletion completion)
{
    // Set at submission rather than at the start of the body, so a run still waiting in the queue
    // already counts as running.
    request.statement->running = true;
    connection.submit(
        std::make_unique<SqlExecuteOperation>(connection, std::move(request), std::move(totals), std::move(completion)));
}

// Names and types are quoted as values and the database as a name: they
// come from script code, and the names also from the file.
std::string schemaQueryOf(const SqlSchemaRequest& request)
{
    std::string query = "select name, sql, tbl_name, type from ";
    query += request.database == "temp" ? std::string("sqlite_temp_master")
                                        : storage::sql::formatSql("\"%w\".sqlite_master", request.database.c_str());
    // The doubled percent signs become single ones in formatSql, which is why this text goes
    // through it even without arguments.
    const char* internal = "(tbl_name not like '%%sqlite_%%') and (name not like '%%sqlite_%%')";
    // The parentheses keep the OR together before the AND. Name "person" with type "index" finds
    // an index of that name and also the indices belonging to table person.
    if (request.type && request.name) {
        query += storage::sql::formatSql(" where (name = '%q' or (tbl_name = '%q' and tbl_name not like '%%sqlite_%%')) and type = '%q'",
                        request.name->c_str(), request.name->c_str(), request.type->c_str());
    } else if (request.name) {
        query += storage::sql::formatSql(" where (name = '%q' or tbl_name = '%q') and ", request.name->c_str(), request.name->c_str()) +
                 storage::sql::formatSql(internal);
    } else if (request.type) {
        // For type "view" this gives: where type = 'view' and (tbl_name not like '%sqlite_%') and
        // (name not like '%sqlite_%').
        query += storage::sql::formatSql(" where type = '%q' and ", request.type->c_str()) + storage::sql::formatSql(internal);
    } else {
        query += " where " + storage::sql::formatSql(internal);
    }
    return query + ";";
}

void submitSchema(SqlConnectionCore& connection, SqlSchemaRequest request, SqlCompletion completion)
{
    connection.submit(std::make_unique<SqlSchemaOperation>(connection, std::move(request), std::move(completion)));
}

}  // namespace coreplayer::sql
