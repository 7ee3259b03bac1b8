// SQLStatement as movie code sees it: values bound by their script types
// (read back with the sqlite3 command line's typeof()), dates as Julian
// days in three time zones, rows read back by their columns' declared
// types, parameter mismatches, prefetch and next, the checks of the
// statement's methods, results and errors on asynchronous connections with
// rows in pages and update events, schema loading, and item constructors
// that see a synchronous run's rows one by one; each with the default
// collector and with one collecting at every allocation.

#include "storage/sql/script/SqlStatementNatives.h"
#include "gc/config/GCConfig.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/SQLErrorIds.h"
#include "scriptblocks/player/ids/SQLIndexSchemaIds.h"
#include "scriptblocks/player/ids/SQLSchemaResultIds.h"
#include "scriptblocks/player/ids/SQLTableSchemaIds.h"
#include "scriptblocks/player/ids/SQLViewSchemaIds.h"
#include "tests/storage/sql/script/SqlScriptRun.h"
#include "tests/vm/support/PlainInitializers.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// connection() a new SQLConnection; statement(c, text) an SQLStatement of
// 'text' on 'c'; listen(s) logs each "result" of s as "result" and each
// "error" as "error <errorID> <detailID> <details>"; listenUpdates(c) logs
// "<type> <table> <rowID>" of c's update events; unlisten(c, type) removes
// that listener; responder() a Responder logging "result <rows>" and
// "status <errorID>"; file(path) a File.
const std::string kProgram = R"(
.method connection
.method statement
    .param *
    .param *
.method listen
    .param *
.method onResult
    .param *
.method onError
    .param *
.method listenUpdates
    .param *
.method unlisten
    .param *
    .param *
.method onUpdate
    .param *
.method onResponderResult
    .param *
.method onResponderStatus
    .param *
.method responder
.method file
    .param *
.method init
)" + std::string(kSqlConnectionBody) + std::string(kSqlStatementBody) + R"(.body listen max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "result"
    getlocal0
    getproperty "onResult"
    callpropvoid "addEventListener", 2
    getlocal1
    pushstring "error"
    getlocal0
    getproperty "onError"
    callpropvoid "addEventListener", 2
    returnvoid
.body onResult max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "result"
    callpropvoid "push", 1
    returnvoid
.body onError max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "error "
    getlocal1
    getproperty "error"
    getproperty "errorID"
    add
    pushstring " "
    add
    getlocal1
    getproperty "error"
    getproperty "detailID"
    add
    pushstring " "
    add
    getlocal1
    getproperty "error"
    getproperty "details"
    add
    callpropvoid "push", 1
    returnvoid
.body listenUpdates max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "insert"
    getlocal0
    getproperty "onUpdate"
    callpropvoid "addEventListener", 2
    getlocal1
    pushstring "update"
    getlocal0
    getproperty "onUpdate"
    callpropvoid "addEventListener", 2
    getlocal1
    pushstring "delete"
    getlocal0
    getproperty "onUpdate"
    callpropvoid "addEventListener", 2
    returnvoid
.body unlisten max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    getlocal0
    getproperty "onUpdate"
    callpropvoid "removeEventListener", 2
    returnvoid
.body onUpdate max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    getproperty "type"
    pushstring " "
    add
    getlocal1
    getproperty "table"
    add
    pushstring " "
    add
    getlocal1
    getproperty "rowID"
    add
    callpropvoid "push", 1
    returnvoid
.body onResponderResult max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "result "
    getlocal1
    add
    callpropvoid "push", 1
    returnvoid
.body onResponderStatus max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "status "
    getlocal1
    getproperty "errorID"
    add
    callpropvoid "push", 1
    returnvoid
.body responder max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Responder")
    getlocal0
    getproperty "onResponderResult"
    getlocal0
    getproperty "onResponderStatus"
    constructprop qname(package("zolvo.net"), "Responder"), 2
    returnvalue
)" + std::string(kSqlFileBody) + std::string(kLogInitBody) + R"(.script init
    .trait method "connection" connection
    .trait method "statement" statement
    .trait method "listen" listen
    .trait method "onResult" onResult
    .trait method "onError" onError
    .trait method "listenUpdates" listenUpdates
    .trait method "unlisten" unlisten
    .trait method "onUpdate" onUpdate
    .trait method "onResponderResult" onResponderResult
    .trait method "onResponderStatus" onResponderStatus
    .trait method "responder" responder
    .trait method "file" file
    .trait slot "log"
)";

// A run with the program loaded and helpers over it, its player's collector
// in 'collectorMode' (KKgc::GCConfig::kMode*; 0: the default).
struct StatementRun : SqlRun {
    // Debugging is off and the movie version is 32 for every StatementRun; the collector mode is
    // the one setting a test passes on from its parameter.
    explicit StatementRun(uint32_t collectorMode) : SqlRun(false, 32, collectorMode) { }

    // Runs 'body' in the player; a script error it lets out fails the test
    // with its id and message.
    void inPlayer(const std::function<void()>& body, const std::string& program = kProgram)
    {
        // Loading and running happen inside one enter(), so the body can make script calls and
        // hold atoms directly. An ASSERT that fails in here or in a body leaves only that lambda:
        // a program that does not load skips the body, and the code after inPlayer() in the test
        // still runs.
        bound.enter([&] {
            ASSERT_TRUE(bound.load(program, true));
            Thrown thrown = bound.raisedBy(body);
            if (thrown.raised)
                ADD_FAILURE() << "raised #" << thrown.id << ": " << asText(thrown.exception->atom());
        });
    }

    // Whether the statement keeps its prepared form (the native's own view).
    std::string prepared(Atom statement)
    {
        // The cast is unchecked, so the atom must be a SQLStatement. The words "true" and "false"
        // are answered so that a check reads like the asText() checks of script properties beside
        // it.
        return static_cast<SQLStatementObject*>(atomPointer<OxmObject>(statement))->get_prepared() ? "true" : "false";
    }
    // Makes an instance of a builtin class as script's "new" would. The class's own atom goes in
    // front as the receiver and is left out of the count: a Date from {2000, 0, 1, 12} passes five
    // atoms with a count of 4.
    Atom construct(BuiltinClassId id, std::vector<Atom> args)
    {
        ClassClosure* cls = bound.toplevel()->getBuiltinClass(id);
        args.insert(args.begin(), cls->atom());
        return cls->construct(int32_t(args.size() - 1), args.data());
    }
    // Takes a double even where the value is whole, so 3.0 goes through the same doubleToAtom() as
    // 3.5; what the natives then make of it is for the test to show.
    Atom number(double d) { return bound.core()->doubleToAtom(d); }
    // A synchronous connection on a file of the Documents folder.
    Atom open(const std::string& name)
    {
        // The open call gets no mode, and the tests start with a "create table" on the file they
        // name, so a file that is not there yet is made by opening it.
        Atom c = bound.call("connection");
        call(c, "open", {file(documents(name))});
        return c;
    }
    // A new statement object for each call, with its own parameters, result queue and prepared
    // form. Tests that look at any of these after the run keep the atom from here instead of using
    // run().
    Atom statement(Atom c, const char* sql) { return bound.call("statement", {c, text(sql)}); }
    // Runs 'sql' with the parameters set from 'pairs'; the result.
    Atom run(Atom c, const char* sql, std::vector<std::pair<const char*, Atom>> pairs = {}, int prefetch = -1)
    {
        // The whole life of a statement in one call: make it, set its parameters, execute, take
        // the result. An error raised on the way is not caught here, so it ends the body and fails
        // the test through inPlayer(); expected errors go through raised() instead.
        Atom s = statement(c, sql);
        Atom parameters = property(s, "parameters");
        // The names carry their prefix character, as in {":k", 1} for "values(:k, :v)". A pair
        // whose name is not in the SQL makes execute throw, so leftovers in the list do not pass
        // unseen.
        for (auto& [name, value] : pairs)
            set(parameters, name, value);
        // A prefetch of -1 fetches every row, so the result taken below is complete. A positive
        // count smaller than the number of rows would leave the statement executing and the result
        // holding just the first rows.
        call(s, "execute", {makeIntegerAtom(prefetch)});
        return call(s, "getResult");
    }
    Atom rows(Atom result) { return property(result, "data"); }
    // Array elements are read as public properties, so the index has to become an interned name
    // first: 12 becomes "12".
    String* asName(int i) { return bound.core()->strings().internString(bound.core()->intToString(i)); }
    Atom item(Atom result, int i) { return bound.toplevel()->getPublicProperty(rows(result), asName(i)); }
    // The value as text, which drops its type: a null and the string "null" look alike here, and
    // so do the number 12 and the string "12". Tests that care about the type look at the atom
    // with isStringAtom(), isNumberAtom() or isBuiltin() as well.
    std::string field(Atom result, int i, const char* name) { return asText(property(item(result, i), name)); }
    bool isBuiltin(Atom value, BuiltinClassId id)
    {
        // isObjectAtom() comes first, so a string or a number answers false without its type being
        // compared to the class.
        return isObjectAtom(value) && bound.core()->isType(value, bound.toplevel()->getBuiltinClass(id)->ivtable()->traits());
    }
};

