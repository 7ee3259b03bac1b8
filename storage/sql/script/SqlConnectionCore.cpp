/*
 * Turns the requests made on a database connection into operation objects and carries each one to
 * a worker thread or runs it on the spot. submit() makes that choice: with a worker the operation
 * is queued, otherwise its body and its completion both run before submit() returns. Operations
 * and the worker reach the connection through one shared link, which the connection's destructor
 * cuts, so work that outlives the connection finds a null pointer and does nothing to it. Closing
 * and cancelling also involve the connection's list of statements, which are finalized or marked
 * before the engine work ends.
 */
#include "storage/sql/script/SqlConnectionCore.h"
#include "storage/sql/script/SqlStatementCore.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"

#include <array>

namespace coreplayer::sql {

using storage::sql::SqlDatabase;
using storage::sql::SqlOutcome;

namespace {

struct OpNames {
    std::string_view code;
    std::string_view event;
};

// Indexed by the numeric value of SqlOpCode, so the rows must stay in the enum's order: Execute is
// 15 and picks the sixteenth row, giving "EXECUTE" and "result". A missing row would still compile
// and leave empty names at the end.
constexpr std::array<OpNames, 17> kOpNames = {{
    {"OPEN", "open"},
    {"CLOSE", "close"},
    {"ATTACH", "attach"},
    {"DETACH", "detach"},
    {"BEGIN", "begin"},
    {"COMMIT", "commit"},
    {"ROLLBACK", "rollback"},
    {"SET_SAVEPOINT", "setSavepoint"},
    {"RELEASE_SAVEPOINT", "releaseSavepoint"},
    {"ROLLBACK_TO_SAVEPOINT", "rollbackToSavepoint"},
    {"ANALYZE", "analyze"},
    {"DEANALYZE", "deanalyze"},
    {"COMPACT", "compact"},
    {"REENCRYPT", "reencrypt"},
    {"SCHEMA", "schema"},
    {"EXECUTE", "result"},
    {"CANCEL", "cancel"},
}};

// Builds the failure without calling the engine, for operations that find no database or no handle
// to work on.
SqlOutcome databaseNotOpen()
{
    SqlOutcome outcome;
    outcome.resultCode = 1;
    outcome.detailId = storage::sql::kDetailDatabaseNotOpen;
    outcome.setMessage(storage::sql::sqlDetailText(storage::sql::kDetailDatabaseNotOpen));
    return outcome;
}

// The answer of a cancel, run on the main thread through the worker.
class CancelAnswer final : public NetworkASyncMessageImpl {
public:
    CancelAnswer(int32_t targetId, SqlCompletion completion)
        : NetworkASyncMessageImpl(targetId)
        , m_completion(std::move(completion))
    {
    }
    // The cast is unchecked. It holds because serviceCancel() addresses this message to the id of
    // the worker that posts it.
    void run(ASyncObject* target) override { static_cast<SqlConnectionWorker*>(target)->finishCancel(m_completion); }

private:
    SqlCompletion m_completion;
};

class SqlOpenOperation final : public SqlOperation {
public:
    SqlOpenOperation(SqlConnectionCore& connection, storage::sql::SqlOpenRequest request, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Open, connection, std::move(completion))
        , m_request(std::move(request))
    {
    }

private:
    void body(SqlConnectionCore& connection) override
    {
        // On failure the returned pointer is null and the connection keeps whatever database
        // pointer it had; the completion learns of the failure from m_outcome.
        std::unique_ptr<SqlDatabase> database = SqlDatabase::open(m_request, m_outcome);
        // The key goes as soon as the engine has it.
        std::fill(m_request.key.bytes.begin(), m_request.key.bytes.end(), uint8_t(0));
        // Clearing has to follow the fill: once the vector is empty, there is no range left to
        // overwrite.
        m_request.key.bytes.clear();
        if (database)
            connection.setDatabase(std::shared_ptr<SqlDatabase>(std::move(database)));
    }

