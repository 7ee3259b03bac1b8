// SQLConnection as movie code sees it: the checks of its methods, the
// events and responder calls of its operations on synchronous and
// asynchronous connections, the thrown SQLError, the error event and the
// console line of an error nobody hears, and the enumeration classes.

#include "gc/config/GCConfig.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "storage/sql/script/SqlConnectionNatives.h"
#include "scriptblocks/player/ids/SQLErrorIds.h"
#include "tests/storage/sql/script/SqlScriptRun.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;
namespace classes = qorex::scriptblocks::player::classes;

// Every test runs with the default collector and with one that collects at
// every allocation, which frees at once what the natives or the harness
// fail to hold.
class SqlConnectionScript : public ::testing::TestWithParam<uint32_t> { };
// The parameter is the collector's mode, which each test passes on to its player, with 0 for the
// default. A test that fails under the name "Greedy" alone points to an object that was not held
// while something else was allocated.
INSTANTIATE_TEST_SUITE_P(CollectorModes, SqlConnectionScript, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

// Evaluates single expressions in a player and compares the text of the value or the class and
// number of the error.
TEST_P(SqlConnectionScript, ChecksConstantsAndTheClosedState)
{
    qorex::tvxprobe::PlayerProbe player;
    player.gcMode = GetParam();
    qorex::tvxprobe::Prober prober {player};
    // Each closed-state expression makes its own connection, so no case depends on another.
    // attach(null) gives 3102 and not 3104: the argument is checked before the closed state. Of
    // the page sizes 1000 passes, being 125 times 8; 1020 is no multiple of 8, and 32776 is one
    // but lies 8 above 32768. 4096 is refused for the mode "read" that comes with it.
    qorex::tvxprobe::test::expectOutcomes(prober, {
        {"zolvo.data.SQLMode.CREATE", Kind::Returned, "create"},
        {"zolvo.data.SQLMode.READ", Kind::Returned, "read"},
        {"zolvo.data.SQLMode.UPDATE", Kind::Returned, "update"},
        {"zolvo.data.SQLColumnNameStyle.DEFAULT", Kind::Returned, "default"},
        {"zolvo.data.SQLColumnNameStyle.LONG", Kind::Returned, "long"},
        {"zolvo.data.SQLColumnNameStyle.SHORT", Kind::Returned, "short"},
        {"zolvo.data.SQLTransactionLockType.DEFERRED", Kind::Returned, "deferred"},
        {"zolvo.data.SQLTransactionLockType.EXCLUSIVE", Kind::Returned, "exclusive"},
        {"zolvo.data.SQLTransactionLockType.IMMEDIATE", Kind::Returned, "immediate"},
        {"zolvo.data.SQLConnection.SAVEPOINT_PREFIX", Kind::Returned, "$qri_sp$"},
        {"zolvo.data.SQLConnection.isSupported", Kind::Returned, "true"},
        // A closed connection.
        {"new zolvo.data.SQLConnection().connected", Kind::Returned, "false"},
        {"new zolvo.data.SQLConnection().inTransaction", Kind::Returned, "false"},
        {"new zolvo.data.SQLConnection().columnNameStyle", Kind::Returned, "default"},
        {"new zolvo.data.SQLConnection().lastInsertRowID", Kind::Returned, "0"},
        {"new zolvo.data.SQLConnection().pageSize", Kind::Returned, "0"},
        {"new zolvo.data.SQLConnection().totalChanges", Kind::Returned, "0"},
        {"new zolvo.data.SQLConnection().begin()", Kind::Raised, "IllegalOperationError #3104"},
        {"new zolvo.data.SQLConnection().commit()", Kind::Raised, "IllegalOperationError #3104"},
        {"new zolvo.data.SQLConnection().cancel()", Kind::Raised, "IllegalOperationError #3104"},
        {"new zolvo.data.SQLConnection().attach(null)", Kind::Raised, "ArgumentError #3102"},
        {"new zolvo.data.SQLConnection().detach(\"\")", Kind::Raised, "ArgumentError #3102"},
        {"new zolvo.data.SQLConnection().close()", Kind::Returned, "undefined"},
        // The open checks: the mode (exact), the page size, a read-only size.
        {"new zolvo.data.SQLConnection().open(null, \"Create\")", Kind::Raised, "ArgumentError #3114"},
        {"new zolvo.data.SQLConnection().open(null, null)", Kind::Raised, "ArgumentError #3114"},
        {"new zolvo.data.SQLConnection().open(null, \"create\", false, 1020)", Kind::Raised, "ArgumentError #3139"},
        {"new zolvo.data.SQLConnection().open(null, \"create\", false, 32776)", Kind::Raised, "ArgumentError #3139"},
        {"new zolvo.data.SQLConnection().open(null, \"read\", false, 4096)", Kind::Raised, "ArgumentError #3139"},
        {"new zolvo.data.SQLConnection().open(null, \"create\", false, 1000)", Kind::Returned, "undefined"},
        {"new zolvo.data.SQLConnection().open(new zolvo.utils.ByteArray())", Kind::Raised, "ArgumentError #3113"},
        {"new zolvo.data.SQLConnection().open(null, \"create\", false, 1024, new zolvo.utils.ByteArray())", Kind::Raised,
         "ArgumentError #3140"},
    });
}

// Content from the web is refused at the constructor, while the constants of the enumeration
// classes stay readable.
TEST_P(SqlConnectionScript, OnlyApplicationContentMakesConnections)
{
    qorex::tvxprobe::PlayerProbe web;
    // The address is what makes this movie web content; the test above leaves it unset and may
    // construct connections.
    web.movieURL = "http://example.com/game.qvx";
    web.gcMode = GetParam();
    qorex::tvxprobe::Prober prober {web};
    EXPECT_EQ(prober.evaluate("new zolvo.data.SQLConnection()").text, "SecurityError #3205");
    EXPECT_EQ(prober.evaluate("zolvo.data.SQLMode.CREATE").text, "create");
}

// make() a connection whose success events go to 'log' as their types;
// listenErrors(c) adds an "error" listener logging "error <id> <operation>
// <details>"; responder() a Responder logging "result <type>" and "status
// <id> <details>"; bytes(n) a ByteArray of n zero bytes; file(path) a File;
// listenUncaught(events) an "uncaughtError" listener that logs the
// SQLErrorEvent it carries as onError does, and preventUncaught(events) one
// that prevents the default.
const std::string kProgram = R"(
.method make
.method listenErrors
    .param *
.method onEvent
    .param *
.method onError
    .param *
.method onResult
    .param *
.method onStatus
    .param *
.method responder
.method listenUncaught
    .param *
.method preventUncaught
    .param *
.method onUncaught
    .param *
.method onPrevent
    .param *
.method bytes
    .param "uint"
.method file
    .param *
.method init
.body make max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.data"), "SQLConnection")
    constructprop qname(package("zolvo.data"), "SQLConnection"), 0
    setlocal1
)" + [] {
    // Collects the assembler text that adds one listener for each event type. A group pushes the
    // connection, the type and the onEvent closure, and the call takes all three off again, so any
    // number of groups can follow one another within max_stack=4.
    std::string adds;
    // "error" is left out on purpose: listenErrors adds it apart, so that a test can leave errors
    // unheard.
    for (const char* type : {"open", "close", "begin", "commit", "rollback", "setSavepoint", "releaseSavepoint",
                             "rollbackToSavepoint", "attach", "detach", "analyze", "deanalyze", "compact", "cancel",
                             "reencrypt"})
        adds += std::string("    getlocal1\n    pushstring \"") + type +
                "\"\n    getlocal0\n    getproperty \"onEvent\"\n    callpropvoid \"addEventListener\", 2\n";
    // The function is called where it stands, and its text becomes the middle of the body of make,
    // before the connection is returned.
    return adds;
}() + R"(    getlocal1
    returnvalue
