// The engine side of script statements: the affinity letters of declared
// types, the Julian day numbers of calendar fields (against the engine's
// own julianday()), the matching of parameters to a statement with the
// texts of its two failures, binding, the rows copied in pages or read
// one by one into a reused row, and the connection's lock around them.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "storage/sql/engine/SqlStatement.h"

namespace storage::sql {
namespace {

// Compares the engine-side helpers with fixed tables and with a live in-memory database. A
// statement is prepared, its parameters are matched by resolveParameters, then set by
// bindParameters, and then it is stepped; the binding works on the vector the matching has put in
// order. Rows leave a statement in two ways: stepRows gathers them into pages cut by a byte
// budget, while stepEachRow and stepEachRowHeld hand over one reused row at a time. Tests that
// need an engine open their own, so nothing carries over from one to the next.
TEST(SqlAffinity, DeclaredTypesGiveTheirLetters)
{
    // Case does not matter and a part of the name is enough: "POINT" gets the letter of INTEGER
    // because it contains INT, and "myxml" that of XML. A type no rule knows falls to 'c', as does
    // the empty one.
    const struct {
        const char* type;
        char letter;
    } kCases[] = {
        {"INTEGER", 'd'}, {"int", 'd'}, {"POINT", 'd'}, {"DATETIME", 'f'}, {"Date", 'f'}, {"Boolean", 'g'},
        {"XML", 'A'}, {"XMLList", 'B'}, {"Object", 'h'}, {"String", 'a'}, {"ByteArray", 'i'}, {"VARCHAR(20)", 'a'},
        {"TEXT", 'a'}, {"CLOB", 'a'}, {"DOUBLE PRECISION", 'e'}, {"REAL", 'e'}, {"FLOAT", 'e'}, {"NONE", 'b'},
        {"BLOB", 'b'}, {"", 'c'}, {"NUMERIC", 'c'}, {"DECIMAL(10,5)", 'c'},
        // The first rule that sets a letter other than numeric decides the
        // later ones: a text type stays text, a date type takes no "real".
        {"CHARINT", 'd'}, {"TEXTBLOB", 'a'}, {"DATEREAL", 'f'}, {"REALBOOL", 'e'}, {"myxml", 'A'},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(affinityOfDeclaredType(c.type), c.letter) << c.type;
}

// Owns one private in-memory database for as long as the test's local variable lives. The
// statements it hands out belong to the caller, who finalizes them.
struct Engine {
    Engine() { sqlite3_open(":memory:", &db); }
    // The v2 close accepts statements that are still open, and the engine frees the connection
    // with the last of them. A test that an ASSERT ends early therefore does not make the close
    // fail.
    ~Engine() { sqlite3_close_v2(db); }
    // Compiles the first statement of the text. A text that does not compile is recorded as a
    // failure with the engine's message, but the test goes on and gets null back.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        return s;
    }
    // Asks the engine for its own number, which serves as the expected value for julianDayOf.
    double julianday(const std::string& text)
    {
        sqlite3_stmt* s = prepare("select julianday(?)");
        sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        // A select without a table gives exactly one row, so a single step is enough. A text the
        // engine cannot read as a date would give NULL, which column_double turns into 0.0.
        sqlite3_step(s);
        double out = sqlite3_column_double(s, 0);
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* db = nullptr;
};

// Goes both ways for each case: fields to number, compared with the engine, then number to fields,
// compared with the start.
TEST(SqlJulianDay, FieldsGiveWhatTheEngineGivesTheirTextAndComeBack)
{
    Engine engine;
    // Julian days begin at noon, so the first case is the whole number 2451545.0 and midnight of
    // 1970-01-01 is 2440587.5. The others take a leap day, the last millisecond of a year, the
    // first day of the Gregorian calendar and the years 1 and 9999, where rounding or a wrong
    // carry would show.
    const JulianFields kCases[] = {
        {2000, 1, 1, 12, 0, 0, 0},   {2000, 1, 1, 0, 0, 0, 1},     {1970, 1, 1, 0, 0, 0, 0},
        {2024, 2, 29, 23, 59, 59, 999}, {1582, 10, 15, 6, 30, 15, 250}, {1, 1, 1, 0, 0, 0, 0},
        {9999, 12, 31, 23, 59, 59, 999}, {1899, 12, 31, 18, 0, 0, 5},   {2026, 12, 31, 5, 0, 0, 123},
    };
    for (const JulianFields& f : kCases) {
        char text[64];
        // The engine reads a year of exactly four digits, so year 1 must become "0001-01-01
        // 00:00:00.000". The text has 23 characters, well inside the buffer.
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d.%03d", static_cast<long long>(f.year), f.month,
                      f.day, f.hours, f.minutes, f.seconds, f.milliseconds);
        const double jd = julianDayOf(f);
        // Compared exactly and without a tolerance: a sum that differs in the last bit already
        // counts as a failure.
        EXPECT_EQ(jd, engine.julianday(text)) << text;
        JulianFields back;
        // Ends the test on failure, since the fields in 'back' would then mean nothing.
        ASSERT_TRUE(julianFieldsOf(jd, back)) << text;
        EXPECT_EQ(back.year, f.year) << text;
        EXPECT_EQ(back.month, f.month) << text;
        EXPECT_EQ(back.day, f.day) << text;
        EXPECT_EQ(back.hours, f.hours) << text;
        EXPECT_EQ(back.minutes, f.minutes) << text;
        EXPECT_EQ(back.seconds, f.seconds) << text;
        EXPECT_EQ(back.milliseconds, f.milliseconds) << text;
    }
    JulianFields unused;
    // 5373484.5 is the midnight that ends 9999-12-31, so it is the first moment past the range.
    // NaN compares false with every bound, so a check written as "below or above" would let it
    // through.
    for (double outside : {-1.0, 5373484.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(julianFieldsOf(outside, unused)) << outside;
}

// The name is matched with its prefix character, so ":id" fits "select :id" and "id" does not.
SqlParameter named(const char* name, int32_t value)
{
    SqlParameter p;
    p.named = true;
    p.name = name;
    p.kind = SqlParameter::Kind::Integer;
    p.integer = value;
    return p;
}

// The index counts from zero, while the engine counts its places from one: numbered(0, 1) fills
// the first question mark.
SqlParameter numbered(int index, int32_t value)
{
    SqlParameter p;
    p.index = index;
    p.kind = SqlParameter::Kind::Integer;
    p.integer = value;
    return p;
}

TEST(SqlParameters, MissingNamesAndCountsFailWithTheirDetails)
{
    Engine engine;
    // Where both faults are present the table fixes which one is told: one name against no place
    // gives 1003, but two names against one place give 1004, although ':b' is not in the SQL. The
    // 1004 arguments are the two counts followed by the statement's names; unnamed places add no
    // "Expecting" line, and the message then ends with its line break.
    const struct {
        const char* sql;
        std::vector<SqlParameter> parameters;
        int detailId;
        const char* message;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"select :id", {named(":id", 1)}, kDetailNone, "", {}},
        {"select :a, @b, $c", {named("$c", 3), named(":a", 1), named("@b", 2)}, kDetailNone, "", {}},
        {"select ?, ?", {numbered(1, 2), numbered(0, 1)}, kDetailNone, "", {}},
        {"select 1", {}, kDetailNone, "", {}},
        {"select :id", {named("id", 5)}, 1003,
         "'id' parameter name(s) found in parameters property but not in the SQL specified.", {"id"}},
        {"select :a, :b", {named("a", 1), named("b", 2)}, 1003,
         "'a' and 'b' parameter name(s) found in parameters property but not in the SQL specified.", {"a", "b"}},
        {"select :a, :b, :c", {named("x", 1), named("y", 2), named("z", 3)}, 1003,
         "'x', 'y' and 'z' parameter name(s) found in parameters property but not in the SQL specified.",
         {"x", "y", "z"}},
        {"select 1", {named(":a", 1)}, 1003,
         "':a' parameter name(s) found in parameters property but not in the SQL specified.", {":a"}},
        {"select ?, ?", {numbered(0, 1)}, 1004,
         "Mismatch in parameter count. Found 2 in SQL specified and 1 value(s) set in parameters property.\n",
         {"2", "1"}},
        {"select :a, :b, :c", {named(":a", 1)}, 1004,
         "Mismatch in parameter count. Found 3 in SQL specified and 1 value(s) set in parameters property.\n"
         "Expecting values for ':a', ':b' and ':c'",
         {"3", "1", ":a", ":b", ":c"}},
        {"select :a", {named(":a", 1), named(":b", 2)}, 1004,
         "Mismatch in parameter count. Found 1 in SQL specified and 2 value(s) set in parameters property.\n"
         "Expecting values for ':a'",
         {"1", "2", ":a"}},
    };
    for (const auto& c : kCases) {
        sqlite3_stmt* s = engine.prepare(c.sql);
        // A copy, because resolveParameters changes the vector it is given, while the table's own
        // is still needed for the size and the loop below.
        std::vector<SqlParameter> parameters = c.parameters;
        SqlOutcome outcome = resolveParameters(s, parameters);
        EXPECT_EQ(outcome.detailId, c.detailId) << c.sql;
        EXPECT_EQ(outcome.message, c.message) << c.sql;
        EXPECT_EQ(outcome.detailArguments, c.arguments) << c.sql;
        // A match is proved by running it: the values are chosen so that column i must read i + 1,
        // whatever order they were listed in. In the second case "$c" comes first in the list but
        // has to land in column 2.
        if (c.detailId == kDetailNone) {
            EXPECT_EQ(outcome.resultCode, SQLITE_OK);
            EXPECT_EQ(parameters.size(), c.parameters.size());
            EXPECT_EQ(bindParameters(s, parameters).resultCode, SQLITE_OK) << c.sql;
            ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
            // Each value lands at the place its name or number gives.
            for (int i = 0; i < int(c.parameters.size()); ++i)
                EXPECT_EQ(sqlite3_column_int(s, i), i + 1) << c.sql;
        } else {
            // Both mismatches answer with the engine's general error code, although no step was
            // made, and empty the vector so that no partly matched values are left to bind.
            EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
            EXPECT_TRUE(parameters.empty()) << "discarded";
        }
        sqlite3_finalize(s);
    }
}

// A numbered value passes the matching even when the statement has no place for it, unlike a name,
// which gives 1003. The refusal then comes from the bind itself, with the engine's code and text.
TEST(SqlParameters, ABindBeyondTheStatementFailsWithTheEnginesResult)
{
    Engine engine;
    sqlite3_stmt* s = engine.prepare("select 1");
    std::vector<SqlParameter> parameters = {numbered(0, 1)};
    ASSERT_EQ(resolveParameters(s, parameters).resultCode, SQLITE_OK);
    SqlOutcome outcome = bindParameters(s, parameters);
    EXPECT_EQ(outcome.resultCode, SQLITE_RANGE);
    EXPECT_EQ(outcome.message, "column index out of range");
    sqlite3_finalize(s);
}

// Takes one statement through three runs: a limited one, the rest without a limit, and after a
// reset two that must not step at all.
TEST(SqlRows, PagesReachTheirBudgetAndPrefetchStopsEarly)
{
    Engine engine;
    // The recursive query counts from 1 to 100, so row n holds n and 'rown'. Column d has no
    // declared type.
    sqlite3_exec(engine.db,
                 "create table t(a integer, b text, c blob, d);"
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100)"
                 " insert into t select i, 'row' || i, x'0102', null from n;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = engine.prepare("select a, b, c, d, a + 1 as e from t order by a");
    // A column with no declared type gives 'c', but an expression such as a + 1 gives 'b'. Names
    // come from the aliases.
    SqlColumnInfo columns = columnInfoOf(s);
    EXPECT_EQ(columns.names, (std::vector<std::string> {"a", "b", "c", "d", "e"}));
    EXPECT_EQ(std::string(columns.affinities.begin(), columns.affinities.end()), "dabcb");

    // Row 1: 5 columns (40), a and e (8 + 8), "row1" (10), 2 blob bytes.
    std::vector<size_t> pages;
    // Keeps growing over the first two runs, so all[k] holds the row whose a is k + 1.
    std::vector<SqlRow> all;
    auto collect = [&](std::vector<SqlRow>&& rows) {
        pages.push_back(rows.size());
        for (SqlRow& r : rows)
            all.push_back(std::move(r));
    };
    // SQLITE_ROW says the limit ended the run and more rows may follow. Three rows of 68 bytes
    // make 204, far below 1000, so they arrive as one page.
    EXPECT_EQ(stepRows(s, 3, 1000, nullptr, collect), SQLITE_ROW);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].size, 40u + 16 + 10 + 2);
    EXPECT_EQ(all[0].values[0].type, SQLITE_INTEGER);
    EXPECT_EQ(all[0].values[0].number, 1);
    EXPECT_EQ(all[0].values[1].text, u"row1");
    EXPECT_EQ(all[0].values[2].bytes, (std::vector<uint8_t> {1, 2}));
    EXPECT_EQ(all[0].values[3].type, SQLITE_NULL);
    EXPECT_EQ(pages, (std::vector<size_t> {3}));

