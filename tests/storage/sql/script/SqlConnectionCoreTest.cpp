// A database connection's operations on a real player: the order of their
// completions, the worker's thread and its retirement, cancel, the
// synchronous path, and operations whose connection went first. Files are
// checked with the sqlite3 command line.

#include "storage/sql/script/SqlConnectionCore.h"

#include "player/core/globals/CTGlobals.h"
#include "platform/threads/TSafeThread.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace coreplayer::sql {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using storage::sql::SqlOutcome;

// Drives a database connection through a real player, once with a worker thread and once on the
// calling thread, as the test's bool parameter says. An asynchronous operation is submitted with a
// completion made by Record, and serviceUntil then services the player until the expected number
// has arrived; a synchronous one completes before its call returns. What reached the disk is read
// back here by the sqlite3 tool, a process of its own that sees only committed data. Its error
// output is joined to the normal one, so a failing query shows up in the compared text.
std::string cli(const std::string& path, const std::string& sql)
{
    std::string out;
    FILE* pipe = qx::test::openToolOutput(("sqlite3 '" + path + "' '" + sql + "' 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    // Appends by count, as the buffer has no terminating zero; a read of nothing ends the loop.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    qx::test::closeToolOutput(pipe);
    return out;
}

// Every completion, in the order it came, with its thread.
struct Record {
    // The three vectors grow together, so one index describes one completion in all of them. They
    // have no lock and rely on completions running on the thread that services the player.
    std::vector<std::string> done;
    std::vector<int> results;
    std::vector<std::thread::id> threads;

    // The function returned keeps a pointer to this Record and a copy of the tag. The Record must
    // outlive the connection's operations, which is why tests declare it first.
    SqlCompletion note(std::string tag)
    {
        return [this, tag](SqlOpCode op, const SqlOutcome& outcome) {
            done.push_back(tag + ":" + std::string(sqlEventTypeOf(op)));
            results.push_back(outcome.resultCode);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

// Services the player's queue until 'done' holds, for at most 10 s.
template <typename Done>
bool serviceUntil(CorePlayer& player, Done done)
{
    // Services the queue before it asks 'done', so one round is made even when the condition
    // already holds. The limit runs on real time, apart from the fixture's clock that tests move
    // by hand.
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        (void)player.serviceAsyncMessages(1000);
        if (done())
            return true;
        // Leaves the worker's thread time to run between two rounds.
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class SqlConnectionCoreTest : public ::testing::TestWithParam<bool> {
protected:
    SqlConnectionCoreTest()
        : fixture({}, false, GetParam())
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer and
        // not the literal.
        std::string patternText = qx::test::temporaryPath("qx-sql-conn-XXXXXX");
        char* pattern = patternText.data();
        EXPECT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        player = fixture.makePlayer();
    }
    ~SqlConnectionCoreTest() override
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Whether the file exists is looked up now, so a request has to be built just before the open
    // that uses it.
    storage::sql::SqlOpenRequest request(const std::string& name) const
    {
        storage::sql::SqlOpenRequest r;
        r.path = path(name);
        r.fileExisted = fs::exists(r.path);
        return r;
    }
    bool deterministic() const { return GetParam(); }

    test::PlayerFixture fixture;
    CorePlayer* player = nullptr;
    fs::path dir;
};

TEST_P(SqlConnectionCoreTest, OperationsCompleteInSubmissionOrderOnTheMainThread)
{
    Record record;
    SqlConnectionCore connection(player);
    connection.open(request("order.db"), false, record.note("open"));
    // Nothing completes inside the submitting call.
    EXPECT_TRUE(record.done.empty());
    EXPECT_TRUE(connection.getWorker(false));
    // On the calling thread there is no thread of the worker's own whose type could be checked.
    if (!deterministic()) {
        EXPECT_EQ(connection.getWorker(false)->worker()->type(), platform::ThreadType::Background);
    }
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 1; }));
    ASSERT_EQ(record.results[0], 0);
    EXPECT_TRUE(connection.connected());

    // Six operations are queued without waiting, so their completions must keep the order of the
    // calls. The op code gives a completion its event name while the text decides what runs: the
    // "create table" below is reported as analyze, and one text may hold several statements.
    connection.runSimple(SqlOpCode::Begin, "begin;", record.note("a"));
    connection.runSimple(SqlOpCode::Analyze, "create table t(a); insert into t values(1);", record.note("b"));
    connection.runSimple(SqlOpCode::SetSavepoint, "savepoint \"$qri_sp$0\";", record.note("c"));
    connection.runSimple(SqlOpCode::ReleaseSavepoint, "release savepoint \"$qri_sp$0\";", record.note("d"));
    connection.runSimple(SqlOpCode::Commit, "commit;", record.note("e"));
    connection.runSimple(SqlOpCode::Commit, "commit;", record.note("f"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 7; }));
    EXPECT_EQ(record.done, (std::vector<std::string>{"open:open", "a:begin", "b:analyze", "c:setSavepoint",
                                                     "d:releaseSavepoint", "e:commit", "f:commit"}));
    // The second commit has no transaction to end.
    EXPECT_EQ(record.results, (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
    // With a worker the statements run elsewhere, yet their completions must still arrive on the
    // test's thread.
    for (std::thread::id thread : record.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());

    EXPECT_EQ(connection.pragmaRead("page_size"), 1024);
    EXPECT_EQ(connection.pragmaRead("user_version"), storage::sql::kNewDatabaseVersion);
    // The close is queued like any other operation, so the connection counts as open until its
    // completion has been serviced.
    connection.close(10, record.note("close"));
    EXPECT_TRUE(connection.connected()) << "still closing";
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 8; }));
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(cli(path("order.db"), "PRAGMA user_version; PRAGMA page_size; select * from t;"), "2100000\n1024\n1\n");
}