.body listenErrors max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "error"
    getlocal0
    getproperty "onError"
    callpropvoid "addEventListener", 2
    returnvoid
.body onEvent max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    getproperty "type"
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
    getproperty "operation"
    add
    pushstring " "
    add
    getlocal1
    getproperty "error"
    getproperty "details"
    add
    callpropvoid "push", 1
    returnvoid
.body onResult max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "result "
    getlocal1
    getproperty "type"
    add
    callpropvoid "push", 1
    returnvoid
.body onStatus max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "status "
    getlocal1
    getproperty "errorID"
    add
    pushstring " "
    add
    getlocal1
    getproperty "details"
    add
    callpropvoid "push", 1
    returnvoid
.body responder max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Responder")
    getlocal0
    getproperty "onResult"
    getlocal0
    getproperty "onStatus"
    constructprop qname(package("zolvo.net"), "Responder"), 2
    returnvalue
.body listenUncaught max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "uncaughtError"
    getlocal0
    getproperty "onUncaught"
    callpropvoid "addEventListener", 2
    returnvoid
.body preventUncaught max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushstring "uncaughtError"
    getlocal0
    getproperty "onPrevent"
    callpropvoid "addEventListener", 2
    returnvoid
.body onUncaught max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal1
    getproperty "error"
    callpropvoid "onError", 1
    returnvoid