    // The rest continues where the first stopped, in pages of 1000 bytes.
    pages.clear();
    // A limit of -1 means none. The statement was not reset, so the first row now is number 4.
    EXPECT_EQ(stepRows(s, -1, 1000, nullptr, collect), SQLITE_DONE);
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(all[3].values[0].number, 4);
    size_t total = 0;
    // Leaves out the last page, which ends with the data and may be smaller than the budget.
    // 'total' counts the rows of the pages already checked, and the 3 skips the rows of the first
    // run.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        size_t bytes = 0;
        for (size_t r = total; r < total + pages[i]; ++r)
            bytes += all[3 + r].size;
        EXPECT_GE(bytes, 1000u);
        // Takes away the page's last row, at 3 + total + pages[i] - 1. The rest must be under the
        // budget, or the page should have ended sooner.
        EXPECT_LT(bytes - all[3 + total + pages[i] - 1].size, 1000u) << "a page ends at the row that fills it";
        total += pages[i];
    }
    EXPECT_EQ(total + pages.back(), 97u);

    // No rows for a prefetch of 0, and a stop before the first step.
    sqlite3_reset(s);
    all.clear();
    // SQLITE_OK, being neither ROW nor DONE, shows that the statement was never stepped.
    EXPECT_EQ(stepRows(s, 0, 1000, nullptr, collect), SQLITE_OK);
    EXPECT_EQ(stepRows(s, -1, 1000, [] { return true; }, collect), SQLITE_OK);
    EXPECT_TRUE(all.empty());
    sqlite3_finalize(s);
}