// Every test runs with the default collector and with one that collects at
// every allocation, which frees at once what the natives or the harness
// fail to hold.
class SqlStatementScript : public ::testing::TestWithParam<uint32_t> { };
// The name function gives each parameter its own suffix, as Google Test needs unique names within
// a suite. Every nonzero mode is called "Greedy", so adding a third mode here means extending the
// function too.
INSTANTIATE_TEST_SUITE_P(CollectorModes, SqlStatementScript, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

// Column v has no declared type, so SQLite stores a value just as it was bound and typeof() shows
// the storage class the native chose. Nothing is read back through the player; the command line
// tool is the only reader.
TEST_P(SqlStatementScript, ValuesBindByTheirScriptTypes)
{
    StatementRun run(GetParam());
    // Taken before the run because the file is read after the player part is over, from outside
    // the lambda.
    const std::string path = run.documents("bind.db");
    run.inPlayer([&] {
        Atom c = run.open("bind.db");
        run.run(c, "create table t(k integer, v)");
        const struct {
            const char* what;
            Atom value;
        } kCases[] = {
            {"3.5", run.number(3.5)},
            {"3.0", run.number(3.0)},
            {"4294967296", run.number(4294967296.0)},
            {"-2147483648", run.number(-2147483648.0)},
            {"2147483648", run.number(2147483648.0)},
            {"true", kTrueAtom},
            {"false", kFalseAtom},
            {"null", kNullObjectAtom},
            {"text", run.text("it's")},
        };
        // The counter is bound as k and gives each case its place in the output: 0 for 3.5 up to 8
        // for the text. The expected lines below stand in the same order as kCases, so a case
        // added in the middle moves its line too.
        int k = 0;
        for (const auto& c2 : kCases)
            run.run(c, "insert into t values(:k, :v)", {{":k", makeIntegerAtom(k++)}, {":v", c2.value}});
        // Closed before the command line tool opens the same file, so the two do not hold it at
        // the same time.
        run.call(c, "close");
    });
    // A whole number within the signed 32-bit range is stored as an integer, whether it came as a
    // double or not: 3.0 gives 3 and -2147483648 is the lowest that fits. 2147483648 is one past
    // the top and stays real, as does 4294967296. Booleans become 1 and 0, and quote() doubles the
    // apostrophe in the text.
    EXPECT_EQ(cli(path, "select typeof(v) || ' ' || quote(v) from t order by k;"),
              "real 3.5\ninteger 3\nreal 4294967296.0\ninteger -2147483648\nreal 2147483648.0\ninteger 1\n"
              "integer 0\nnull NULL\ntext 'it''s'\n");
}

// Two kinds of mismatch are told apart: a name set that the SQL does not have, and too few values
// for the SQL. Each is checked by its detailID, its message and the arguments that were put into
// the message.
TEST_P(SqlStatementScript, ParameterMismatchesThrowTheirDetails)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("p.db");
        run.run(c, "create table t(id integer)");
        run.run(c, "insert into t values(5)");
        // The matching case first: the key in the parameters object is ":id", colon included, and
        // the row is found.
        Atom found = run.run(c, "select * from t where id = :id", {{":id", makeIntegerAtom(5)}});
        EXPECT_EQ(run.field(found, 0, "id"), "5");

        Atom s = run.statement(c, "select * from t where id = :id");
        // The same value under "id", without the colon. It counts as a different name from ":id",
        // so execute throws and names the key it could not place.
        run.set(run.property(s, "parameters"), "id", makeIntegerAtom(5));
        Thrown missing = run.raised(s, "execute");
        ASSERT_TRUE(missing.raised);
        EXPECT_EQ(missing.id, 3115);
        Atom error = missing.exception->atom();
        EXPECT_TRUE(run.bound.isPlayerClass(error, classes::SQLError::id));
        EXPECT_EQ(run.asText(run.property(error, "operation")), "execute");
        EXPECT_EQ(run.asText(run.property(error, "detailID")), "1003");
        EXPECT_EQ(run.asText(run.property(error, "details")),
                  "'id' parameter name(s) found in parameters property but not in the SQL specified.");
        EXPECT_EQ(run.asText(run.property(error, "detailArguments")), "id");
        // An execute that throws leaves the statement idle, so it can be corrected and run again
        // rather than being refused as busy.
        EXPECT_EQ(run.asText(run.property(s, "executing")), "false");

        // Unnamed parameters are set by their position from zero. Only "0" is set for the two
        // question marks, so the error reports 2 found and 1 set, in the message and as "2,1" in
        // detailArguments.
        Atom two = run.statement(c, "SELECT ?, ?");
        run.set(run.property(two, "parameters"), "0", makeIntegerAtom(1));
        Thrown count = run.raised(two, "execute");
        EXPECT_EQ(count.id, 3115);
        EXPECT_EQ(run.asText(run.property(count.exception->atom(), "detailID")), "1004");
        EXPECT_EQ(run.asText(run.property(count.exception->atom(), "details")),
                  "Mismatch in parameter count. Found 2 in SQL specified and 1 value(s) set in parameters property.\n");
        EXPECT_EQ(run.asText(run.property(count.exception->atom(), "detailArguments")), "2,1");

        // The engine's own failures: a syntax error, and a statement the
        // statement text may not hold.
        Thrown syntax = run.raised(run.statement(c, "selec 1"), "execute");
        EXPECT_EQ(syntax.id, 3115);
        EXPECT_EQ(run.asText(run.property(syntax.exception->atom(), "details")), "near \"selec\": syntax error");
        Thrown begin = run.raised(run.statement(c, "BEGIN"), "execute");
        EXPECT_EQ(begin.id, 3115);
        EXPECT_EQ(run.asText(run.property(begin.exception->atom(), "detailID")), "2083");
        EXPECT_EQ(run.asText(run.property(begin.exception->atom(), "details")), "BEGIN is not allowed in SQL.");
        Thrown pragma = run.raised(run.statement(c, "pragma user_version = 3"), "execute");
        EXPECT_EQ(run.asText(run.property(pragma.exception->atom(), "detailID")), "2005");
        // Only the error id is checked. Dividing by zero gives null in SQLite and fails nothing,
        // so it is the unknown column nosuch that makes this statement fail.
        Thrown constraint = run.raised(run.statement(c, "insert into t values(1) returning id / 0, nosuch"), "execute");
        EXPECT_EQ(constraint.id, 3115);
    });
}

// Local noon on 1 January 2000 is the same Julian day in every zone.
TEST_P(SqlStatementScript, DatesAreJulianDaysOfTheirLocalClock)
{
    // The value is copied into a string at once, because the setenv() calls in the loop may
    // overwrite the memory getenv() points to.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"}) {
        // TZ is changed and tzset() called before the player is made, so that everything the run
        // does with local time already uses the new zone.
        setenv("TZ", zone, 1);
        tzset();
        StatementRun run(GetParam());
        const std::string path = run.documents("d.db");
        std::string readBack;
        run.inPlayer([&] {
            Atom c = run.open("d.db");
            run.run(c, "create table t(d DATE, n)");
            // Months count from zero, so this is 1 January 2000 at 12:00 local time. Julian days
            // begin at noon, which makes the value a whole number, 2451545; midnight of the same
            // day would be 2451544.5.
            Atom date = run.construct(BuiltinClassId::Date, {run.number(2000), run.number(0), run.number(1), run.number(12)});
            // The SQL uses :d twice, but to SQLite that is one parameter, so one value set
            // satisfies the count and both columns get the same number.
            run.run(c, "insert into t values(:d, :d)", {{":d", date}});
            Atom result = run.run(c, "select d, n from t");
            // The column's declared type DATE is what turns the stored number back into a Date.
            // The column n holds the same number without a type and stays a Number.
            Atom back = run.property(run.item(result, 0), "d");
            EXPECT_TRUE(run.isBuiltin(back, BuiltinClassId::Date)) << zone;
            // Equal milliseconds show that the way through a Julian day and back loses nothing for
            // this date. The two are compared as text since both come from script calls.
            EXPECT_EQ(run.asText(run.call(back, "getTime")), run.asText(run.call(date, "getTime"))) << zone;
            EXPECT_EQ(run.asText(run.call(back, "getHours")), "12") << zone;
            // The zone is the one set: noon is a different instant in each.
            const char* offset = std::string(zone) == "UTC" ? "0" : std::string(zone) == "Asia/Tokyo" ? "-540" : "300";
            // getTimezoneOffset() gives minutes from local time to UTC: Tokyo is nine hours ahead,
            // so -540, and New York in January is five hours behind, so 300. Without this check a
            // zone change that had no effect would still pass the others.
            EXPECT_EQ(run.asText(run.call(date, "getTimezoneOffset")), offset) << zone;
            // An untyped column keeps the number.
            EXPECT_EQ(run.asText(run.property(run.item(result, 0), "n")), "2451545") << zone;
            run.call(c, "close");
        });
        // The 1 is SQLite's true for the comparison with its own julianday(), which knows nothing
        // of the zone set here. Column n has no declared type, so "real" shows that the date was
        // bound as a floating-point number although its value is whole.
        EXPECT_EQ(cli(path, "select d = julianday('2000-01-01 12:00:00.000'), typeof(n) from t;"), "1|real\n") << zone;
    }
    // A TZ that was not set is removed again instead of being set to an empty text, which is a
    // different setting. Failed assertions in the loop leave only their lambda, so this point is
    // still reached and later tests in the process see the zone they started with.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Row 1 holds values that suit their columns, row 2 mostly texts that do not parse, and row 3