.body onPrevent max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    callpropvoid "preventDefault", 0
    returnvoid
.body bytes max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    setlocal2
    getlocal2
    getlocal1
    setproperty "length"
    getlocal2
    returnvalue
)" + std::string(kSqlFileBody) + std::string(kLogInitBody) + R"(.script init
    .trait method "make" make
    .trait method "listenErrors" listenErrors
    .trait method "onEvent" onEvent
    .trait method "onError" onError
    .trait method "onResult" onResult
    .trait method "onStatus" onStatus
    .trait method "responder" responder
    .trait method "listenUncaught" listenUncaught
    .trait method "preventUncaught" preventUncaught
    .trait method "onUncaught" onUncaught
    .trait method "onPrevent" onPrevent
    .trait method "bytes" bytes
    .trait method "file" file
    .trait slot "log"
)";

// Covers a connection opened with open(): events are logged before the call returns, and failures
// are thrown unless a responder takes them.
TEST_P(SqlConnectionScript, ASynchronousConnectionAnswersInsideEachCall)
{
    // The arguments are whether a debugger is present, the content version, and the collector's
    // mode.
    SqlRun run(false, 32, GetParam());
    // The script calls are made inside enter. An ASSERT in this lambda ends the lambda, and what
    // follows enter would still run.
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom c = run.bound.call("make");
        // Listening for errors makes the silence meaningful: an error event sent beside a thrown
        // error would appear in the log.
        run.bound.call("listenErrors", {c});
        // No file is given, so the database lives in memory.
        run.call(c, "open");
        // log() joins the entries with '|' and empties the log, so each check sees what happened
        // since the one before.
        EXPECT_EQ(run.log(), "open");
        EXPECT_EQ(run.asText(run.property(c, "connected")), "true");
        EXPECT_EQ(run.asText(run.property(c, "pageSize")), "1024");
        EXPECT_EQ(run.asText(run.property(c, "cacheSize")), "2000");
        // Opening again while open is refused, and the connection stays usable.
        EXPECT_EQ(run.raised(c, "open").id, 3101);

        // BEGIN with and without a lock type; the comparison is exact.
        run.call(c, "begin");
        EXPECT_EQ(run.asText(run.property(c, "inTransaction")), "true");
        run.call(c, "commit");
        // The refused call begins nothing, so the log below holds two begins, one for each call
        // that passed.
        EXPECT_EQ(run.raised(c, "begin", {run.text("EXCLUSIVE")}).id, 3112);
        run.call(c, "begin", {run.text("exclusive")});
        // No database can be attached while a transaction is open. The check comes before any
        // event, so the log has no entry for it.
        EXPECT_EQ(run.raised(c, "attach", {run.text("other")}).id, 3103);
        run.call(c, "rollback");
        EXPECT_EQ(run.log(), "begin|commit|begin|rollback");
        // The script side knows that no transaction is open and raises its own number, 3105,
        // instead of sending a COMMIT that the engine would refuse with 3115.
        EXPECT_EQ(run.raised(c, "commit").id, 3105);

        // Unnamed savepoints nest by number and unwind innermost first; with
        // none left the name is empty and the engine refuses it.
        run.call(c, "setSavepoint");
        run.call(c, "setSavepoint");
        // With savepoints 0 and 1 set, this releases 1, the innermost. The rollback that follows
        // goes back to 0 but does not remove it in the engine, which is why it can still be
        // released by its name afterwards.
        run.call(c, "releaseSavepoint");
        run.call(c, "rollbackToSavepoint");
        run.call(c, "releaseSavepoint", {run.text("$qri_sp$0")});
        EXPECT_EQ(run.log(), "setSavepoint|setSavepoint|releaseSavepoint|rollbackToSavepoint|releaseSavepoint");

        // A failure is thrown as SQLError, and no error event is sent.
        Thrown failed = run.raised(c, "releaseSavepoint");
        // Ends here when nothing was thrown, as the lines below read the exception.
        ASSERT_TRUE(failed.raised);
        EXPECT_EQ(failed.id, 3115);
        EXPECT_TRUE(run.bound.isPlayerClass(failed.exception->atom(), classes::SQLError::id));
        EXPECT_EQ(run.asText(run.property(failed.exception->atom(), "operation")), "releaseSavepoint");
        // The engine's text ends after the colon, because the name it was given is empty.
        EXPECT_EQ(run.asText(run.property(failed.exception->atom(), "details")), "no such savepoint: ");
        EXPECT_EQ(run.asText(run.property(failed.exception->atom(), "detailID")), "-1");
        // Without a debugger the message is the bare number; the descriptive text appears in
        // debugging runs.
        EXPECT_EQ(run.asText(run.property(failed.exception->atom(), "message")), "Error #3115");
        Thrown detach = run.raised(c, "detach", {run.text("nope")});
        EXPECT_EQ(detach.id, 3115);
        EXPECT_EQ(run.asText(run.property(detach.exception->atom(), "details")), "no such database: nope");
        // Neither failure reached the error listener, and neither left a success event.
        EXPECT_EQ(run.log(), "");

        // With a responder the error goes to it and nothing is thrown; so
        // does the success event.
        Atom responder = run.bound.call("responder");
        // The same detach that threw above now returns normally, and its error arrives as the
        // first "status" entry.
        EXPECT_FALSE(run.raised(c, "detach", {run.text("nope"), responder}).raised);
        // The quote in the name must reach the engine as part of the name; ending the quoted text
        // there would make the statement invalid.
        run.call(c, "attach", {run.text("it's"), kNullObjectAtom, responder});
        run.call(c, "detach", {run.text("it's"), responder});
        // This name would end the quoted text and turn the rest into a comment if it were pasted
        // in as it stands. Without a responder the success goes to the listener again, as plain
        // "attach", while the two calls before log "result" entries and no event of their own.
        run.call(c, "attach", {run.text("x' as y; --"), kNullObjectAtom});
        EXPECT_EQ(run.log(), "status 3115 no such database: nope|result attach|result detach|attach");

        // Keys: 16 bytes, and only with a file; an in-memory database is
        // not encrypted, which the re-encryption refuses.
        Atom key = run.bound.call("bytes", {makeIntegerAtom(16)});
        // The key has the right length, but a null file means a database in memory, and such a
        // database takes no key.
        EXPECT_EQ(run.raised(c, "attach", {run.text("k"), kNullObjectAtom, kNullObjectAtom, key}).id, 3141);
        EXPECT_EQ(run.raised(c, "reencrypt", {kNullObjectAtom}).id, 2007);
        // One byte short of the 16 a key must have, which is found before the engine is asked.
        EXPECT_EQ(run.raised(c, "reencrypt", {run.bound.call("bytes", {makeIntegerAtom(15)})}).id, 3140);
        // A key of the right length passes the script's checks, so this refusal comes from the
        // operation itself. It is thrown as an SQLError with the operation's name but without
        // details.
        Thrown plain = run.raised(c, "reencrypt", {key});
        EXPECT_EQ(plain.id, 3143);
        EXPECT_EQ(run.asText(run.property(plain.exception->atom(), "operation")), "reencrypt");
        EXPECT_EQ(run.asText(run.property(plain.exception->atom(), "details")), "");
        EXPECT_EQ(run.asText(run.property(plain.exception->atom(), "detailID")), "-1");

        // The column-name style.
        run.set(c, "columnNameStyle", run.text("long"));
        EXPECT_EQ(run.asText(run.property(c, "columnNameStyle")), "long");
        // A style that does not match exactly is not refused: the value falls back to "default".
        // Only null raises an error.
        run.set(c, "columnNameStyle", run.text("Short"));
        EXPECT_EQ(run.asText(run.property(c, "columnNameStyle")), "default");
        // An assignment is no method call, so the error is caught around a function that makes it.
        EXPECT_EQ(run.bound.raisedBy([&] { run.set(c, "columnNameStyle", kNullObjectAtom); }).id, 2007);

        run.call(c, "compact");
        run.call(c, "analyze");
        run.call(c, "close");
        EXPECT_EQ(run.log(), "compact|analyze|close");
        EXPECT_EQ(run.asText(run.property(c, "connected")), "false");
        EXPECT_EQ(run.asText(run.property(c, "columnNameStyle")), "default");
        // Errors that were thrown or went to a responder leave no line on the console.
        EXPECT_TRUE(run.console.empty());
    });
}