// Rows handed over one by one, each read into the memory of the one before,
// are the rows the pages copy: a value of one type never keeps what a value
// of another type left in the same column.
TEST(SqlRows, RowsReadOneByOneEqualTheRowsOfPages)
{
    Engine engine;
    // The column has no type, so each value keeps its own. Shorter and empty values follow longer
    // ones and neighbours differ in type, which makes anything left over from the row before
    // visible.
    sqlite3_exec(engine.db,
                 "create table t(a);"
                 "insert into t values('a long text of more than fifteen units'), (x'0a0b0c'), (null), (2.5), ('s'),"
                 " (x''), (''), (7);",
                 nullptr, nullptr, nullptr);
    // The third column changes type as well: the length of null is null, between two integers.
    const char* select = "select a, typeof(a) as kind, length(a) as n from t order by rowid";
    std::vector<SqlRow> paged;
    sqlite3_stmt* s = engine.prepare(select);
    // One mebibyte is far more than the eight rows need, so they come as a single page and serve
    // as the expected rows.
    EXPECT_EQ(stepRows(s, -1, 1 << 20, nullptr, [&](std::vector<SqlRow>&& rows) {
        for (SqlRow& r : rows)
            paged.push_back(std::move(r));
    }), SQLITE_DONE);
    sqlite3_finalize(s);
    ASSERT_EQ(paged.size(), 8u);

    // Compares number, text and bytes whatever the type is, so a number left behind in a text
    // value counts as a difference.
    auto same = [](const SqlRow& a, const SqlRow& b) {
        if (a.size != b.size || a.values.size() != b.values.size())
            return false;
        for (size_t i = 0; i < a.values.size(); ++i) {
            const SqlValue& x = a.values[i];
            const SqlValue& y = b.values[i];
            if (x.type != y.type || x.number != y.number || x.text != y.text || x.bytes != y.bytes)
                return false;
        }
        return true;
    };
    struct Case {
        const char* name;
        int prefetch;
        int stopAfter;   // rows before the stop asks to end; -1 never
        size_t rows;
        int result;
    };
    // The result tells how a run ended: DONE when the engine had no more rows, ROW when the limit
    // or the stop ended it after a row, OK when nothing was stepped.
    const Case cases[] = {
        {"all rows", -1, -1, 8, SQLITE_DONE},
        {"a prefetch of three", 3, -1, 3, SQLITE_ROW},
        {"a stop after five", -1, 5, 5, SQLITE_ROW},
        {"no prefetch", 0, -1, 0, SQLITE_OK},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        s = engine.prepare(select);
        size_t seen = 0;
        const SqlRow* last = nullptr;
        bool reused = true;
        // The stop is asked before a step. With stopAfter at 5 it answers true once five rows were
        // seen, so the sixth is never handed over.
        const int rc = stepEachRow(
            s, test.prefetch, [&] { return test.stopAfter >= 0 && seen >= size_t(test.stopAfter); },
            [&](const SqlRow& row) {
                // Keeps paged[seen] in range. Inside the handler a failed ASSERT leaves the
                // handler, not the test.
                ASSERT_LT(seen, paged.size());
                EXPECT_TRUE(same(row, paged[seen])) << "row " << seen;
                // Compares addresses only: the same address for every row means the run used one
                // SqlRow throughout.
                reused = reused && (!last || last == &row);
                last = &row;
                ++seen;
            });
        EXPECT_EQ(rc, test.result);
        EXPECT_EQ(seen, test.rows);
        EXPECT_TRUE(reused) << "one row's memory for the whole run";
        sqlite3_finalize(s);
    }
}

