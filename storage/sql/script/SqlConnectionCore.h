#pragma once
// The player's side of one database connection: every request becomes an
// SQLOperation, which runs on the connection's own worker thread (an
// asynchronous connection) or at once on the calling thread (a synchronous
// connection, or a player that has closed its background work), and whose
// outcome is handed back on the main thread in submission order.
//
// The worker (SQLConnectionWorker) is a background work manager of its own,
// kept by the player's background work beside the shared one; it ends after
// 10 s without work and the next operation makes a new one on the same open
// database. A cancel interrupts the engine, and, once the worker finds its
// queue empty, rolls back an open transaction and answers once.
//
// What script code sees (events, responders, thrown errors) is the caller's:
// each operation carries a completion that receives its op code and outcome.
//
// Main thread, except where marked; the database is shared between the
// worker's runs and the main thread's pragma reads, which the engine's
// per-connection mutex serialises.

#include "player/core/player/BackgroundWorkManager.h"
#include "storage/sql/engine/SqlDatabase.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class CorePlayer;

namespace sql {

// The operations; each names its success event and its failure's operation.
enum class SqlOpCode : uint8_t {
    Open,
    Close,
    Attach,
    Detach,
    Begin,
    Commit,
    Rollback,
    SetSavepoint,
    ReleaseSavepoint,
    RollbackToSavepoint,
    Analyze,
    Deanalyze,
    Compact,
    Reencrypt,
    Schema,
    Execute,
    Cancel,
};

// "OPEN", "CLOSE", ... "CANCEL".
std::string_view sqlOpCodeName(SqlOpCode op);
// The event type of a success: "open", "close", ... "setSavepoint", "result"
// for EXECUTE, "cancel".
std::string_view sqlEventTypeOf(SqlOpCode op);

// Main thread: an operation's end, with what its run left.
using SqlCompletion = std::function<void(SqlOpCode, const storage::sql::SqlOutcome&)>;

class SqlConnectionCore;
class SqlConnectionWorker;
class SqlStatementState;

// What an operation reaches its connection through; cut when the
// connection goes, so that a queued operation then runs and answers
// nothing. The lock is held around a run on the worker and around the cut.
struct SqlConnectionLink {
    std::recursive_mutex lock;
    SqlConnectionCore* connection = nullptr;
};

class SqlOperation : public BackgroundWorkItem {
public:
    SqlOperation(SqlOpCode op, SqlConnectionCore& connection, SqlCompletion completion);
    ~SqlOperation() override;

    SqlOpCode opCode() const { return m_op; }
    const storage::sql::SqlOutcome& outcome() const { return m_outcome; }
    bool synchronous() const { return m_synchronous; }

    // The worker's run: the body under the link's lock, when the connection
    // is still there.
    void run(BackgroundWorkContext& context) override;
    // The calling thread's run.
    void runSynchronously();
    // Main thread: the completion, when the connection is still there.
    void complete(CorePlayer& player) override;
    void completeHere();
    // Whether a cancel of the connection is under way (asked by statement
    // and schema runs, which then end as aborted).
    bool isCancelled();

protected:
    // The operation's engine work; on the worker or the calling thread.
    virtual void body(SqlConnectionCore& connection) = 0;
    // Main thread, before the completion is called.
    virtual void finish(SqlConnectionCore&) { }
    // From the run: 'call' runs on the main thread through the worker's
    // messages, before this operation's completion; on the calling thread
    // it runs at once.
    void postToMainThread(std::function<void()> call);

    storage::sql::SqlOutcome m_outcome;

private:
    friend class SqlConnectionCore;
    SqlOpCode m_op;
    std::shared_ptr<SqlConnectionLink> m_link;
    SqlConnectionWorker* m_worker = nullptr;
    bool m_synchronous = false;
    bool m_cancelled = false;
    SqlCompletion m_completion;
};

class SqlConnectionWorker final : public BackgroundWorkManager {
public:
    SqlConnectionWorker(CorePlayer& player, std::shared_ptr<SqlConnectionLink> link);
    ~SqlConnectionWorker() override;