// Covers a connection opened with openAsync(): the calls return at once, and events and errors
// arrive in the order of the calls once the player is serviced.
TEST_P(SqlConnectionScript, AnAsynchronousConnectionAnswersLaterInOrder)
{
    SqlRun run(false, 32, GetParam());
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom c = run.bound.call("make");
        run.bound.call("listenErrors", {c});
        run.call(c, "openAsync");
        // The open has been submitted but its completion has not been serviced, so the log must
        // still be empty.
        EXPECT_EQ(run.log(), "") << "nothing before the worker has run it";
        EXPECT_EQ(run.awaitLog(), "open");
        EXPECT_EQ(run.asText(run.property(c, "connected")), "true");

        run.call(c, "begin");
        // Whether the worker has begun the transaction yet or not, the
        // script side lets a savepoint release and the commit pass (a detach
        // would be refused once it has).
        run.call(c, "releaseSavepoint", {run.text("nope")});
        run.call(c, "commit");
        EXPECT_EQ(run.log(), "");
        // The failed release does not hold up the commit behind it. Its error comes as an event in
        // its own turn, since the call that caused it returned long ago.
        EXPECT_EQ(run.awaitLog(3), "begin|error 3115 releaseSavepoint no such savepoint: nope|commit");

        // One cancel answer for two requests; a later one answers again.
        run.call(c, "cancel");
        // Made while the first cancel is still waiting for its answer, so it joins that one.
        run.call(c, "cancel");
        EXPECT_EQ(run.awaitLog(), "cancel");
        run.call(c, "compact");
        // Also shows that the second cancel gave no late answer, which would stand in the log
        // before "compact".
        EXPECT_EQ(run.awaitLog(), "compact");
        run.call(c, "cancel");
        EXPECT_EQ(run.awaitLog(), "cancel");

        run.call(c, "close");
        // The close is queued like the other operations, so the property changes only when its
        // event has come.
        EXPECT_EQ(run.asText(run.property(c, "connected")), "true") << "until the close has run";
        EXPECT_EQ(run.awaitLog(), "close");
        EXPECT_EQ(run.asText(run.property(c, "connected")), "false");
        // The error listener heard the failed release, so nothing went to the console.
        EXPECT_TRUE(run.console.empty());
    });
}