// Whether another thread finds the connection's lock free (taking it and
// letting it go at once).
bool lockFreeForAnotherThread(sqlite3* db)
{
    bool free = false;
    // The attempt needs another thread because the connection's mutex is recursive: the thread
    // that holds it could take it again and would find it free. The join comes before the result
    // is read, so the two threads never touch it at once.
    std::thread([&] {
        sqlite3_mutex* lock = sqlite3_db_mutex(db);
        if (sqlite3_mutex_try(lock) == SQLITE_OK) {
            free = true;
            sqlite3_mutex_leave(lock);
        }
    }).join();
    return free;
}

// A row handed over with the connection's lock keeps it, from its step into
// the stop and the next step, until the handler lets it go; the next step
// takes it again, and the run's end lets it go. Rows handed over without
// the hold never have it.
TEST(SqlRows, AHeldRowKeepsTheConnectionsLockUntilItLetsGo)
{
    sqlite3* db = nullptr;
    // FULLMUTEX asks for a connection with a mutex of its own. Without one the try above would
    // succeed on null, and the lock would look free at all times.
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr),
              SQLITE_OK);
    ASSERT_NE(sqlite3_db_mutex(db), nullptr);
    sqlite3_exec(db, "create table t(a); insert into t values(0), (1), (2), (3), (4), (5);", nullptr, nullptr, nullptr);
    // Rows 1, 2 and 4 let the lock go.
    const bool letsGo[] = {false, true, true, false, true, false};
    std::vector<bool> heldInRow, freeAfterLettingGo, heldAtStop;
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select a from t order by a", -1, &s, nullptr), SQLITE_OK);
    size_t seen = 0;
    const int rc = stepEachRowHeld(
        s, -1, [&] {
            // Seven answers for six rows, as the step that finds the end is asked about too: free
            // before row 0, held after rows 0, 3 and 5, free after rows 1, 2 and 4.
            heldAtStop.push_back(!lockFreeForAnotherThread(db));
            return false;
        },
        [&](const SqlRow& row, SqlConnectionHold& hold) {
            EXPECT_EQ(row.values.at(0).number, double(seen));
            // Needs both answers: what the hold says of itself and what another thread finds.
            heldInRow.push_back(hold.held() && !lockFreeForAnotherThread(db));
            if (letsGo[seen]) {
                hold.release();
                hold.release();   // a second time changes nothing
                freeAfterLettingGo.push_back(!hold.held() && lockFreeForAnotherThread(db));
            }
            ++seen;
        });
    EXPECT_EQ(rc, SQLITE_DONE);
    EXPECT_EQ(seen, 6u);
    EXPECT_EQ(heldInRow, std::vector<bool>(6, true));
    EXPECT_EQ(freeAfterLettingGo, std::vector<bool>(3, true));
    // Asked before each step: free at first, then as the row before left it.
    EXPECT_EQ(heldAtStop, (std::vector<bool> {false, true, false, false, true, false, true}));
    EXPECT_TRUE(lockFreeForAnotherThread(db));

    // Starts the same statement from its first row again, now without the hold.
    sqlite3_reset(s);
    std::vector<bool> freeInPlainRows;
    EXPECT_EQ(stepEachRow(s, -1, nullptr, [&](const SqlRow&) { freeInPlainRows.push_back(lockFreeForAnotherThread(db)); }),
              SQLITE_DONE);
    EXPECT_EQ(freeInPlainRows, std::vector<bool>(6, true));
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
}

}  // namespace
}  // namespace storage::sql