// nulls and bytes that are no object. The checks go by row and column, so a new column needs a
// value in all three inserts.
TEST_P(SqlStatementScript, ColumnsReadBackByTheirDeclaredTypes)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("types.db");
        run.run(c, "create table t(k integer, o OBJECT, b ByteArray, f BOOLEAN, x XML, l XMLList, s String, u, "
                   "r REAL, dt DATETIME)");
        // Spelled out here: the class atom stands alone in the list as the receiver and the
        // argument count is 0. The temporary vector lives until the end of the full expression,
        // which covers the construct call.
        Atom object = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object)->construct(0, std::vector<Atom> {run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object)->atom()}.data());
        run.set(object, "x", makeIntegerAtom(1));
        // The bytes 0, 7, 255 and 10 are chosen for the checks below: a zero in front would cut
        // the value short if it were copied as text, and 255 would come out wrong through a signed
        // or text conversion.
        Atom bytes = run.construct(BuiltinClassId::ByteArray, {});
        for (int v : {0, 7, 255, 10})
            run.call(bytes, "writeByte", {makeIntegerAtom(v)});
        run.run(c, "insert into t values(1, :o, :b, 'true', '<a/>', '<p/><q/>', 12, '12', 1, '2001/02/03')",
                {{":o", object}, {":b", bytes}});
        run.run(c, "insert into t values(2, null, null, 'false', '<a', '<a', 'x', 'x', 2.5, 2451545.0)");
        run.run(c, "insert into t values(3, x'ff00', null, 0, null, null, null, null, null, null)");
        Atom result = run.run(c, "select * from t order by k");
        ASSERT_EQ(run.asText(run.property(run.rows(result), "length")), "3");

        // The object column holds the object in serialised form, so what comes back is another
        // object, recognised by its property x.
        Atom o = run.property(run.item(result, 0), "o");
        EXPECT_EQ(run.asText(run.property(o, "x")), "1");
        Atom b = run.property(run.item(result, 0), "b");
        ASSERT_TRUE(run.isBuiltin(b, BuiltinClassId::ByteArray));
        // The native array is read directly, so length and content are checked without going
        // through ByteArray's script methods. The length must be known before byte 2 is looked at,
        // hence the ASSERT.
        auto* array = static_cast<ByteArrayObject*>(atomPointer<OxmObject>(b))->array();
        ASSERT_EQ(array->length(), 4u);
        EXPECT_EQ(array->buffer().getData()[2], 255);
        EXPECT_EQ(run.asText(run.property(run.item(result, 0), "f")), "true");
        // The text 'false' reads as true, because for a text only its being empty counts. Row 3
        // holds the number 0, and that reads as false.
        EXPECT_EQ(run.asText(run.property(run.item(result, 1), "f")), "true") << "any text but the empty one";
        EXPECT_EQ(run.asText(run.property(run.item(result, 2), "f")), "false");
        EXPECT_TRUE(run.isBuiltin(run.property(run.item(result, 0), "x"), BuiltinClassId::XML));
        EXPECT_TRUE(run.isBuiltin(run.property(run.item(result, 0), "l"), BuiltinClassId::XMLList));
        // The two elements were stored side by side and come back as a list, whose text form puts
        // each element on its own line.
        EXPECT_EQ(run.asText(run.property(run.item(result, 0), "l")), "<p/>\n<q/>");
        // Markup that does not parse is handed over as the plain text that was stored, with no
        // error and without ending the result. The XMLList column does the same below.
        Atom bad = run.property(run.item(result, 1), "x");
        EXPECT_TRUE(isStringAtom(bad));
        EXPECT_EQ(run.asText(bad), "<a");
        EXPECT_TRUE(isStringAtom(run.property(run.item(result, 1), "l")));
        // A number in a text column comes back as its text; numeric text in
        // a column without a type as a number.
        EXPECT_TRUE(isStringAtom(run.property(run.item(result, 0), "s")));
        // SQLite keeps 12 as an integer here, since a column declared String has numeric affinity
        // in its rules. The string is therefore made when the row is read, from the declared type.
        EXPECT_EQ(run.asText(run.property(run.item(result, 0), "s")), "12");
        // This one was stored as the text '12' and comes back as a Number, while 'x' in the same
        // column stays a String. Text that looks like a number does not keep its type in an
        // untyped column.
        EXPECT_TRUE(isNumberAtom(run.property(run.item(result, 0), "u")));
        EXPECT_TRUE(isStringAtom(run.property(run.item(result, 1), "u")));
        EXPECT_EQ(run.asText(run.property(run.item(result, 1), "r")), "2.5");
        Atom textDate = run.property(run.item(result, 0), "dt");
        // A text with slashes is taken as a date too, so a DATETIME column gives a Date for both
        // the text in row 1 and the Julian day in row 2.
        ASSERT_TRUE(run.isBuiltin(textDate, BuiltinClassId::Date));
        EXPECT_EQ(run.asText(run.call(textDate, "getFullYear")), "2001");
        Atom numberDate = run.property(run.item(result, 1), "dt");
        // 2451545.0 is noon on the local clock, so the hour is 12 in whatever zone the test
        // happens to run.
        EXPECT_EQ(run.asText(run.call(numberDate, "getHours")), "12");
        // Bytes that are not one AMF3 value read as null; the run goes on.
        EXPECT_EQ(run.asText(run.property(run.item(result, 2), "o")), "null");
        EXPECT_EQ(run.asText(run.property(run.item(result, 2), "k")), "3");
        EXPECT_EQ(run.asText(run.property(run.item(result, 2), "x")), "null");

        // Expressions are not table columns: their values keep their type.
        Atom expression = run.run(c, "select f || '' as e, k + 0.5 as n from t where k = 3");
        // Row 3 has f = 0. Read as the column it was Boolean false above; as the expression f ||
        // '' it is the text "0" and stays one, since no declared type goes with it.
        EXPECT_EQ(run.asText(run.property(run.item(expression, 0), "e")), "0");
        EXPECT_TRUE(isStringAtom(run.property(run.item(expression, 0), "e")));
        EXPECT_EQ(run.asText(run.property(run.item(expression, 0), "n")), "3.5");
        // Column names are plain items' keys: a name like an index reads
        // back by that index, a name given twice keeps its last value.
        Atom keys = run.run(c, "select 1 as \"0\", 2 as a, 3 as a");
        EXPECT_EQ(run.field(keys, 0, "0"), "1");
        // The number 0 asks for the same key as the text "0", which holds only if the column name
        // was stored as an index key and not as an ordinary string.
        EXPECT_EQ(run.asText(run.call(run.item(keys, 0), "hasOwnProperty", {makeIntegerAtom(0)})), "true");
        EXPECT_EQ(run.field(keys, 0, "a"), "3");
        // The long column-name style names a column by its table, also in
        // a statement prepared before the change.
        Atom kept = run.statement(c, "select k from t where k = 1");
        run.call(kept, "execute");
        EXPECT_EQ(run.field(run.call(kept, "getResult"), 0, "k"), "1");
        run.set(c, "columnNameStyle", run.text("long"));
        Atom longNames = run.run(c, "select k from t where k = 1");
        EXPECT_EQ(run.field(longNames, 0, "t_k"), "1");
        run.call(kept, "execute");
        EXPECT_EQ(run.field(run.call(kept, "getResult"), 0, "t_k"), "1");
    });
}