    storage::sql::SqlOpenRequest m_request;
};

// BEGIN, COMMIT, ROLLBACK, the savepoints, ANALYZE, DEANALYZE and COMPACT:
// the caller's text on the database the connection had when it was built.
class SqlSimpleOperation final : public SqlOperation {
public:
    // The database is taken when the operation is built, not when it runs. A close() submitted
    // later cannot swap it away from this operation, while an operation built before a queued open
    // has run holds null and ends with databaseNotOpen().
    SqlSimpleOperation(SqlOpCode op, SqlConnectionCore& connection, std::string sql, SqlCompletion completion)
        : SqlOperation(op, connection, std::move(completion))
        , m_database(connection.database())
        , m_sql(std::move(sql))
    {
    }

private:
    void body(SqlConnectionCore&) override
    {
        // The pointer is null when the connection had no database at construction; the handle is
        // tested as well because a shared database object can outlast its open handle.
        if (!m_database || !m_database->handle()) {
            m_outcome = databaseNotOpen();
            return;
        }
        // The second argument is false for COMPACT and true for the other op codes.
        m_outcome = m_database->exec(m_sql, opCode() != SqlOpCode::Compact);
    }

    std::shared_ptr<SqlDatabase> m_database;
    std::string m_sql;
};

class SqlAttachOperation final : public SqlOperation {
public:
    SqlAttachOperation(SqlConnectionCore& connection, std::string name, std::string path, bool fileExisted,
                       storage::sql::SqlKey key, bool debuggerObject, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Attach, connection, std::move(completion))
        , m_database(connection.database())
        , m_name(std::move(name))
        , m_path(std::move(path))
        , m_fileExisted(fileExisted)
        , m_key(std::move(key))
        , m_debuggerObject(debuggerObject)
    {
    }

private:
    void body(SqlConnectionCore&) override
    {
        if (!m_database || !m_database->handle()) {
            m_outcome = databaseNotOpen();
            return;
        }
        m_outcome = m_database->attach(m_path, m_name, m_key, m_fileExisted, m_debuggerObject);
        // Overwritten only after attach() has returned, since that call reads the key.
        std::fill(m_key.bytes.begin(), m_key.bytes.end(), uint8_t(0));
    }

    std::shared_ptr<SqlDatabase> m_database;
    std::string m_name, m_path;
    bool m_fileExisted;
    storage::sql::SqlKey m_key;
    bool m_debuggerObject;
};

class SqlDetachOperation final : public SqlOperation {
public:
    SqlDetachOperation(SqlConnectionCore& connection, std::string name, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Detach, connection, std::move(completion))
        , m_database(connection.database())
        , m_name(std::move(name))
    {
    }

private:
    void body(SqlConnectionCore&) override
    {
        // The handle is tested at run time, because an operation queued earlier may have changed
        // the database since this one was built.
        m_outcome = m_database && m_database->handle() ? m_database->detach(m_name) : databaseNotOpen();
    }

    std::shared_ptr<SqlDatabase> m_database;
    std::string m_name;
};

// The result alone: no engine detail is fetched for a re-encryption.
class SqlReencryptOperation final : public SqlOperation {
public:
    SqlReencryptOperation(SqlConnectionCore& connection, std::vector<uint8_t> key, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Reencrypt, connection, std::move(completion))
        , m_key(std::move(key))
    {
    }

private:
    void body(SqlConnectionCore& connection) override
    {
        // Read at run time, unlike in the attach, detach and simple operations, so this works on
        // the database the connection has when its turn in the queue comes.
        std::shared_ptr<SqlDatabase> database = connection.database();
        m_outcome = SqlOutcome();
        m_outcome.resultCode = database ? database->reencrypt(m_key) : 21;
        std::fill(m_key.begin(), m_key.end(), uint8_t(0));
        m_key.clear();
    }

    std::vector<uint8_t> m_key;
};

}  // namespace

// Declared outside the unnamed namespace because SqlConnectionCore names this class as a friend,
// and finish() needs that to reach m_closing.
class SqlCloseOperation final : public SqlOperation {
public:
    // The database is passed in because close() has already taken it out of the connection, where
    // database() would now return null.
    SqlCloseOperation(SqlConnectionCore& connection, std::shared_ptr<SqlDatabase> database, int contentVersion,
                      std::vector<std::shared_ptr<SqlStatementState>> statements, SqlCompletion completion)
        : SqlOperation(SqlOpCode::Close, connection, std::move(completion))
        , m_database(std::move(database))
        , m_contentVersion(contentVersion)
        , m_statements(std::move(statements))
    {
    }

private:
    void body(SqlConnectionCore&) override
    {
        // The statements' prepared forms go first, so that the engine can
        // close the file at once.
        for (const std::shared_ptr<SqlStatementState>& statement : m_statements)
            statement->finalize();
        m_statements.clear();
        // Closing a connection that has no database is not an error here: it yields a default
        // outcome.
        m_outcome = m_database ? m_database->close(m_contentVersion) : SqlOutcome();
        // Gives up this operation's share only; other operations built earlier may still hold
        // theirs.
        m_database.reset();
    }
    // Cleared on the main thread just before the completion, not in body(), so connected() stays
    // true while the close is queued or running and the completion already sees it ended.
    void finish(SqlConnectionCore& connection) override { connection.m_closing = false; }