// The connection has no "error" listener here. Both forms of the console line are compared in
// full, without a debugger and with one.
TEST_P(SqlConnectionScript, AnAsynchronousErrorNobodyHearsWritesItsLine)
{
    for (bool debugging : {false, true}) {
        SqlRun run(debugging, 32, GetParam());
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom c = run.bound.call("make");
            run.call(c, "openAsync");
            EXPECT_EQ(run.awaitLog(), "open");
            run.call(c, "detach", {run.text("nope")});
            // Serves as a marker: operations complete in order, so once "compact" is in the log
            // the failed detach has been dealt with and its line is written.
            run.call(c, "compact");
            EXPECT_EQ(run.awaitLog(), "compact");
            // With the debugger the connection's creation trace follows the line.
            ASSERT_FALSE(run.console.empty());
            // The exact count holds without the debugger alone, because the creation trace adds
            // lines with it.
            if (!debugging) {
                EXPECT_EQ(run.console.size(), 1u);
            }
            // The debugger's form names the event class and adds the error's descriptive text. The
            // short form has the numbers, the operation and the details.
            EXPECT_EQ(run.console[0],
                      debugging ? "Error #2044: Unhandled SQLErrorEvent:. errorID=3115, operation=detach , "
                                  "message=Error #3115: SQL Error. , details=no such database: nope"
                                : "Error #2044 errorID=3115, operation=detach , message=Error #3115 , "
                                  "details=no such database: nope");
        });
    }
}