// A synchronous connection makes each row an item as it is stepped, an
// asynchronous one from pages of copied rows: both read every storage class
// in every kind of column alike, over more rows than one page holds.
TEST_P(SqlStatementScript, RowsReadAlikeStepByStepAndInPages)
{
    // The rows are turned into lines of text twice, first over a synchronous and then over an
    // asynchronous connection, and the two lists are compared. Only the first line is also checked
    // against a written-out value.
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("alike.db");
        run.run(c, "create table t(k integer, o OBJECT, b ByteArray, f BOOLEAN, x XML, s String, u, r REAL, dt DATETIME)");
        Atom object = run.construct(BuiltinClassId::Object, {});
        run.set(object, "x", makeIntegerAtom(1));
        Atom bytes = run.construct(BuiltinClassId::ByteArray, {});
        run.call(bytes, "writeByte", {makeIntegerAtom(9)});
        run.run(c, "insert into t values(1, :o, :b, 'true', '<a>1</a>', 12, '12', 1, '2001/02/03')",
                {{":o", object}, {":b", bytes}});
        run.run(c, "insert into t values(2, x'ff00', null, 0, '<a', 'x', 'x', 2.5, 2451545.0)");
        // Rows whose columns change storage class from one row to the next.
        run.run(c, "with recursive n(i) as (select 3 union all select i + 1 from n where i < 700) "
                   "insert into t(k, f, x, s, u, r, dt) select i, i % 2, case i % 3 when 0 then '<e>' || i || '</e>' else null end, "
                   "case i % 4 when 0 then i when 1 then printf('text %d', i) else null end, "
                   "case i % 3 when 0 then i / 8.0 when 1 then 'u' || i else x'00' end, i * 0.25, 2451545.0 + i from n");
        // Rows 3 to 700 of the recursive insert and the two before it make 700. Row 12, for
        // example, has f 0, x '<e>12</e>', s 12, u 1.5 and r 3, while row 13 has f 1, no x, s
        // 'text 13', u 'u13' and r 3.25. The order by k makes both lists comparable line by line.
        const char* select = "select * from t order by k";

        // Each item as "name=kind:text" for every column.
        auto describe = [&](Atom result) {
            // The kind is written in front of the text because the text alone would hide a
            // difference: a Number 12 and a String "12" would give the same line.
            std::vector<std::string> out;
            const int length = int(integerAtomValue(run.property(run.rows(result), "length")));
            for (int i = 0; i < length; ++i) {
                std::string line;
                for (const char* name : {"k", "o", "b", "f", "x", "s", "u", "r", "dt"}) {
                    Atom v = run.property(run.item(result, i), name);
                    // Null is asked for first and the object classes last, so "Object" is what
                    // remains. A value of some other class would be described as an Object and
                    // read by its property x.
                    std::string kind = isNullOrUndefinedAtom(v) ? "null"
                                       : isStringAtom(v)        ? "String"
                                       : isNumberAtom(v)        ? "Number"
                                       : isBooleanAtom(v)       ? "Boolean"
                                       : run.isBuiltin(v, BuiltinClassId::Date)      ? "Date"
                                       : run.isBuiltin(v, BuiltinClassId::XML)       ? "XML"
                                       : run.isBuiltin(v, BuiltinClassId::ByteArray) ? "ByteArray"
                                                                                     : "Object";
                    // Each kind is shown by what tells two values apart: a Date by its
                    // milliseconds, which its ordinary text leaves out, a ByteArray by its length
                    // and an Object by the one property the test gave it.
                    std::string text = kind == "Date" ? run.asText(run.call(v, "getTime"))
                                       : kind == "ByteArray" ? run.asText(run.property(v, "length"))
                                       : kind == "Object"    ? run.asText(run.property(v, "x"))
                                                             : run.asText(v);
                    line += std::string(name) + "=" + kind + ":" + text + " ";
                }
                out.push_back(line);
            }
            return out;
        };
        const std::vector<std::string> stepped = describe(run.run(c, select));
        // An ASSERT, since the first line is read right after it.
        ASSERT_EQ(stepped.size(), 700u);
        // The date's milliseconds depend on the zone the test runs in, so that end of the line is
        // taken from the result itself: everything after the last colon. Its kind, Date, is still
        // checked. The XML shows as 1 because an element with simple content has that content as
        // its text.
        EXPECT_EQ(stepped[0], "k=Number:1 o=Object:1 b=ByteArray:1 f=Boolean:true x=XML:1 s=String:12 u=Number:12 "
                              "r=Number:1 dt=Date:" + stepped[0].substr(stepped[0].rfind(':') + 1));
        // The file is let go before the second connection opens it, so the two ways of reading run
        // one after the other on the same stored rows.
        run.call(c, "close");

        Atom a = run.bound.call("connection");
        // Opened for reading only, as the rows are already there. The responder is how the test
        // learns that the open is done: its result entry in the log carries the open event.
        run.call(a, "openAsync", {run.file(run.documents("alike.db")), run.text("read"), run.bound.call("responder")});
        ASSERT_EQ(run.awaitLog(), "result [Event type=\"open\" bubbles=false cancelable=false eventPhase=2]");
        Atom paged = run.statement(a, select);
        run.bound.call("listen", {paged});
        run.call(paged, "execute");
        // execute returns before the rows are there. The result may be taken only after the
        // "result" event, and awaitLog() runs the player's messages until it has come.
        ASSERT_EQ(run.awaitLog(), "result");
        const std::vector<std::string> fromPages = describe(run.call(paged, "getResult"));
        // The sizes are compared with an ASSERT because the loop indexes both lists by the length
        // of the first.
        ASSERT_EQ(fromPages.size(), stepped.size());
        for (size_t i = 0; i < stepped.size(); ++i)
            EXPECT_EQ(fromPages[i], stepped[i]) << "row " << i;
        EXPECT_TRUE(run.console.empty());
        run.call(a, "close");
    });
}

// Follows one select through its states: waiting after a partial fetch, finished, run again and
// cancelled. Both the script property executing and the native prepared flag are watched on the
// way.
TEST_P(SqlStatementScript, PrefetchStopsAndNextGoesOn)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("n.db");
        // A statement that gives no rows still has a result object; its data is null rather than
        // an empty array, and both numbers are 0.
        Atom create = run.run(c, "CREATE TABLE t(a, b)");
        EXPECT_EQ(run.asText(run.property(create, "rowsAffected")), "0");
        EXPECT_EQ(run.asText(run.property(create, "lastInsertRowID")), "0");
        EXPECT_EQ(run.asText(run.property(create, "data")), "null");
        for (int i = 1; i <= 3; ++i) {
            Atom insert = run.run(c, "insert into t values(:a, 'x')", {{":a", makeIntegerAtom(i)}});
            EXPECT_EQ(run.asText(run.property(insert, "rowsAffected")), "1");
            // The table has no key of its own, so SQLite numbers the rows 1, 2, 3 as they are
            // inserted, which is the same as the loop's i.
            EXPECT_EQ(run.asText(run.property(insert, "lastInsertRowID")), std::to_string(i));
        }
        Atom s = run.statement(c, "SELECT a, b FROM t");
        // Two of the three rows are asked for. The result holds these two with complete false, and
        // the statement goes on executing, so a second execute is refused with 3110 until the rest
        // is fetched or cancelled.
        run.call(s, "execute", {makeIntegerAtom(2)});
        Atom first = run.call(s, "getResult");
        EXPECT_EQ(run.asText(run.property(run.rows(first), "length")), "2");
        EXPECT_EQ(run.asText(run.property(first, "complete")), "false");
        EXPECT_EQ(run.asText(run.property(s, "executing")), "true");
        EXPECT_EQ(run.raised(s, "execute").id, 3110);
        // Goes on after the second row, and -1 takes all that is left. The new result holds only
        // the row with a = 3, not the earlier ones again, and it is the one marked complete.
        run.call(s, "next", {makeIntegerAtom(-1)});
        Atom rest = run.call(s, "getResult");
        EXPECT_EQ(run.asText(run.property(run.rows(rest), "length")), "1");
        EXPECT_EQ(run.field(rest, 0, "a"), "3");
        EXPECT_EQ(run.asText(run.property(rest, "complete")), "true");
        EXPECT_EQ(run.asText(run.property(s, "executing")), "false");
        // With the last row delivered there is nothing to go on with, so next throws. A getResult
        // with no result waiting does not throw but gives null.
        EXPECT_EQ(run.raised(s, "next").id, 3107);
        EXPECT_EQ(run.asText(run.call(s, "getResult")), "null");
        // The select stays prepared and runs again from the start.
        EXPECT_EQ(run.prepared(s), "true");
        run.call(s, "execute");
        EXPECT_EQ(run.asText(run.property(run.rows(run.call(s, "getResult")), "length")), "3");

        // A CREATE is prepared again on its next run.
        Atom ddl = run.statement(c, "create table if not exists u(a)");
        run.call(ddl, "execute");
        EXPECT_EQ(run.prepared(ddl), "false");
        Atom created = run.call(ddl, "getResult");
        // SQLite's own counters keep the values of the last insert, here 1 row and row 3, and a
        // CREATE does not reset them. The result must say 0 for both, so the counters cannot be
        // passed on unasked after such a statement.
        EXPECT_EQ(run.asText(run.property(created, "rowsAffected")), "0") << "after inserts";
        EXPECT_EQ(run.asText(run.property(created, "lastInsertRowID")), "0");
        Atom insert = run.statement(c, "insert into t values(9, 9)");
        run.call(insert, "execute");
        EXPECT_EQ(run.prepared(insert), "true");

        // A cancel of a statement waiting for its next rows ends the wait.
        run.call(s, "execute", {makeIntegerAtom(1)});
        EXPECT_EQ(run.asText(run.property(s, "executing")), "true");
        run.call(s, "cancel");
        EXPECT_EQ(run.asText(run.property(s, "executing")), "false");
        // The cancel drops the prepared form as well. Compare the select that ran to its end
        // above, which kept it.
        EXPECT_EQ(run.prepared(s), "false");
    });
}

