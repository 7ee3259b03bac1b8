// The engine side of a connection's operations, with the sqlite3 command
// line as the outside view of the files they leave.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/sql/engine/SqlDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace storage::sql {
namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kKey = {0x00, 0x0f, 0xa5, 0x43, 0x54, 0x65, 0x76, 0x87,
                                   0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

// Single quotes for the shell, in which nothing can be escaped. Each quote in the text therefore
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The sqlite3 command line's output for 'sql' on the file 'path'.
std::string cli(const std::string& path, const std::string& sql, int* status = nullptr)
{
    std::string out;
    // Error output is merged into the result, so a failing command shows up as unexpected text
    // even where the caller passes no 'status'.
    FILE* pipe = qx::test::openToolOutput(("sqlite3 " + quoted(path) + " " + quoted(sql) + " 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int rc = qx::test::closeToolOutput(pipe);
    // The close gives a wait status, not an exit code. A tool ended by a signal has no exit code
    // and is reported as -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// 'present' is set apart from the bytes, because a default SqlKey stands for opening without a
// key.
SqlKey keyOf(const std::vector<uint8_t>& bytes)
{
    SqlKey key;
    key.present = true;
    key.bytes = bytes;
    return key;
}

// Gives each test its own temporary folder, and wraps SqlDatabase::open so that a test names only
// the settings it cares about. The folder is deleted after the test, so files never carry over
// from one test to the next.
class SqlDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string patternText = qx::test::temporaryPath("qx-sql-db-XXXXXX");
        // mkdtemp replaces the X's in this buffer, so it must be writable and must live until the
        // name has been copied into dir_.
        char* pattern = patternText.data();
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload does not report a failed removal as an exception, so leftovers
        // cannot fail a test that passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The default flags, 6, are SQLITE_OPEN_READWRITE (2) plus SQLITE_OPEN_CREATE (4). Flags 1
    // open read-only.
    std::unique_ptr<SqlDatabase> open(const std::string& file, SqlOutcome& outcome, int flags = 6, int pageSize = 1024,
                                      SqlKey key = {}, bool autoCompact = false)
    {
        SqlOpenRequest request;
        request.path = file;
        // Must be worked out before the open, which may create the file and make the answer true
        // for a new database. An in-memory database never counts as existing.
        request.fileExisted = file != ":memory:" && fs::exists(file);
        request.openFlags = flags;
        request.pageSize = pageSize;
        request.key = std::move(key);
        request.autoCompact = autoCompact;
        return SqlDatabase::open(request, outcome);
    }
    // The failure recorded here does not stop the test, and null is still returned. Callers
    // therefore assert on the pointer before using it.
    std::unique_ptr<SqlDatabase> openOk(const std::string& file, SqlKey key = {})
    {
        SqlOutcome outcome;
        auto db = open(file, outcome, 6, 1024, std::move(key));
        EXPECT_NE(db, nullptr) << outcome.resultCode << " " << outcome.message;
        return db;
    }

    fs::path dir_;
};

TEST(SqlOpenRules, ModesAndPageSizes)
{
    EXPECT_EQ(openFlagsForMode("read"), SQLITE_OPEN_READONLY);
    EXPECT_EQ(openFlagsForMode("create"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_EQ(openFlagsForMode("update"), SQLITE_OPEN_READWRITE);
    // Mode names are matched with their case, and anything unknown gives 0, which is no valid set
    // of open flags.
    EXPECT_EQ(openFlagsForMode("Create"), 0);
    EXPECT_EQ(openFlagsForMode(""), 0);

    struct Case {
        int flags;
        int pageSize;
        bool accepted;
    };
    // Accepted sizes are multiples of 8 from 512 to 32768: 1000 is 125 * 8, while 1020 is 127.5 *
    // 8, 504 is too small and 32776 too large. A power of two is not required. Read-only flags
    // refuse 4096, which read-write flags accept, but take 1024.
    const Case cases[] = {
        {6, 1000, true}, {6, 1020, false}, {6, 512, true},  {6, 504, false},  {6, 32768, true},
        {6, 32776, false}, {2, 4096, true}, {1, 4096, false}, {1, 1024, true}, {6, -8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageSizeAccepted(c.flags, c.pageSize), c.accepted) << c.flags << " " << c.pageSize;
}

TEST_F(SqlDatabaseTest, NewFilesGetTheRuntimeVersionAndSmallPages)
{
    {
        auto db = openOk(path("made.db"));
        ASSERT_TRUE(db);
        EXPECT_EQ(db->formatVersionMarker(), kNewDatabaseVersion);
        ASSERT_EQ(db->exec("create table t(a);").resultCode, SQLITE_OK);
        // A second file made by the attach, and one the command line made
        // with its own version.
        ASSERT_EQ(cli(path("old.db"), "PRAGMA encoding = 'UTF-16'; PRAGMA user_version = 7; create table o(b);"), "");
        EXPECT_EQ(db->attach(path("new.db"), "fresh", {}, false, false).resultCode, SQLITE_OK);
        // SQLite attaches only databases that share the main one's text encoding, which is why
        // old.db was made as UTF-16 before its first table. The fourth argument is true here
        // because the file already exists.
        SqlOutcome oldAttach = db->attach(path("old.db"), "old", {}, true, false);
        EXPECT_EQ(oldAttach.resultCode, SQLITE_OK) << oldAttach.message;
        EXPECT_EQ(db->exec("create table fresh.n(c);").resultCode, SQLITE_OK);
        // The connection is closed before the command line looks at the files, so what it reads is
        // what was left on disk.
        EXPECT_EQ(db->close(10).resultCode, SQLITE_OK);
    }
    // The number is spelled out rather than taken from kNewDatabaseVersion, so changing the
    // constant would show up here as a change to the files.
    EXPECT_EQ(cli(path("made.db"), "PRAGMA user_version; PRAGMA page_size; PRAGMA encoding;"),
              "2100000\n1024\nUTF-16le\n");
    EXPECT_EQ(cli(path("new.db"), "PRAGMA user_version; PRAGMA page_size;"), "2100000\n1024\n");
    // The attach left the version of an existing file alone; only new files are stamped.
    EXPECT_EQ(cli(path("old.db"), "PRAGMA user_version;"), "7\n");

    // Reopening keeps the file's own version as the marker.
    ASSERT_EQ(cli(path("old.db"), "PRAGMA user_version = 123;"), "");
    auto again = openOk(path("old.db"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->formatVersionMarker(), 123);

    // In memory: a new database like any other.
    auto memory = openOk(":memory:");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->pragmaRead("user_version"), kNewDatabaseVersion);
    EXPECT_EQ(memory->pragmaRead("page_size"), 1024);
    // A deferred BEGIN is a transaction before it touches anything.
    EXPECT_FALSE(memory->inTransaction());
    // No lock is taken by this statement, so inTransaction cannot judge by locks or by changed
    // pages.
    ASSERT_EQ(memory->exec("begin;").resultCode, SQLITE_OK);
    EXPECT_TRUE(memory->inTransaction());
}

TEST_F(SqlDatabaseTest, OpenFailuresCarryTheirResultsAndDetails)
{
    // Shared by the opens below, so each group of checks reads the result of the latest one.
    SqlOutcome outcome;
    // A size the engine ignores leaves the pinned 1024; a power of two is set.
    {
        auto db = open(path("odd.db"), outcome, 6, 1000);
        ASSERT_TRUE(db) << outcome.message;
        EXPECT_EQ(db->pragmaRead("page_size"), 1024);
        // Page size and auto-vacuum have to be in place before the first table is created, so the
        // open must apply both itself.
        auto big = open(path("big.db"), outcome, 6, 4096, {}, true);
        ASSERT_TRUE(big) << outcome.message;
        EXPECT_EQ(big->exec("create table t(a);").resultCode, SQLITE_OK);
        EXPECT_EQ(big->pragmaRead("page_size"), 4096);
        // 1 is SQLite's full auto-vacuum mode, which is what autoCompact asks for.
        EXPECT_EQ(big->pragmaRead("auto_vacuum"), 1);
        // A positive cache_size counts pages, a negative one KiB. 2000 pages of 4096 bytes are
        // about 8 MB.
        EXPECT_EQ(big->pragmaRead("cache_size"), 2000);
    }

    // A file that is missing in read mode, or in a folder that is missing.
    EXPECT_EQ(open(path("missing.db"), outcome, 1), nullptr);
    // Flags 1 open read-only, so the engine may not create the missing file.
    EXPECT_EQ(outcome.resultCode, SQLITE_CANTOPEN);
    EXPECT_EQ(outcome.detailId, kDetailConnectionClosed);
    EXPECT_EQ(outcome.message, "Connection closed.");
    // The create flag makes a file but never its folders, so this ends like the missing file
    // above.
    EXPECT_EQ(open(path("no/such/dir.db"), outcome), nullptr);
    EXPECT_EQ(outcome.detailId, kDetailConnectionClosed);

    // An existing plain file with a key.
    ASSERT_EQ(cli(path("plain.db"), "create table t(a); insert into t values(1);"), "");
    EXPECT_EQ(open(path("plain.db"), outcome, 6, 1024, keyOf(kKey)), nullptr);
    // The same code as for a file that cannot be opened. Only the detail id and message tell the
    // two cases apart.
    EXPECT_EQ(outcome.resultCode, SQLITE_CANTOPEN);
    EXPECT_EQ(outcome.detailId, kDetailKeyForPlainDatabase);
    EXPECT_EQ(outcome.message, "An encryption key cannot be specified when the database is not encrypted.");
    // The refused open must not have touched the file: the command line still reads it as a plain
    // database.
    EXPECT_EQ(cli(path("plain.db"), "select * from t;"), "1\n");

    // A keyed file: without its key, and with another, the schema read
    // fails with "not a database".
    {
        // The inner scope closes the connection before the file is opened again below.
        auto keyed = openOk(path("keyed.db"), keyOf(kKey));
        ASSERT_TRUE(keyed);
        ASSERT_EQ(keyed->exec("create table t(a); insert into t values('secret');").resultCode, SQLITE_OK);
    }
    EXPECT_EQ(open(path("keyed.db"), outcome), nullptr);
    EXPECT_EQ(outcome.resultCode, SQLITE_NOTADB);
    EXPECT_EQ(sqlErrorIdForResultCode(outcome.resultCode), 3138);
    std::vector<uint8_t> other = kKey;
    // One flipped bit in the last byte is enough. If the key were cut short on its way to the
    // codec, this open would succeed.
    other[15] ^= 1;
    EXPECT_EQ(open(path("keyed.db"), outcome, 6, 1024, keyOf(other)), nullptr);
    EXPECT_EQ(outcome.resultCode, SQLITE_NOTADB);
    // The two failed opens must leave the file usable with its real key.
    auto right = openOk(path("keyed.db"), keyOf(kKey));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->pragmaRead("user_version"), kNewDatabaseVersion);
}

TEST_F(SqlDatabaseTest, NamesAndPathsAreQuotedNotSpliced)
{
    ASSERT_EQ(cli(path("main.db"), "create table t(a); insert into t values(1);"), "");
    auto db = openOk(path("main.db"));
    ASSERT_TRUE(db);
    // Pasted unescaped between single quotes, the first quote would end the name and the rest
    // would run as SQL, dropping t. The row count of main.db at the end shows that t survived.
    const std::string hostile = "x' as y; drop table t; --";
    const std::string odd = path("it's here.db");
    EXPECT_EQ(db->attach(odd, "it's", {}, false, false).resultCode, SQLITE_OK);
    EXPECT_EQ(db->attach(path("h.db"), hostile, {}, false, false).resultCode, SQLITE_OK);
    EXPECT_EQ(db->exec("create table \"it's\".q(a);").resultCode, SQLITE_OK);

    sqlite3_stmt* list = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "select name from pragma_database_list order by seq", -1, &list, nullptr),
              SQLITE_OK);
    std::vector<std::string> names;
    while (sqlite3_step(list) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    // Finalize before the detaches and the close, since a statement still prepared makes close
    // report busy.
    sqlite3_finalize(list);
    // The names come back exactly as given, quotes and semicolons included. The main database has
    // the lowest seq, and attached ones follow in the order they were added.
    EXPECT_EQ(names, (std::vector<std::string>{"main", "it's", hostile}));

    EXPECT_EQ(db->detach(hostile).resultCode, SQLITE_OK);
    EXPECT_EQ(db->detach("it's").resultCode, SQLITE_OK);
    // The name is already gone, so this second detach fails with the generic error code and the
    // engine's own wording.
    SqlOutcome gone = db->detach("it's");
    EXPECT_EQ(gone.resultCode, SQLITE_ERROR);
    EXPECT_EQ(gone.message, "no such database: it's");
    db->close(10);
    EXPECT_EQ(cli(path("main.db"), "select * from t;"), "1\n");
    // The quote in the path reached the file system unchanged: the file exists under that very
    // name and holds the table made through the attached name.
    EXPECT_EQ(cli(odd, "PRAGMA user_version; select count(*) from q;"), "2100000\n0\n");
    // No table was ever created in this file, so the version was written by the attach itself.
    EXPECT_EQ(cli(path("h.db"), "PRAGMA user_version;"), "2100000\n");
}

TEST_F(SqlDatabaseTest, AttachOfAFileThatCannotOpenNamesTheFile)
{
    auto db = openOk(":memory:");
    ASSERT_TRUE(db);
    // The last argument decides how much of the path is revealed: the whole path when true, only
    // x.db when false. The folder does not exist, so the file cannot be created.
    for (bool debugger : {false, true}) {
        SqlOutcome outcome = db->attach(path("none/x.db"), "x", {}, false, debugger);
        EXPECT_EQ(outcome.resultCode, SQLITE_CANTOPEN);
        EXPECT_EQ(sqlErrorIdForResultCode(outcome.resultCode), 3125);
        EXPECT_EQ(outcome.detailId, kDetailAttachCannotOpen);
        const std::string name = debugger ? path("none/x.db") : "x.db";
        EXPECT_EQ(outcome.message, "unable to open database: '" + name + "'");
        // The name is also handed over on its own, beside the finished message, and must be the
        // same shortened or full form.
        EXPECT_EQ(outcome.detailArguments, std::vector<std::string>{name});
    }
}

TEST_F(SqlDatabaseTest, CloseCommitsForOldContentAndRollsBackForNew)
{
    // The argument of close selects the behaviour: 9 commits the open transaction, 10 rolls it
    // back. SQLite itself rolls back when a connection closes, so the commit has to be an explicit
    // step.
    for (int version : {9, 10}) {
        const std::string file = path("close" + std::to_string(version) + ".db");
        auto db = openOk(file);
        ASSERT_TRUE(db);
        ASSERT_EQ(db->exec("create table t(a);").resultCode, SQLITE_OK);
        // The table was created outside this transaction, so it exists in both cases and only the
        // row depends on how the close ends.
        ASSERT_EQ(db->exec("begin; insert into t values(1);").resultCode, SQLITE_OK);
        EXPECT_TRUE(db->inTransaction());
        EXPECT_EQ(db->close(version).resultCode, SQLITE_OK);
        EXPECT_EQ(cli(file, "select count(*) from t;"), version == 9 ? "1\n" : "0\n") << version;
    }

    // A statement still prepared: the close reports busy, the handle stays
    // until the statement goes, and nothing leaks.
    auto db = openOk(path("busy.db"));
    ASSERT_TRUE(db);
    sqlite3_stmt* held = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "select 1", -1, &held, nullptr), SQLITE_OK);
    SqlOutcome busy = db->close(10);
    EXPECT_EQ(busy.resultCode, SQLITE_BUSY);
    EXPECT_TRUE(busy.hasMessage);
    // Stepping after the close shows that the handle still works. Freeing it at once would leave
    // this statement pointing at released memory.
    EXPECT_EQ(sqlite3_step(held), SQLITE_ROW);
    sqlite3_finalize(held);
}

TEST_F(SqlDatabaseTest, StatementTextIsRestrictedWhereTheConnectionsOwnSqlIsNot)
{
    auto db = openOk(path("r.db"));
    ASSERT_TRUE(db);
    ASSERT_EQ(db->exec("create table t(a);").resultCode, SQLITE_OK);
    struct Case {
        const char* text;
        int detailId;
        const char* message;
    };
    // Leading spaces, comments, letter case and a missing semicolon must not change the verdict.
    // DETACH shares the id and message of ATTACH, and "rollback to s" is refused as ROLLBACK, not
    // as a savepoint command.
    const Case refused[] = {
        {"PRAGMA user_version", 2005, "PRAGMA is not allowed in SQL."},
        {"  /* c */ vacuum;", 2037, "VACUUM is not allowed from SQL."},
        {"ATTACH ':memory:' AS m", 2053, "ATTACH is not allowed from SQL."},
        {"DETACH main", 2053, "ATTACH is not allowed from SQL."},
        {"ANALYZE", 2051, "ANALYZE is not allowed in SQL."},
        {"create virtual table v using fts5(x)", 2038, "CREATE VIRTUAL TABLE is not allowed in SQL."},
        {"BEGIN", 2083, "BEGIN is not allowed in SQL."},
        {"commit", 2084, "COMMIT is not allowed in SQL."},
        {"ROLLBACK", 2085, "ROLLBACK is not allowed in SQL."},
        {"savepoint s", 2506, "SAVEPOINT is not allowed in SQL."},
        {"release s", 2507, "RELEASE is not allowed in SQL."},
        {"rollback to s", 2085, "ROLLBACK is not allowed in SQL."},
    };
    for (const Case& c : refused) {
        sqlite3_stmt* statement = nullptr;
        SqlOutcome outcome = db->prepareRestricted(c.text, &statement);
        // A refused text must leave no statement behind, as the caller would have nothing to run
        // or finalize.
        EXPECT_EQ(statement, nullptr) << c.text;
        EXPECT_EQ(outcome.resultCode, SQLITE_ERROR) << c.text;
        EXPECT_EQ(outcome.detailId, c.detailId) << c.text;
        EXPECT_EQ(outcome.message, c.message) << c.text;
    }
    // Ordinary statements, a table named like a keyword, and a syntax error
    // with the engine's own message.
    for (const char* text : {"insert into t values(1)", "select vacuumed from (select 1 as vacuumed)"}) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(db->prepareRestricted(text, &statement).resultCode, SQLITE_OK) << text;
        EXPECT_NE(statement, nullptr);
        sqlite3_finalize(statement);
    }
    sqlite3_stmt* statement = nullptr;
    SqlOutcome syntax = db->prepareRestricted("selec 1", &statement);
    EXPECT_EQ(syntax.resultCode, SQLITE_ERROR);
    // A refusal and a syntax error both give SQLITE_ERROR. The absent detail id marks this one as
    // coming from the engine.
    EXPECT_EQ(syntax.detailId, kDetailNone);
    EXPECT_EQ(syntax.message, "near \"selec\": syntax error");

    // The connection's own operations compile the same words freely.
    EXPECT_EQ(db->exec("begin;").resultCode, SQLITE_OK);
    // The name needs its quotes, because SQLite reads an unquoted word starting with $ as a
    // parameter.
    EXPECT_EQ(db->exec("savepoint \"$qri_sp$0\";").resultCode, SQLITE_OK);
    EXPECT_EQ(db->exec("release savepoint \"$qri_sp$0\";").resultCode, SQLITE_OK);
    EXPECT_EQ(db->exec("commit;").resultCode, SQLITE_OK);
    EXPECT_EQ(db->exec("analyze;").resultCode, SQLITE_OK);
    // VACUUM cannot run inside a transaction, so it has to come after the commit above.
    EXPECT_EQ(db->exec("vacuum;").resultCode, SQLITE_OK);
    EXPECT_EQ(db->pragmaWrite("cache_size", 2000), SQLITE_OK);
    EXPECT_EQ(db->pragmaRead("cache_size"), 2000);
}

TEST_F(SqlDatabaseTest, ColumnNameStylesPickTheEnginesNames)
{
    auto db = openOk(":memory:");
    ASSERT_TRUE(db);
    ASSERT_EQ(db->exec("create table t(a); insert into t values(1);").resultCode, SQLITE_OK);
    // Compiles the query afresh on each call, because the name is fixed when a statement is
    // prepared and an older one would not show a new style.
    auto nameOf = [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db->handle(), "select t.a from t", -1, &statement, nullptr);
        // The name is copied before the finalize, which frees the engine's string. A failed
        // prepare leaves a null statement, giving an empty name that matches no case.
        std::string name = statement ? sqlite3_column_name(statement, 0) : "";
        sqlite3_finalize(statement);
        return name;
    };
    struct Case {
        const char* style;
        int value;
        const char* column;
    };
    // Style names are matched with their case, so "Short" falls back to 0 like "default". The
    // cases run in order on one connection, so the fallback must also undo the "short" set just
    // before it.
    const Case cases[] = {{"long", 2, "t.a"}, {"short", 1, "a"}, {"Short", 0, "t.a"}, {"default", 0, "t.a"}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that leaves 'style' unset cannot pass.
        int style = -1;
        EXPECT_TRUE(db->setColumnNameStyle(c.style, style)) << c.style;
        EXPECT_EQ(style, c.value) << c.style;
        EXPECT_EQ(nameOf(), c.column) << c.style;
    }
}