// Closing with an open transaction depends on the version passed to close: 9 commits it and leaves
// one row, 10 rolls it back and leaves none.
TEST_P(SqlConnectionCoreTest, CloseCommitsOrRollsBackByContentVersion)
{
    for (int version : {9, 10}) {
        Record record;
        SqlConnectionCore connection(player);
        const std::string name = "v" + std::to_string(version) + ".db";
        connection.open(request(name), false, record.note("open"));
        ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 1; }));
        // The table is made before the transaction begins, so it survives both ways of closing and
        // only the row is at stake. Otherwise the count for 10 would fail for want of a table.
        connection.runSimple(SqlOpCode::Analyze, "create table t(a);", record.note("make"));
        ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 2; }));
        connection.runSimple(SqlOpCode::Begin, "begin;", record.note("begin"));
        connection.runSimple(SqlOpCode::Analyze, "insert into t values(1);", record.note("insert"));
        ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 4; }));
        EXPECT_TRUE(connection.inTransaction());
        connection.close(version, record.note("close"));
        ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 5; }));
        EXPECT_EQ(record.results.back(), 0);
        EXPECT_EQ(cli(path(name), "select count(*) from t;"), version == 9 ? "1\n" : "0\n") << version;
    }
}

TEST_P(SqlConnectionCoreTest, ACancelAnswersOnceAndRollsBack)
{
    Record record;
    SqlConnectionCore connection(player);
    connection.open(request("c.db"), false, record.note("open"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 1; }));
    connection.runSimple(SqlOpCode::Analyze, "create table t(a);", record.note("make"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 2; }));
    // The transaction is left open with a row in it, so that the cancel has something to undo.
    connection.runSimple(SqlOpCode::Begin, "begin; insert into t values(1);", record.note("begin"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 3; }));
    ASSERT_EQ(record.results, (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(connection.inTransaction());

    connection.cancel(record.note("first"));
    // The flag is up when cancel returns and goes down with the answer. A second cancel made in
    // between joins the first, and its own completion is never called.
    EXPECT_TRUE(connection.getWorker(false)->cancelling());
    connection.cancel(record.note("second"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 4; }));
    EXPECT_EQ(record.done.back(), "first:cancel");
    EXPECT_FALSE(connection.getWorker(false)->cancelling());
    EXPECT_FALSE(connection.inTransaction());
    // Nothing more comes; a later cancel answers again.
    connection.runSimple(SqlOpCode::Analyze, "select count(*) from t;", record.note("after"));
    // The fifth entry being "after:analyze" shows that the second cancel did not answer late.
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 5; }));
    EXPECT_EQ(record.done.back(), "after:analyze");
    connection.cancel(record.note("third"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 6; }));
    EXPECT_EQ(record.done.back(), "third:cancel");
    connection.close(10, record.note("close"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 7; }));
    // The table was committed before the transaction and remains; the row went with the rollback.
    EXPECT_EQ(cli(path("c.db"), "select count(*) from t;"), "0\n");
}