// One long run over many checks, in which later parts use the table t and the rows that earlier
// parts left, so the order of the blocks matters.
TEST_P(SqlStatementScript, TheMethodsCheckTheirStatement)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom closed = run.bound.call("connection");
        // A statement with neither text nor connection. Each of the next steps repairs one thing,
        // and the error moves on accordingly: 3108 for the text, 3109 for the connection, 3104 for
        // a connection that is not open.
        Atom none = run.bound.call("statement", {kNullObjectAtom, run.text("")});
        // The text check comes first, then the connection, then its state.
        EXPECT_EQ(run.raised(none, "execute").id, 3108);
        run.set(none, "text", run.text("select 1"));
        EXPECT_EQ(run.raised(none, "execute").id, 3109);
        run.set(none, "sqlConnection", closed);
        EXPECT_EQ(run.raised(none, "execute").id, 3104);
        // Null is refused by the text setter itself, at the assignment. An empty text is accepted
        // there and refused only by execute, as above.
        EXPECT_EQ(run.bound.raisedBy([&] { run.set(none, "text", kNullObjectAtom); }).id, 1009);
        run.set(none, "text", run.text("select 1\r\nfrom t\r"));
        // Every carriage return becomes a line feed by itself, so the pair \r\n turns into two
        // line feeds and not one.
        EXPECT_EQ(run.asText(run.property(none, "text")), "select 1\n\nfrom t\n");
        EXPECT_FALSE(run.raised(none, "cancel").raised) << "an idle statement";
        EXPECT_EQ(run.raised(none, "next").id, 3107);

        Atom c = run.open("m.db");
        // The statement is run once as a CREATE and then given a new text, so the same object
        // carries on with a select that has a parameter.
        Atom s = run.statement(c, "create table t(a)");
        run.call(s, "execute");
        run.set(s, "text", run.text("select a from t where a = :a"));
        // Kept to show that clearParameters puts a new object in its place and does not empty this
        // one. Values set on the old object afterwards have no effect: the SQL asks for one, none
        // counts as set, and the detail is 1004.
        Atom old = run.property(s, "parameters");
        run.set(old, ":a", makeIntegerAtom(1));
        run.call(s, "clearParameters");
        EXPECT_NE(run.property(s, "parameters"), old);
        run.set(old, ":b", makeIntegerAtom(1));
        Thrown count = run.raised(s, "execute");
        EXPECT_EQ(run.asText(run.property(count.exception->atom(), "detailID")), "1004") << "the old object is not used";

        // A text changed while its statement is prepared is prepared anew,
        // completed with a semicolon first.
        Atom again = run.statement(c, "select 1 as one");
        // This run prepares the statement, so the new text below has an old prepared form to
        // replace. The property shows the new text as it was given until the next execute, and
        // from then on with the semicolon.
        run.call(again, "execute");
        run.set(again, "text", run.text("select 2 as one"));
        EXPECT_EQ(run.asText(run.property(again, "text")), "select 2 as one");
        run.call(again, "execute");
        EXPECT_EQ(run.asText(run.property(again, "text")), "select 2 as one;");
        EXPECT_EQ(run.field(run.call(again, "getResult"), 0, "one"), "2");

        // Update events of a synchronous connection arrive before the result.
        run.bound.call("listenUpdates", {c});
        // log() is read straight after execute without waiting, so both entries must have been
        // made during the call itself.
        Atom change = run.statement(c, "insert into t values(7)");
        run.bound.call("listen", {change});
        run.call(change, "execute");
        EXPECT_EQ(run.log(), "insert t 1|result");
        // One removal for each event type, as listenUpdates added three listeners. Afterwards the
        // same insert logs just its result.
        for (const char* type : {"insert", "update", "delete"})
            run.bound.call("unlisten", {c, run.text(type)});
        run.call(change, "execute");
        EXPECT_EQ(run.log(), "result");
        // Removes the two rows with 7, so that the one inserted next is the only row and item 0 is
        // certain to be it.
        run.run(c, "delete from t");

        // Rows of an item class; a property it lacks is reported and skipped.
        run.run(c, "insert into t values(4)");
        // The column the class lacks comes first on purpose of the check on y: y can only be 4 if
        // the failure before it did not end the filling of the item.
        Atom typed = run.statement(c, "select a + 1 as nosuch, a as y from t");
        Atom pointClass = run.bound.toplevel()->playerClass(classes::Point::id)->atom();
        run.set(typed, "itemClass", pointClass);
        EXPECT_EQ(run.property(typed, "itemClass"), pointClass);
        // Nothing may have been reported so far, or the count of 1 after the run would not prove
        // that the message came from this item.
        EXPECT_TRUE(run.console.empty());
        run.call(typed, "execute");
        Atom items = run.call(typed, "getResult");
        EXPECT_TRUE(run.bound.isPlayerClass(run.item(items, 0), classes::Point::id));
        EXPECT_EQ(run.field(items, 0, "y"), "4") << "set after the column it lacks";
        EXPECT_EQ(run.console.size(), 1u) << "the sealed item's missing property is reported";
        run.set(typed, "itemClass", kNullObjectAtom);
        // Setting null does not leave the property null; it goes back to the Object class.
        EXPECT_EQ(run.property(typed, "itemClass"), run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object)->atom());
        // The name of a class is not a class: a string is refused when it is assigned, with 1034,
        // before any run.
        EXPECT_EQ(run.bound.raisedBy([&] { run.set(typed, "itemClass", run.text("Date")); }).id, 1034);

        // A responder takes the result and no result is queued.
        Atom responder = run.bound.call("responder");
        Atom viaResponder = run.statement(c, "select a from t");
        // The responder is the second argument, after the prefetch. On this synchronous connection
        // it has been called by the time execute returns, and the getResult afterwards finds
        // nothing.
        run.call(viaResponder, "execute", {makeIntegerAtom(-1), responder});
        EXPECT_EQ(run.log(), "result [object SQLResult]");
        EXPECT_EQ(run.asText(run.call(viaResponder, "getResult")), "null");
        Atom failing = run.statement(c, "select nosuch from t");
        // With a responder the error is handed to its status function and execute does not throw.
        // The same failure without one would raise 3115 in the caller.
        EXPECT_FALSE(run.raised(failing, "execute", {makeIntegerAtom(-1), responder}).raised);
        EXPECT_EQ(run.log(), "status 3115");
    });
}

// Texts of every width and length come back unit for unit, and in an item
// whose sealed class lacks several columns every column after each failing
// one is still set, each failure reported once.
TEST_P(SqlStatementScript, TextsOfEveryWidthAndColumnsAfterFailingOnesReachTheirItems)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("texts.db");
        run.run(c, "create table t(k integer, s text)");
        // U+0416, two bytes in UTF-8 but one UTF-16 unit. 300 of them make 600 bytes, so a length
        // counted in bytes would be noticed.
        std::string zhe;
        for (int i = 0; i < 300; ++i)
            zhe += "\xD0\x96";
        // The count is in UTF-16 units, as script's length gives it. The fourth text is a euro
        // sign, a space and a character outside the basic plane that takes two units, so 4 units
        // from 8 bytes.
        const struct {
            std::string text;
            int units;
        } texts[] = {
            { "", 0 },
            { "z", 1 },
            { "caf\xC3\xA9", 4 },
            { "\xE2\x82\xAC \xF0\x9F\x98\x80", 4 },
            { std::string(200, 'q'), 200 },
            { zhe, 300 },
        };
        // After the loop k is the number of texts, and the reading loop below uses it as its
        // bound.
        int k = 0;
        for (const auto& t : texts)
            run.run(c, "insert into t values(:k, :s)", {{":k", makeIntegerAtom(k++)}, {":s", run.text(t.text.c_str())}});
        Atom result = run.run(c, "select s from t order by k");
        for (int i = 0; i < k; ++i) {
            Atom value = run.property(run.item(result, i), "s");
            EXPECT_TRUE(isStringAtom(value)) << i;
            EXPECT_EQ(run.asText(value), texts[i].text) << i;
            EXPECT_EQ(run.asText(run.property(value, "length")), std::to_string(texts[i].units)) << i;
        }

        // The columns no1, no2 and no3 are missing in Point and stand before, between and after x
        // and y. With k limited to 0 and 1 the points have to be (0, 1) and (1, 2).
        Atom typed = run.statement(c, "select 'a' as no1, k as x, 'b' as no2, k + 1 as y, 'c' as no3 from t where k < 2 order by k");
        run.set(typed, "itemClass", run.bound.toplevel()->playerClass(classes::Point::id)->atom());
        run.call(typed, "execute");
        Atom points = run.call(typed, "getResult");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(run.field(points, i, "x"), std::to_string(i));
            EXPECT_EQ(run.field(points, i, "y"), std::to_string(i + 1));
        }
        // The console was empty until this run, so the six messages are one for each missing
        // column in each row: none is repeated and none is left out.
        EXPECT_EQ(run.console.size(), 6u) << "three columns each of two rows";
    });
}