// An error nobody listens for goes to the movie's "uncaughtError" listeners
// as the SQLErrorEvent; the console line follows unless one of them
// prevents the default.
TEST_P(SqlConnectionScript, AnAsynchronousErrorNobodyHearsReachesTheUncaughtErrorListeners)
{
    // Both rounds have a listener that logs the error; the second adds one that prevents the
    // default.
    for (bool prevent : {false, true}) {
        SqlRun run(false, 32, GetParam());
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            // The listeners go on the movie's own event object, so they must be in place before
            // the failing operation is handled.
            Atom events = uncaughtErrorEventsOf(run.bound.movie())->atom();
            run.bound.call("listenUncaught", {events});
            if (prevent)
                run.bound.call("preventUncaught", {events});
            Atom c = run.bound.call("make");
            run.call(c, "openAsync");
            EXPECT_EQ(run.awaitLog(), "open");
            // The call itself throws nothing; the failure comes up later, while the player is
            // serviced.
            run.call(c, "detach", {run.text("nope")});
            // The connection has no "error" listener: the entry comes through
            // the uncaught path.
            EXPECT_EQ(run.awaitLog(), "error 3115 detach no such database: nope") << prevent;
            if (prevent) {
                // The message reads console[0] only when the check fails, and then there is an
                // entry to read.
                EXPECT_TRUE(run.console.empty()) << run.console[0];
            } else {
                ASSERT_EQ(run.console.size(), 1u);
                // An rfind from position 0 tests the beginning of the line; the test above
                // compares the whole text. The line appears although a listener took the error:
                // listening alone does not suppress it.
                EXPECT_EQ(run.console[0].rfind("Error #2044 errorID=3115, operation=detach ", 0), 0u) << run.console[0];
            }
        });
    }
}