TEST_P(SqlConnectionCoreTest, AnIdleWorkerRetiresAndTheNextOperationStartsAnother)
{
    Record record;
    SqlConnectionCore connection(player);
    connection.open(request("idle.db"), false, record.note("open"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 1; }));
    // Kept to recognise the worker after it has retired.
    const int32_t first = connection.workerId();
    ASSERT_GT(first, 0);
    if (deterministic()) {
        // Without a thread there is no idle wait: the worker stays.
        fixture.clock.advanceMillis(20000);
        (void)player->serviceAsyncMessages(1000);
        EXPECT_EQ(connection.workerId(), first);
        EXPECT_NE(connection.getWorker(false), nullptr);
        return;
    }
    // The clock is moved in every round, because the worker's thread comes to its idle wait in its
    // own time and one early move could pass it by.
    ASSERT_TRUE(serviceUntil(*player, [&] {
        fixture.clock.advanceMillis(10001);
        return connection.getWorker(false) == nullptr;
    }));
    // The retired worker can still be found under its old number, among the cancelled ones.
    EXPECT_NE(fixture.globals->asyncManager().findCancelled(first), nullptr);

    connection.runSimple(SqlOpCode::Analyze, "create table t(a); insert into t values(7);", record.note("later"));
    ASSERT_TRUE(serviceUntil(*player, [&] { return record.done.size() == 2; }));
    EXPECT_EQ(record.results[1], 0);
    // A new number means a new worker. The database stayed open through the change, as the
    // statement ran without another open.
    EXPECT_NE(connection.workerId(), first);
    EXPECT_EQ(cli(path("idle.db"), "select * from t;"), "7\n");
}

// The connection goes out of scope with its open and twenty more operations submitted and none of
// them serviced.
TEST_P(SqlConnectionCoreTest, OperationsOfAGoneConnectionAnswerNothing)
{
    Record record;
    {
        SqlConnectionCore connection(player);
        connection.open(request("gone.db"), false, record.note("open"));
        // "if not exists" keeps the text valid however many of the twenty get to run.
        for (int i = 0; i < 20; ++i)
            connection.runSimple(SqlOpCode::Analyze, "create table if not exists t(a);", record.note("op"));
    }
    // That nothing comes cannot be waited for, so a fixed number of rounds gives late answers
    // their chance.
    for (int i = 0; i < 50; ++i) {
        (void)player->serviceAsyncMessages(1000);
        std::this_thread::yield();
    }
    EXPECT_TRUE(record.done.empty());
}

TEST_P(SqlConnectionCoreTest, SynchronousConnectionsCompleteInsideTheCall)
{
    Record record;
    SqlConnectionCore connection(player);
    storage::sql::SqlOpenRequest missing = request("none.db");
    missing.openFlags = 1;
    connection.open(missing, true, record.note("bad"));
    ASSERT_EQ(record.done.size(), 1u);
    // 14 is the engine's SQLITE_CANTOPEN. The failed open leaves the connection closed, and the
    // same object is opened again below.
    EXPECT_EQ(record.results[0], 14);
    EXPECT_FALSE(connection.connected());

    connection.open(request("s.db"), true, record.note("open"));
    // A synchronous connection has no worker even when asked with true.
    EXPECT_EQ(connection.getWorker(true), nullptr);
    connection.runSimple(SqlOpCode::Begin, "begin;", record.note("begin"));
    connection.runSimple(SqlOpCode::Analyze, "create table t(a);", record.note("make"));
    ASSERT_EQ(record.done.size(), 4u);
    EXPECT_EQ(record.threads.back(), std::this_thread::get_id());
    // No worker: a cancel rolls back through a ROLLBACK and sends no cancel.
    connection.cancel(record.note("cancel"));
    ASSERT_EQ(record.done.size(), 5u);
    EXPECT_EQ(record.done.back(), "cancel:rollback");
    EXPECT_FALSE(connection.inTransaction());
    // With no transaction left there is nothing to roll back, so this cancel completes nothing and
    // the count stays at 5.
    connection.cancel(record.note("idle"));
    EXPECT_EQ(record.done.size(), 5u);
    // A simple operation built before any open fails with the closed detail.
    SqlConnectionCore closed(player);
    SqlOutcome seen;
    closed.runSimple(SqlOpCode::Commit, "commit;", [&](SqlOpCode, const SqlOutcome& outcome) { seen = outcome; });
    // Waits for a result other than 0, so only a failure can end it before the time is up.
    ASSERT_TRUE(serviceUntil(*player, [&] { return seen.resultCode != 0; }));
    EXPECT_EQ(seen.resultCode, 1);
    EXPECT_EQ(seen.detailId, storage::sql::kDetailDatabaseNotOpen);
    EXPECT_EQ(seen.message, "Database must be open to perform this operation.");
}

// Runs every test twice: false gives the connection a worker thread, true keeps all work on the
// calling thread.
INSTANTIATE_TEST_SUITE_P(Threads, SqlConnectionCoreTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnCallingThread" : "OnWorker";
                         });

}  // namespace
}  // namespace coreplayer::sql