    // Main thread: the cancel of an asynchronous connection; one request at
    // a time, a second one before the answer adds nothing.
    void requestCancel(SqlCompletion completion);
    // Main thread, from the cancel's message: the answer.
    void finishCancel(const SqlCompletion& completion);
    // Any thread.
    bool cancelling() const;

protected:
    // Before each idle wait: a pending cancel rolls back and answers.
    void beforeIdleWait() override;

private:
    void serviceCancel();

    std::shared_ptr<SqlConnectionLink> m_link;
    mutable std::mutex m_cancelLock;
    bool m_cancelling = false;
    bool m_requestPending = false;
    SqlCompletion m_request;
};

class SqlConnectionCore {
public:
    // Without a player (a headless VM core) every operation runs on the
    // calling thread.
    explicit SqlConnectionCore(CorePlayer* player);
    // Cuts every operation loose (a running one first ends its run); a
    // synchronous connection commits or rolls back and closes at once, an
    // asynchronous one's database goes with the last operation holding it.
    ~SqlConnectionCore();
    SqlConnectionCore(const SqlConnectionCore&) = delete;
    SqlConnectionCore& operator=(const SqlConnectionCore&) = delete;

    CorePlayer* player() const { return m_player; }

    // The operations. 'contentVersion' is the calling content's version.
    void open(const storage::sql::SqlOpenRequest& request, bool synchronous, SqlCompletion completion);
    // BEGIN, COMMIT, ROLLBACK, the savepoints, ANALYZE, DEANALYZE, COMPACT:
    // 'sql' as the caller's text.
    void runSimple(SqlOpCode op, std::string sql, SqlCompletion completion);
    void attach(std::string name, std::string path, bool fileExisted, storage::sql::SqlKey key, bool debuggerObject,
                SqlCompletion completion);
    void detach(std::string name, SqlCompletion completion);
    void reencrypt(std::vector<uint8_t> key, SqlCompletion completion);
    void close(int contentVersion, SqlCompletion completion);
    // Interrupts the engine; with a worker, the worker's cancel; without
    // one, a rollback when a transaction is open (and no cancel answer).
    void cancel(SqlCompletion completion);

    // Script statements and update listeners (main thread).
    void addStatement(const std::shared_ptr<class SqlStatementState>& statement);
    void removeStatement(const SqlStatementState* statement);
    // The column-name style changed: every statement prepares again.
    void requestReprepare();
    int updateListeners = 0;

    // Runs or queues an operation.
    void submit(std::unique_ptr<SqlOperation> operation);

    // Null for a synchronous connection or a player whose background work
    // has closed; else the connection's worker, made when 'create'.
    SqlConnectionWorker* getWorker(bool create);
    int32_t workerId() const { return m_workerId; }

    // Any thread.
    std::shared_ptr<storage::sql::SqlDatabase> database() const;
    void setDatabase(std::shared_ptr<storage::sql::SqlDatabase> database);

    bool connected() const { return database() != nullptr || m_closing; }
    bool closing() const { return m_closing; }
    bool synchronous() const { return m_synchronous; }
    bool inTransaction() const;
    // Pragma reads on the calling thread; 0 without a database.
    int pragmaRead(std::string_view name) const;
    int pragmaWrite(std::string_view name, int value) const;

private:
    friend class SqlOperation;
    friend class SqlCloseOperation;

    CorePlayer* m_player;
    std::shared_ptr<SqlConnectionLink> m_link;
    mutable std::mutex m_databaseLock;
    std::shared_ptr<storage::sql::SqlDatabase> m_database;
    int32_t m_workerId = -1;
    std::vector<std::weak_ptr<SqlStatementState>> m_statements;
    bool m_synchronous = false;
    bool m_closing = false;
};

}  // namespace sql
}  // namespace coreplayer