TEST_P(SqlStatementScript, AnAsynchronousConnectionSendsPagesThenTheResult)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.bound.call("connection");
        // The mode "create" allows for a file that does not exist yet. Nothing else is sent to the
        // connection until its open event has come through the responder.
        run.call(c, "openAsync", {run.file(run.documents("a.db")), run.text("create"), run.bound.call("responder")});
        EXPECT_EQ(run.awaitLog(), "result [Event type=\"open\" bubbles=false cancelable=false eventPhase=2]");
        run.bound.call("listenUpdates", {c});
        Atom create = run.statement(c, "create table t(k integer primary key, v text)");
        run.bound.call("listen", {create});
        run.call(create, "execute");
        // Straight after execute the log is still empty: the result arrives only when the player's
        // messages are serviced, which awaitLog() does.
        EXPECT_EQ(run.log(), "");
        EXPECT_EQ(run.awaitLog(), "result");

        Atom insert = run.statement(c, "insert into t(v) values(:v)");
        run.bound.call("listen", {insert});
        run.set(run.property(insert, "parameters"), ":v", run.text(std::string(100, 'x').c_str()));
        run.call(insert, "execute");
        // Waits for two entries, since the update event and the result need not come in the same
        // round of messages. With the default of 1 it could return after the first.
        EXPECT_EQ(run.awaitLog(2), "insert t 1|result");
        Atom update = run.statement(c, "update t set v = 'y'");
        run.bound.call("listen", {update});
        run.call(update, "execute");
        EXPECT_EQ(run.awaitLog(2), "update t 1|result");
        // Update events stop when their listeners go.
        run.bound.call("unlisten", {c, run.text("insert")});
        // The parameter set before is still in place, so this adds a second row with the same
        // text. Its update event finds no listener, and one entry is all there is to wait for.
        run.call(insert, "execute");
        EXPECT_EQ(run.awaitLog(), "result");

        // 2000 rows of ~230 bytes come in several pages, in order, before
        // the one result.
        Atom fill = run.statement(c, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                                     "insert into t(v) select printf('%0100d', i) from n");
        run.bound.call("unlisten", {c, run.text("update")});
        run.bound.call("listen", {fill});
        // With the insert listener gone these 2000 inserts add nothing to the log. Had it stayed,
        // the wait would have ended on update entries before the result.
        run.call(fill, "execute");
        EXPECT_EQ(run.awaitLog(), "result");
        Atom select = run.statement(c, "select k, v from t order by k");
        run.bound.call("listen", {select});
        run.call(select, "execute");
        EXPECT_EQ(run.awaitLog(), "result");
        Atom all = run.call(select, "getResult");
        // The two single inserts and the 2000 of the fill. The keys run without a gap, so item i
        // has key i + 1, up to 2002 at index 2001; an item lost or out of order between pages
        // would shift them.
        ASSERT_EQ(run.asText(run.property(run.rows(all), "length")), "2002");
        for (int i : {0, 1, 500, 1999, 2001})
            EXPECT_EQ(run.field(all, i, "k"), std::to_string(i + 1));

        Atom bad = run.statement(c, "select * from nosuch");
        run.bound.call("listen", {bad});
        run.call(bad, "execute");
        // An asynchronous failure comes as an event, and the execute call itself raises nothing.
        // The entry holds the error id, the detail id and SQLite's own message.
        EXPECT_EQ(run.awaitLog(), "error 3115 -1 no such table: nosuch");
        run.bound.call("unlisten", {c, run.text("delete")});
        EXPECT_TRUE(run.console.empty());
        run.call(c, "close");
    });
}

TEST_P(SqlStatementScript, SchemasDescribeTablesColumnsAndIndices)
{
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("s.db");
        // AUTOINCREMENT makes SQLite add a table of its own, sqlite_sequence, to the file. The
        // schema must list one table all the same.
        run.run(c, "create table t(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE)");
        run.run(c, "create index ti on t(name)");
        run.call(c, "loadSchema");
        Atom schema = run.call(c, "getSchemaResult");
        ASSERT_TRUE(run.bound.isPlayerClass(schema, classes::SQLSchemaResult::id));
        // The result is handed out once. Each loadSchema below is therefore followed by a single
        // getSchemaResult that keeps or uses the answer.
        EXPECT_EQ(run.asText(run.call(c, "getSchemaResult")), "null") << "taken once";
        Atom tables = run.property(schema, "tables");
        ASSERT_EQ(run.asText(run.property(tables, "length")), "1") << "sqlite_sequence is internal";
        Atom t = run.bound.toplevel()->getPublicProperty(tables, run.asName(0));
        EXPECT_EQ(run.asText(run.property(t, "name")), "t");
        EXPECT_EQ(run.asText(run.property(t, "database")), "main");
        Atom columns = run.property(t, "columns");
        ASSERT_EQ(run.asText(run.property(columns, "length")), "2");
        auto column = [&](int i, const char* name) {
            return run.asText(run.property(run.bound.toplevel()->getPublicProperty(columns, run.asName(i)), name));
        };
        EXPECT_EQ(column(0, "name"), "id");
        EXPECT_EQ(column(0, "primaryKey"), "true");
        EXPECT_EQ(column(0, "autoIncrement"), "true");
        EXPECT_EQ(column(0, "dataType"), "INTEGER");
        // A column that names no collation is reported as binary, SQLite's default. The second
        // column's NOCASE comes back in the spelling "noCase".
        EXPECT_EQ(column(0, "defaultCollationType"), "binary");
        EXPECT_EQ(column(1, "allowNull"), "false");
        EXPECT_EQ(column(1, "primaryKey"), "false");
        EXPECT_EQ(column(1, "defaultCollationType"), "noCase");
        Atom indices = run.property(schema, "indices");
        ASSERT_EQ(run.asText(run.property(indices, "length")), "1");
        Atom index = run.bound.toplevel()->getPublicProperty(indices, run.asName(0));
        EXPECT_TRUE(run.bound.isPlayerClass(index, classes::SQLIndexSchema::id));
        EXPECT_EQ(run.asText(run.property(index, "table")), "t");
        // SQLite keeps the statement with its first words written anew in capitals and the rest as
        // typed, hence the capitals here for an index created in lower case.
        EXPECT_EQ(run.asText(run.property(index, "sql")), "CREATE INDEX ti on t(name)");

        // A view's columns, without column records; by class and name.
        run.run(c, "create view v as select name from t");
        Atom viewClass = run.bound.toplevel()->playerClass(classes::SQLViewSchema::id)->atom();
        // With a class and a name only that one object is loaded, so the view is the first and
        // only entry to look at.
        run.call(c, "loadSchema", {viewClass, run.text("v")});
        Atom views = run.property(run.call(c, "getSchemaResult"), "views");
        Atom vcolumns = run.property(run.bound.toplevel()->getPublicProperty(views, run.asName(0)), "columns");
        Atom vcolumn = run.bound.toplevel()->getPublicProperty(vcolumns, run.asName(0));
        // The column behind the view is NOT NULL, yet the view's column allows null, has no data
        // type and uses the default collation: nothing is carried over from the table.
        EXPECT_EQ(run.asText(run.property(vcolumn, "allowNull")), "true");
        EXPECT_EQ(run.asText(run.property(vcolumn, "dataType")), "null");
        EXPECT_EQ(run.asText(run.property(vcolumn, "defaultCollationType")), "binary");
        // The fourth argument is false, which leaves the columns out: the table is listed, but
        // with an empty columns array and not a null one.
        run.call(c, "loadSchema", {kNullObjectAtom, kNullObjectAtom, run.text("main"), kFalseAtom});
        Atom bare = run.bound.toplevel()->getPublicProperty(run.property(run.call(c, "getSchemaResult"), "tables"), run.asName(0));
        EXPECT_EQ(run.asText(run.property(run.property(bare, "columns"), "length")), "0");

        // What is not there, and a class that is no schema kind.
        Atom tableClass = run.bound.toplevel()->playerClass(classes::SQLTableSchema::id)->atom();
        Thrown missing = run.raised(c, "loadSchema", {tableClass, run.text("nope")});
        EXPECT_EQ(missing.id, 3115);
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "operation")), "schema");
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "detailID")), "1007");
        // The arguments come in the order name, type, database, the order in which the message
        // uses them.
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "detailArguments")), "nope,table,main");
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "details")),
                  "The schema object with name 'nope' of type 'table' in database 'main' was not found.");
        Thrown quoted = run.raised(c, "loadSchema", {kNullObjectAtom, run.text("x' or '1'='1")});
        // If the text were put into the SQL, its condition would be true for every object and the
        // call would succeed. It fails instead, and with no class given the detail is 1008, not
        // the 1007 of a missing table.
        EXPECT_EQ(run.asText(run.property(quoted.exception->atom(), "detailID")), "1008") << "a name is a value, never SQL";
        Thrown temp = run.raised(c, "loadSchema", {kNullObjectAtom, kNullObjectAtom, run.text("temp")});
        // There is nothing in the temp database yet, and an empty one is an error with a detail of
        // its own. After the temporary table is created the same call succeeds.
        EXPECT_EQ(run.asText(run.property(temp.exception->atom(), "detailID")), "1010");
        // Date is a class, but not one of the schema classes, so the argument is refused before
        // the database is asked.
        EXPECT_EQ(run.raised(c, "loadSchema", {run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Date)->atom()}).id, 3111);
        run.run(c, "create temp table tt(a)");
        run.call(c, "loadSchema", {kNullObjectAtom, kNullObjectAtom, run.text("temp")});
        Atom tempTables = run.property(run.call(c, "getSchemaResult"), "tables");
        EXPECT_EQ(run.asText(run.property(run.bound.toplevel()->getPublicProperty(tempTables, run.asName(0)), "name")), "tt");

        // With a responder nothing is queued.
        run.call(c, "loadSchema", {kNullObjectAtom, kNullObjectAtom, run.text("main"), kTrueAtom, run.bound.call("responder")});
        EXPECT_EQ(run.log(), "result [object SQLSchemaResult]");
        EXPECT_EQ(run.asText(run.call(c, "getSchemaResult")), "null");
    });
}