// Works on real files: names with quotes, a missing folder, and a database that gets a key and
// then changes it. The sqlite3 tool makes the first file and reads the results.
TEST_P(SqlConnectionScript, FilesOpenAttachAndTakeTheirKeys)
{
    SqlRun run(false, 32, GetParam());
    // The tool makes this file before the player sees it, and empty output means it reported no
    // error.
    ASSERT_EQ(cli(run.documents("main.db"), "PRAGMA encoding = 'UTF-16'; create table t(a); insert into t values(1);"), "");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom c = run.bound.call("make");
        // Not a File: refused before anything runs.
        EXPECT_EQ(run.raised(c, "open", {run.text("main.db")}).id, 3113);
        run.call(c, "open", {run.file(run.documents("main.db"))});
        // A quote stands both in the database's name and in its file's name, so each has to be
        // passed on whole.
        run.call(c, "attach", {run.text("it's"), run.file(run.documents("it's here.db"))});
        // The text inside the name would drop table t if it were run. The row read from main.db at
        // the end shows that it was not.
        run.call(c, "attach", {run.text("x' as y; drop table t; --"), run.file(run.documents("h.db"))});
        run.call(c, "detach", {run.text("x' as y; drop table t; --")});
        // A folder that is not there.
        Thrown missing = run.raised(c, "attach", {run.text("m"), run.file(run.documents("none/x.db"))});
        // 3125 tells that a file could not be opened. The details name 'x.db' alone and leave out
        // the folder.
        EXPECT_EQ(missing.id, 3125);
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "details")), "unable to open database: 'x.db'");
        EXPECT_EQ(run.asText(run.property(missing.exception->atom(), "detailID")), "2201");
        run.call(c, "close");
        EXPECT_EQ(run.log(), "open|attach|attach|detach|close");

        // A key for a plain file; a keyed file without it and with it; a new key.
        Atom key = run.bound.call("bytes", {makeIntegerAtom(16)});
        // The key has a valid length but the file is not encrypted. The open fails with 3125 and
        // detail 1011, and the file keeps its content.
        Thrown plain = run.raised(c, "open", {run.file(run.documents("main.db")), run.text("create"), kFalseAtom,
                                              makeIntegerAtom(1024), key});
        EXPECT_EQ(plain.id, 3125);
        EXPECT_EQ(run.asText(run.property(plain.exception->atom(), "detailID")), "1011");
        // The file does not exist yet, so it is created with the key from the start.
        run.call(c, "open", {run.file(run.documents("k.db")), run.text("create"), kFalseAtom, makeIntegerAtom(1024), key});
        run.call(c, "close");
        // Opening a keyed file without its key gives 3138, the same number a wrong key gives
        // below.
        EXPECT_EQ(run.raised(c, "open", {run.file(run.documents("k.db"))}).id, 3138);
        run.call(c, "open", {run.file(run.documents("k.db")), run.text("update"), kFalseAtom, makeIntegerAtom(1024), key});
        // Starts as sixteen zero bytes, equal to the first key. The two writes change the first
        // two bytes to 7, and the length is then set to the 16 that a key must have.
        Atom next = run.bound.call("bytes", {makeIntegerAtom(16)});
        run.call(next, "writeByte", {makeIntegerAtom(7)});
        run.call(next, "writeByte", {makeIntegerAtom(7)});
        run.set(next, "length", makeIntegerAtom(16));
        // From here the old key no longer opens the file, which the next open checks before the
        // new key is tried.
        run.call(c, "reencrypt", {next});
        run.call(c, "close");
        EXPECT_EQ(run.raised(c, "open", {run.file(run.documents("k.db")), run.text("update"), kFalseAtom,
                                         makeIntegerAtom(1024), key}).id, 3138);
        // Page size 1024 is accepted together with "read", where the first test has 4096 refused.
        run.call(c, "open", {run.file(run.documents("k.db")), run.text("read"), kFalseAtom, makeIntegerAtom(1024), next});
        run.call(c, "close");
        // The two refused opens threw and left no entry, so four opens were tried after the first
        // keyed one but two are logged after it.
        EXPECT_EQ(run.log(), "open|close|open|reencrypt|close|open|close");
    });
    // The file existed before it was opened, so its user_version is still 0. The files made by
    // attach below carry 2100000 instead.
    EXPECT_EQ(cli(run.documents("main.db"), "PRAGMA user_version; select * from t;"), "0\n1\n");
    EXPECT_EQ(cli(run.documents("it's here.db"), "PRAGMA user_version; PRAGMA page_size;"), "2100000\n1024\n");
    EXPECT_EQ(cli(run.documents("h.db"), "PRAGMA user_version;"), "2100000\n");
    // Read without the key, the file does not even look like a database to the tool.
    EXPECT_NE(cli(run.documents("k.db"), "select * from sqlite_master;").find("not a database"), std::string::npos);
}

// The statistics ANALYZE writes inside an open transaction survive the
// close of old content and are rolled back for newer content.
TEST_P(SqlConnectionScript, CloseCommitsForVersionNineAndRollsBackForTen)
{
    // The number is the content version given to the run; everything else is the same in both
    // rounds.
    for (int32_t version : {9, 10}) {
        SqlRun run(false, version, GetParam());
        const std::string path = run.documents("v.db");
        // The index and the row give ANALYZE something to count, and they are committed before the
        // player opens the file.
        ASSERT_EQ(cli(path, "PRAGMA encoding = 'UTF-16'; create table t(a); create index i on t(a); insert into t values(1);"), "");
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom c = run.bound.call("make");
            run.call(c, "openAsync", {run.file(path)});
            EXPECT_EQ(run.awaitLog(), "open");
            run.call(c, "begin");
            run.call(c, "analyze");
            // Waits for both answers, so the transaction is open and the statistics are written
            // before the close is asked for.
            EXPECT_EQ(run.awaitLog(2), "begin|analyze");
            EXPECT_EQ(run.asText(run.property(c, "inTransaction")), "true");
            // No commit is called, so what becomes of the transaction is up to the close.
            run.call(c, "close");
            EXPECT_EQ(run.awaitLog(), "close");
        });
        // ANALYZE creates sqlite_stat1 inside the transaction, so whether the table exists tells a
        // commit from a rollback. The count is 1 for version 9 and 0 for version 10.
        EXPECT_EQ(cli(path, "select count(*) from sqlite_master where name = 'sqlite_stat1';"), version == 9 ? "1\n" : "0\n")
            << version;
    }
}

} // namespace
} // namespace coreplayer::test