TEST_F(SqlDatabaseTest, ReencryptionKeepsTheCodecsResults)
{
    auto plain = openOk(path("p.db"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->reencrypt(kKey), kResultNotEncrypted);
    auto keyed = openOk(path("k.db"), keyOf(kKey));
    ASSERT_TRUE(keyed);
    ASSERT_EQ(keyed->exec("create table t(a); insert into t values(5);").resultCode, SQLITE_OK);
    ASSERT_EQ(keyed->exec("begin;").resultCode, SQLITE_OK);
    // Reencryption is refused while a transaction is open, even with the key already in use, and
    // succeeds once it is committed.
    EXPECT_EQ(keyed->reencrypt(kKey), SQLITE_BUSY);
    ASSERT_EQ(keyed->exec("commit;").resultCode, SQLITE_OK);
    std::vector<uint8_t> next(16, 0x5a);
    EXPECT_EQ(keyed->reencrypt(next), SQLITE_OK);
    keyed->close(10);
    SqlOutcome outcome;
    // The old key has to stop working, which shows that the file was rewritten and not just the
    // keys held in memory.
    EXPECT_EQ(open(path("k.db"), outcome, 6, 1024, keyOf(kKey)), nullptr);
    auto reopened = openOk(path("k.db"), keyOf(next));
    ASSERT_TRUE(reopened);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reopened->handle(), "select a from t", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The row was written under the old key and read with the new one, so the content survived the
    // change.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 5);
    sqlite3_finalize(statement);
}

}  // namespace
}  // namespace storage::sql