// Row, an item class whose constructor counts the items in "made", throws
// for the item numbered "throwAt" and cancels "stopper" at the one
// numbered "stopAt".
// The script initializer's declaration and a dynamic class Row of Object
// (the program gives its initializer, iinit); the methods before it declare
// cinit and iinit.
const char* const kRowClass = R"(.method init

.class Row
    .name "Row"
    .super "Object"
    .iinit iinit
    .cinit cinit

.body cinit max_stack=1 local_count=1 init_scope_depth=2 max_scope_depth=3
    returnvoid
)";

// The constructor adds 1 to "made" first and then compares it with the three trigger numbers, so
// the first item is number 1 and a trigger of 0 does not fire. The throw comes before the other
// two, and an item that throws has been counted already. The test must set "made" and the triggers
// to numbers before the first item, as the slots start out undefined.
const std::string kCountedRowProgram = R"(
.method cinit
.method iinit
.method connection
.method statement
    .param *
    .param *
.method file
    .param *
.method listenUpdates
    .param *
)" + std::string(kRowClass) + R"(.body iinit max_stack=3 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    constructsuper 0
    findproperty "made"
    getlex "made"
    increment
    setproperty "made"
    getlex "made"
    getlex "throwAt"
    ifne noThrow
    pushstring "no row"
    throw
noThrow:
    getlex "made"
    getlex "stopAt"
    ifne done
    getlex "stopper"
    callpropvoid "cancel", 0
done:
    getlex "made"
    getlex "closeAt"
    ifne kept
    getlex "closer"
    callpropvoid "close", 0
kept:
    returnvoid
)" + std::string(kSqlConnectionBody) + std::string(kSqlStatementBody) + std::string(kSqlFileBody) + R"(.body listenUpdates max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "update"
    getlocal0
    getproperty "connection"
    callpropvoid "addEventListener", 2
    returnvoid
)" +
                                       qorex::test::objectClassScriptInit("Row") + R"(
.script init
    .trait method "connection" connection
    .trait method "statement" statement
    .trait method "file" file
    .trait method "listenUpdates" listenUpdates
    .trait class "Row" Row
    .trait slot "made"
    .trait slot "throwAt"
    .trait slot "stopAt"
    .trait slot "stopper"
    .trait slot "closeAt"
    .trait slot "closer"
)";

// A synchronous run makes each row an item before it steps the next, so
// item constructors see the rows one at a time: a failing constructor
// leaves no hole among the items, and a cancel in one, or a close of the
// connection, ends the run with that item, the rows after it never made.
TEST_P(SqlStatementScript, ItemConstructorsSeeASynchronousRunRowByRow)
{
    struct Case {
        const char* name;
        // Number of the item at which each thing happens, counted from 1; 0 turns it off.
        int throwAt, stopAt, closeAt;
        int made;      // items constructed
        bool raises;   // a cancelled run ends with its error
    };
    // The numbers traced: a throw at item 2 still makes all 400, one of which is dropped. A cancel
    // at item 3 or a close at item 5 stops the count right there, so rows 4 or 6 are not even
    // constructed.
    const Case cases[] = {
        {"every row", 0, 0, 0, 400, false},
        {"a constructor throws", 2, 0, 0, 400, false},
        {"a constructor cancels", 0, 3, 0, 3, true},
        {"a constructor closes the connection", 0, 0, 5, 5, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new player for each case, so the global counters, the log of the console and the
        // connection start afresh.
        SqlRun run(false, 32, GetParam());
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kCountedRowProgram, true));
            Atom c = run.bound.call("connection");
            run.call(c, "open", {run.file(run.documents("rows.db"))});
            auto statement = [&](const char* sql) { return run.bound.call("statement", {c, run.text(sql)}); };
            run.call(statement("create table t(a integer)"), "execute");
            // Enough rows for more than one page.
            run.call(statement("with recursive n(a) as (select 1 union all select a + 1 from n where a < 400) "
                               "insert into t select a from n"),
                     "execute");
            // The program's slots are properties of the global object, and the constructor finds
            // them there by name.
            Atom global = run.bound.global()->atom();
            run.set(global, "made", makeIntegerAtom(0));
            run.set(global, "throwAt", makeIntegerAtom(test.throwAt));
            run.set(global, "stopAt", makeIntegerAtom(test.stopAt));
            run.set(global, "closeAt", makeIntegerAtom(test.closeAt));
            run.set(global, "closer", c);
            // An update listener puts the engine's update hook on the run,
            // which a close takes away with the connection.
            if (test.closeAt)
                run.bound.call("listenUpdates", {c});
            // In this program listenUpdates registers the function connection as its handler. A
            // select changes no rows, so the handler is not called; only the listener's presence
            // matters.
            Atom select = statement("select a from t order by a");
            // The statement has to be known to the constructor before it runs, as the cancel
            // happens from inside its own execute.
            run.set(global, "stopper", select);
            run.set(select, "itemClass", run.bound.globalProperty("Row"));
            const Thrown thrown = run.raised(select, "execute");
            EXPECT_EQ(run.asText(run.bound.globalProperty("made")), std::to_string(test.made));
            if (test.raises) {
                EXPECT_TRUE(thrown.raised);
                // Leaves only the lambda, and the loop goes on with the next case. A run that was
                // ended has no result to look through.
                return;
            }
            ASSERT_FALSE(thrown.raised);
            Atom data = run.property(run.call(select, "getResult"), "data");
            std::string values;
            const int length = int(integerAtomValue(run.property(data, "length")));
            for (int i = 0; i < length; ++i) {
                Atom item = run.bound.toplevel()->getPublicProperty(
                    data, run.bound.core()->strings().internString(run.bound.core()->intToString(i)));
                // An element that is not an object shows up as "hole" in the list, so a gap left
                // by the failed item would be seen in the comparison and not skipped.
                values += (i ? "," : "") + (isObjectAtom(item) ? run.asText(run.property(item, "a")) : "hole");
            }
            // Every row but the one whose item failed, in order.
            std::string expected;
            for (int v = 1; v <= 400; ++v) {
                // With throwAt 2 the expected text starts "1,3,4"; with 0 no value is left out.
                if (v != test.throwAt)
                    expected += (expected.empty() ? "" : ",") + std::to_string(v);
            }
            EXPECT_EQ(values, expected);
        });
    }
}


// describe(o) the for-in view of o ("name=value;" for each enumerated
// property), json(o) JSON.stringify(o), touch(o) sets o.v to o.k + "!" and
// drop(o, name) deletes o[name], each in script code; Row a dynamic class
// whose items make their own tables.
const std::string kRowViewProgram = R"(
.method cinit
.method iinit
.method connection
.method statement
    .param *
    .param *
.method file
    .param *
.method describe
    .param *
.method json
    .param *
.method touch
    .param *
.method drop
    .param *
    .param *
)" + std::string(kRowClass) + R"(.body iinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    constructsuper 0
    returnvoid
)" + std::string(kSqlConnectionBody) + std::string(kSqlStatementBody) + std::string(kSqlFileBody) + R"(.body describe max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushstring ""
    setlocal3
    pushbyte 0
    setlocal2
    jump test
loop:
    label
    getlocal3
    getlocal1
    getlocal2
    nextname
    add
    pushstring "="
    add
    getlocal1
    getlocal2
    nextvalue
    add
    pushstring ";"
    add
    setlocal3
test:
    hasnext2 1, 2
    iftrue loop
    getlocal3
    returnvalue
.body json max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex "JSON"
    getlocal1
    callproperty "stringify", 1
    returnvalue
.body touch max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal1
    getproperty "k"
    pushstring "!"
    add
    setproperty "v"
    returnvoid
.body drop max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    deleteproperty multinamelate([package("")])
    returnvalue
)" + qorex::test::objectClassScriptInit("Row") + R"(
.script init
    .trait method "connection" connection
    .trait method "statement" statement
    .trait method "file" file
    .trait method "describe" describe
    .trait method "json" json
    .trait method "touch" touch
    .trait method "drop" drop
    .trait class "Row" Row
)";