    std::shared_ptr<SqlDatabase> m_database;
    int m_contentVersion;
    std::vector<std::shared_ptr<SqlStatementState>> m_statements;
};

// The op code is used as an index without a range check, so it must be a declared enumerator.
std::string_view sqlOpCodeName(SqlOpCode op) { return kOpNames[size_t(op)].code; }
std::string_view sqlEventTypeOf(SqlOpCode op) { return kOpNames[size_t(op)].event; }

// ---- SqlOperation ----

SqlOperation::SqlOperation(SqlOpCode op, SqlConnectionCore& connection, SqlCompletion completion)
    : m_op(op)
    , m_link(connection.m_link)
    , m_completion(std::move(completion))
{
}

SqlOperation::~SqlOperation() = default;

void SqlOperation::run(BackgroundWorkContext&)
{
    // Held for the whole body, which makes the connection's destructor wait for a running
    // operation instead of pulling the connection from under it.
    std::lock_guard hold(m_link->lock);
    if (m_link->connection)
        body(*m_link->connection);
}

void SqlOperation::runSynchronously()
{
    // Set before the body so that postToMainThread() calls straight through. The link's lock is
    // not taken, because the connection is cut on the same thread that runs this.
    m_synchronous = true;
    if (m_link->connection)
        body(*m_link->connection);
}

void SqlOperation::complete(CorePlayer&) { completeHere(); }

void SqlOperation::completeHere()
{
    SqlConnectionCore* connection = m_link->connection;
    if (!connection)
        return;
    // finish() comes first so that the completion sees the connection's updated state. The
    // completion comes last because it may drop the connection, and nothing here touches it
    // afterwards.
    finish(*connection);
    if (m_completion)
        m_completion(m_op, m_outcome);
}

namespace {

// A call of an operation's run on the main thread.
class MainThreadCall final : public NetworkASyncMessageImpl {
public:
    MainThreadCall(int32_t targetId, std::function<void()> call)
        : NetworkASyncMessageImpl(targetId)
        , m_call(std::move(call))
    {
    }
    void run(ASyncObject*) override { m_call(); }

private:
    std::function<void()> m_call;
};

}  // namespace

// With a worker the call runs after this function has returned, so whatever it captures must stay
// valid until then.
void SqlOperation::postToMainThread(std::function<void()> call)
{
    if (m_worker && !m_synchronous)
        m_worker->postMessage(new MainThreadCall(m_worker->id(), std::move(call)));
    else
        call();
}

// The answer latches: once a run has seen the cancel it keeps seeing it, even after finishCancel()
// has reset the worker's flag. Without a worker the result is always false.
bool SqlOperation::isCancelled()
{
    if (!m_cancelled && m_worker)
        m_cancelled = m_worker->cancelling();
    return m_cancelled;
}

// ---- SqlConnectionWorker ----

SqlConnectionWorker::SqlConnectionWorker(CorePlayer& player, std::shared_ptr<SqlConnectionLink> link)
    : BackgroundWorkManager(player)
    , m_link(std::move(link))
{
}

SqlConnectionWorker::~SqlConnectionWorker() = default;

// m_requestPending lasts until serviceCancel() has taken the request, m_cancelling until
// finishCancel() has run. A second call while either is set has its completion dropped, so it gets
// no answer of its own.
void SqlConnectionWorker::requestCancel(SqlCompletion completion)
{
    {
        // This scope must end before serviceCancel() is called below, which locks the same
        // non-recursive mutex.
        std::lock_guard hold(m_cancelLock);
        if (!m_cancelling && !m_requestPending) {
            m_request = std::move(completion);
            m_requestPending = true;
        }
        m_cancelling = true;
    }
    // Without a thread the queue is always empty by now.
    if (onCallingThread())
        serviceCancel();
    else if (isQueueEmpty())
        wake();
}

bool SqlConnectionWorker::cancelling() const
{
    std::lock_guard hold(m_cancelLock);
    return m_cancelling;
}

void SqlConnectionWorker::beforeIdleWait() { serviceCancel(); }

// Takes m_cancelLock and then the link's lock, while a run that asks isCancelled() takes them the
// other way round. The two paths must therefore not overlap on different threads.
void SqlConnectionWorker::serviceCancel()
{
    std::lock_guard hold(m_cancelLock);
    if (!m_requestPending)
        return;
    {
        std::lock_guard connectionHold(m_link->lock);
        // If the connection has gone, the rollback is skipped but the message is still posted;
        // finishCancel() then resets the flag without calling the completion.
        if (m_link->connection) {
            if (std::shared_ptr<SqlDatabase> database = m_link->connection->database())
                database->rollbackIfInTransaction();
        }
    }
    m_requestPending = false;
    postMessage(new CancelAnswer(id(), std::move(m_request)));
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    m_request = nullptr;
}

// The flag is reset and the lock released before the completion runs, so a completion may itself
// start a new cancel. It receives a default outcome, whatever the rollback did.
void SqlConnectionWorker::finishCancel(const SqlCompletion& completion)
{
    {
        std::lock_guard hold(m_cancelLock);
        m_cancelling = false;
    }
    if (m_link->connection && completion)
        completion(SqlOpCode::Cancel, SqlOutcome());
}

// ---- SqlConnectionCore ----

SqlConnectionCore::SqlConnectionCore(CorePlayer* player)
    : m_player(player)
    , m_link(std::make_shared<SqlConnectionLink>())
{
    m_link->connection = this;
}

SqlConnectionCore::~SqlConnectionCore()
{
    {
        // The cut comes before the database is taken, so no later run can call setDatabase() on a
        // connection that is being destroyed.
        std::lock_guard hold(m_link->lock);
        m_link->connection = nullptr;
    }
    std::shared_ptr<SqlDatabase> database;
    {
        std::lock_guard hold(m_databaseLock);
        // Swapped out under the lock, so that the close or the release of the last share happens
        // outside it.
        database.swap(m_database);
    }
    if (database && m_synchronous)
        database->close(0);
}

// The lock covers only the copying of the pointer. The caller's share keeps the database object
// alive even if close() swaps it out a moment later.
std::shared_ptr<SqlDatabase> SqlConnectionCore::database() const
{
    std::lock_guard hold(m_databaseLock);
    return m_database;
}

void SqlConnectionCore::setDatabase(std::shared_ptr<SqlDatabase> database)
{
    std::lock_guard hold(m_databaseLock);
    m_database = std::move(database);
}

bool SqlConnectionCore::inTransaction() const
{
    std::shared_ptr<SqlDatabase> db = database();
    return db && db->inTransaction();
}

int SqlConnectionCore::pragmaRead(std::string_view name) const
{
    std::shared_ptr<SqlDatabase> db = database();
    return db ? db->pragmaRead(name) : 0;
}

int SqlConnectionCore::pragmaWrite(std::string_view name, int value) const
{
    std::shared_ptr<SqlDatabase> db = database();
    return db ? db->pragmaWrite(name, value) : 21;
}

// The worker is looked up by id each time instead of being kept as a pointer, because it can end
// on its own when idle. A stale id finds nothing, and a new worker on the same link replaces it
// when 'create' is set.
SqlConnectionWorker* SqlConnectionCore::getWorker(bool create)
{
    if (m_synchronous || !m_player)
        return nullptr;
    if (m_workerId > 0) {
        if (ASyncObject* found = globalsOf(*m_player).asyncManager().findActive(m_workerId))
            return static_cast<SqlConnectionWorker*>(found);
    }
    if (!create)
        return nullptr;
    BackgroundWorkManager* kept =
        backgroundWorkOf(*m_player).keepDedicated(std::make_unique<SqlConnectionWorker>(*m_player, m_link));
    // Null here sends submit() down its synchronous path, so the operation still runs.
    if (!kept)
        return nullptr;
    kept->start();
    m_workerId = kept->id();
    return static_cast<SqlConnectionWorker*>(kept);
}

void SqlConnectionCore::submit(std::unique_ptr<SqlOperation> operation)
{
    if (SqlConnectionWorker* worker = getWorker(true)) {
        // Set before enqueue(), which takes ownership and may let the worker start the run at
        // once.
        operation->m_worker = worker;
        worker->enqueue(std::move(operation));
        return;
    }
    operation->runSynchronously();
    operation->completeHere();
}

void SqlConnectionCore::open(const storage::sql::SqlOpenRequest& request, bool synchronous, SqlCompletion completion)
{
    // Stored before submit(), because getWorker() reads it to decide whether there may be a
    // worker.
    m_synchronous = synchronous;
    submit(std::make_unique<SqlOpenOperation>(*this, request, std::move(completion)));
}

void SqlConnectionCore::runSimple(SqlOpCode op, std::string sql, SqlCompletion completion)
{
    submit(std::make_unique<SqlSimpleOperation>(op, *this, std::move(sql), std::move(completion)));
}

void SqlConnectionCore::attach(std::string name, std::string path, bool fileExisted, storage::sql::SqlKey key,
                               bool debuggerObject, SqlCompletion completion)
{
    submit(std::make_unique<SqlAttachOperation>(*this, std::move(name), std::move(path), fileExisted, std::move(key),
                                                debuggerObject, std::move(completion)));
}

void SqlConnectionCore::detach(std::string name, SqlCompletion completion)
{
    submit(std::make_unique<SqlDetachOperation>(*this, std::move(name), std::move(completion)));
}

void SqlConnectionCore::reencrypt(std::vector<uint8_t> key, SqlCompletion completion)
{
    submit(std::make_unique<SqlReencryptOperation>(*this, std::move(key), std::move(completion)));
}

void SqlConnectionCore::close(int contentVersion, SqlCompletion completion)
{
    std::shared_ptr<SqlDatabase> closing;
    {
        std::lock_guard hold(m_databaseLock);
        // The connection loses its database at once, not when the close runs, so operations built
        // after this point capture null.
        closing.swap(m_database);
    }
    // Must precede submit(): without a worker, finish() runs inside that call and resets the flag,
    // and setting it afterwards would leave the connection closing for good.
    m_closing = true;
    std::vector<std::shared_ptr<SqlStatementState>> statements;
    // Strong references keep the statement states alive until the queued close has finalized them.
    // The list itself is left as it is, so the statements stay registered after the close.
    for (const std::weak_ptr<SqlStatementState>& s : m_statements) {
        if (std::shared_ptr<SqlStatementState> held = s.lock())
            statements.push_back(std::move(held));
    }
    submit(std::make_unique<SqlCloseOperation>(*this, std::move(closing), contentVersion, std::move(statements),
                                               std::move(completion)));
}

void SqlConnectionCore::addStatement(const std::shared_ptr<SqlStatementState>& statement)
{
    // Expired entries are swept on each add, which keeps the list from growing with dead
    // statements.
    std::erase_if(m_statements, [](const std::weak_ptr<SqlStatementState>& s) { return s.expired(); });
    m_statements.push_back(statement);
}

void SqlConnectionCore::removeStatement(const SqlStatementState* statement)
{
    std::erase_if(m_statements, [&](const std::weak_ptr<SqlStatementState>& s) {
        std::shared_ptr<SqlStatementState> held = s.lock();
        // A state already being destroyed can no longer be locked, so its entry goes by the first
        // test rather than by the address comparison.
        return !held || held.get() == statement;
    });
}

void SqlConnectionCore::requestReprepare()
{
    for (const std::weak_ptr<SqlStatementState>& s : m_statements) {
        if (std::shared_ptr<SqlStatementState> held = s.lock())
            held->reprepareRequested = true;
    }
}

void SqlConnectionCore::cancel(SqlCompletion completion)
{
    if (std::shared_ptr<SqlDatabase> db = database())
        db->interrupt();
    // Statements running or waiting for their next rows end as aborted.
    for (const std::weak_ptr<SqlStatementState>& s : m_statements) {
        if (std::shared_ptr<SqlStatementState> held = s.lock()) {
            // A statement paused between batches of rows has running false and complete false, so
            // it is marked; one that is complete and not running is left alone.
            if (held->running || !held->complete)
                held->cancelled = true;
        }
    }
    // No worker is created just to cancel: with none alive, nothing is queued that would need one.
    if (SqlConnectionWorker* worker = getWorker(false)) {
        worker->requestCancel(std::move(completion));
        return;
    }
    // Here the completion receives the Rollback op code instead of Cancel, and it is not called at
    // all when no transaction is open. On an asynchronous connection whose worker has ended, this
    // rollback starts a new one.
    if (inTransaction())
        runSimple(SqlOpCode::Rollback, "rollback;", std::move(completion));
}

}  // namespace coreplayer::sql