// Plain Object items of one select share their column names and keep only
// their values; each reads in script as an item of a dynamic class that
// made its own table for the same columns: enumerated in the same order,
// the same JSON, the same answers to hasOwnProperty and
// propertyIsEnumerable, after each kind of change, and still after the
// statement and the connection are gone.
TEST_P(SqlStatementScript, ItemsOfOneSelectReadAsItemsWithTheirOwnTables)
{
    StatementRun run(GetParam());
    run.inPlayer(
        [&] {
            Atom c = run.open("shared.db");
            run.run(c, "create table t(k integer, v text)");
            run.run(c, "with recursive n(i) as (select 0 union all select i + 1 from n where i < 39) "
                       "insert into t select i, printf('text %d', i) from n");
            // A name that is an index, and a name given twice (the later value wins).
            const char* select = "select k, v, k * 2 as \"7\", v || '!' as w, k + 100 as v from t order by k";
            // Runs the same select for either kind of item. A zero atom means that itemClass is
            // left alone and the items are plain Objects.
            auto rowsOf = [&](Atom itemClass) {
                Atom s = run.statement(c, select);
                if (itemClass)
                    run.set(s, "itemClass", itemClass);
                run.call(s, "execute");
                return run.rows(run.call(s, "getResult"));
            };
            // Both arrays come from the same rows in the same order, so item i of one is compared
            // with item i of the other throughout.
            const Atom shared = rowsOf(0);
            const Atom own = rowsOf(run.bound.globalProperty("Row"));
            const int length = int(integerAtomValue(run.property(shared, "length")));
            ASSERT_EQ(length, 40);
            // Two atoms are compared directly, which works because a small integer is held in the
            // atom itself.
            ASSERT_EQ(run.property(own, "length"), makeIntegerAtom(length));

            Atom no = kFalseAtom;
            // One change, applied in the same way to a sharing item and to its counterpart with a
            // table of its own.
            struct Change {
                const char* what;
                std::function<void(Atom)> apply;
            };
            // There are seven changes for 40 rows, so row i gets change i % 7 and each change
            // falls on five or six rows. The first does nothing and shows that reading alone
            // alters nothing.
            const std::vector<Change> changes = {
                {"none", [](Atom) { }},
                {"a store over a column in script", [&](Atom item) { run.bound.call("touch", {item}); }},
                {"a key added", [&](Atom item) { run.set(item, "extra", makeIntegerAtom(1)); }},
                {"a column deleted in script", [&](Atom item) { run.bound.call("drop", {item, run.text("k")}); }},
                {"an index column deleted", [&](Atom item) { run.bound.call("drop", {item, run.text("7")}); }},
                {"a column made not enumerable",
                 [&](Atom item) { run.call(item, "setPropertyIsEnumerable", {run.text("w"), no}); }},
                {"keys added, a column deleted and set again",
                 [&](Atom item) {
                     // Twelve more keys on top of the four column names, and then w is deleted and
                     // set again, so growth and the order of a returning key are both tried on one
                     // item.
                     int i = 0;
                     for (const char* more : {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11"})
                         run.set(item, more, makeIntegerAtom(i++));
                     run.bound.call("drop", {item, run.text("w")});
                     run.set(item, "w", run.text("again"));
                 }},
            };
            // All that script can see of an item as one text: the for-in order with values, the
            // JSON, and two answers for each of six names. "zz" is set on no item and "extra" only
            // on some, so keys that are absent are asked for as well.
            auto view = [&](Atom item) {
                std::string out = run.asText(run.bound.call("describe", {item})) + " | "
                                  + run.asText(run.bound.call("json", {item})) + " |";
                for (const char* name : {"k", "v", "7", "w", "extra", "zz"})
                    out += std::string(" ") + name + ":" + run.asText(run.call(item, "hasOwnProperty", {run.text(name)}))
                           + "/" + run.asText(run.call(item, "propertyIsEnumerable", {run.text(name)}));
                return out;
            };
            auto at = [&](Atom items, int i) { return run.bound.toplevel()->getPublicProperty(items, run.asName(i)); };
            // Change i goes to the items i, i + changes, ...; every item read before and after.
            std::vector<std::string> views(length);
            for (int i = 0; i < length; ++i) {
                SCOPED_TRACE(changes[i % changes.size()].what);
                // The items are changed one after another. As each is compared before its own
                // change, a change to an earlier item that leaked into the shared names would show
                // up here.
                Atom item = at(shared, i);
                Atom ownItem = at(own, i);
                ASSERT_EQ(view(item), view(ownItem)) << "row " << i;
                // The native view: only the Object items share keys, until a change of their keys.
                EXPECT_TRUE(atomPointer<OxmObject>(item)->dynamicPropertyTable()->sharesKeys()) << "row " << i;
                EXPECT_FALSE(atomPointer<OxmObject>(ownItem)->dynamicPropertyTable()->sharesKeys()) << "row " << i;
                changes[i % changes.size()].apply(item);
                changes[i % changes.size()].apply(ownItem);
                // The view of the item with its own table is the reference, kept for the
                // comparison after the connection is gone.
                views[i] = view(ownItem);
                EXPECT_EQ(view(item), views[i]) << "row " << i;
            }
            // Integer keys first, then the others; the later of two columns of one name.
            EXPECT_EQ(views[0].substr(0, 4), "7=0;");
            // Row 0 has k = 0 and v = 'text 0', so w is "text 0!", while v itself is 100 from the
            // later column k + 100. Each pair starts with a semicolon because the entry for 7
            // stands in front.
            for (const char* pair : {";k=0;", ";v=100;", ";w=text 0!;"})
                EXPECT_NE(views[0].find(pair), std::string::npos) << pair;
            // The connection is closed and the collector run before all items are read again.
            // Whatever the items share has to be kept alive by the items themselves and must not
            // hang on the statement.
            run.call(c, "close");
            for (int round = 0; round < 3; ++round)
                run.bound.core()->gc()->collect();
            for (int i = 0; i < length; ++i) {
                EXPECT_EQ(view(at(shared, i)), views[i]) << "row " << i;
                EXPECT_EQ(view(at(own, i)), views[i]) << "row " << i;
            }
        },
        kRowViewProgram);
}

// Object's items share keys even when they are the first Objects the
// player makes (Object's first-instance procedure still in place).
TEST_P(SqlStatementScript, TheFirstObjectsOfAPlayerShareKeysToo)
{
    // The items come straight from the first select; the test makes no Object of its own before
    // it. A construct call added ahead of the select would take away the situation being checked.
    StatementRun run(GetParam());
    run.inPlayer([&] {
        Atom c = run.open("first.db");
        run.run(c, "create table t(k integer, v text)");
        run.run(c, "insert into t values(1, 'one'), (2, 'two')");
        Atom result = run.run(c, "select k, v from t order by k");
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(atomPointer<OxmObject>(run.item(result, i))->dynamicPropertyTable()->sharesKeys()) << i;
            EXPECT_EQ(run.field(result, i, "k"), std::to_string(i + 1));
        }
        EXPECT_EQ(run.field(result, 1, "v"), "two");
        run.call(c, "close");
    });
}

// Object's items are made without a call to Object's initializer, which
// does nothing: each still reads from script as a new Object would. A
// class with an initializer of its own, made sharing keys, still runs it.
TEST_P(SqlStatementScript, ItemsSharingKeysAreMadeAsTheirClassMakesInstances)
{
    StatementRun run(GetParam());
    run.inPlayer(
        [&] {
            Atom global = run.bound.global()->atom();
            // The constructor of Row counts on these slots being numbers. With the three triggers
            // at 0 it only counts.
            for (const char* counter : {"made", "throwAt", "stopAt", "closeAt"})
                run.set(global, counter, makeIntegerAtom(0));
            Atom c = run.open("made.db");
            run.run(c, "create table t(a integer)");
            run.run(c, "insert into t values(1), (2)");
            Atom result = run.run(c, "select a from t order by a");
            const Atom object = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object)->atom();
            const Atom prototype = run.property(object, "prototype");
            // Set on the prototype after the items were made, so they can show it only by looking
            // it up there. hasOwnProperty then says that it is not a property of the item itself.
            run.set(prototype, "inherited", run.text("from the prototype"));
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                const Atom item = run.item(result, i);
                ASSERT_TRUE(atomPointer<OxmObject>(item)->dynamicPropertyTable()->sharesKeys());
                // "constructor" is found through the prototype, so this and isPrototypeOf show
                // that the item was linked to Object's prototype although no constructor call was
                // made for it.
                EXPECT_EQ(run.property(item, "constructor"), object);
                EXPECT_EQ(run.call(prototype, "isPrototypeOf", {item}), kTrueAtom);
                EXPECT_EQ(run.asText(run.call(item, "toString")), "[object Object]");
                EXPECT_EQ(run.field(result, i, "inherited"), "from the prototype");
                EXPECT_EQ(run.call(item, "hasOwnProperty", {run.text("inherited")}), kFalseAtom);
                EXPECT_EQ(run.field(result, i, "a"), std::to_string(i + 1));
            }
            // Still 0, which means that the select's items were plain Objects and Row's
            // initializer has not run yet. The count of 1 below is then due to the one instance
            // made by hand.
            EXPECT_EQ(run.asText(run.bound.globalProperty("made")), "0");
            auto* row = atomPointer<ClassClosure>(run.bound.globalProperty("Row"));
            ASSERT_TRUE(row->makesKeySharingInstances());
            // Keys must be in normalised form before they go into the table, the form in which a
            // lookup of "a" searches for them.
            Atom key = OxmObject::normalizeKey(run.text("a"));
            uint32_t index = 0, distinct = 0;
            // The key block is made by hand for one column, with the table offset of Row's own
            // traits, since the block serves instances of that class. The distinct count it fills
            // in is passed on to the constructor call.
            AtomHashtableBlock* keys = AtomHashtable::makeSharedKeys(
                run.bound.core()->gc(), 2 * OxmObject::dynamicTableRoomFor(1), &key, 1,
                row->ivtable()->traits()->dynamicTableOffset(), &index, &distinct);
            // Unlike Object's items, this instance must run its class's initializer: "made" goes
            // from 0 to 1, and the object has Row's vtable like one made with "new".
            OxmObject* made = row->constructSharingKeys(keys, distinct);
            EXPECT_EQ(run.asText(run.bound.globalProperty("made")), "1");
            EXPECT_EQ(run.bound.toplevel()->vtableOf(made->atom()), row->ivtable());
            run.call(c, "close");
        },
        kCountedRowProgram);
}

} // namespace
} // namespace coreplayer::test
