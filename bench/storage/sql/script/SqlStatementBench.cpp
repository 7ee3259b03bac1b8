// Statements through the script API: 100 000 inserts of one prepared
// statement in one transaction, then a select of the 100 000 rows into
// items, on a synchronous and on an asynchronous connection (each insert
// waits for its result before the next, as script code must). The anchors
// do the same loops through the engine's C interface on the calling thread,
// and through the sqlite3 command line, whose .timer figures are summed.
// Each prints milliseconds for the whole loop.

#include "tests/storage/sql/script/SqlScriptRun.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace coreplayer;
using namespace coreplayer::test;
using namespace qorex;
constexpr int kRows = 100000;

// connection(), statement(c, text), listen(s): "result" events pushed to log.
const std::string kProgram = R"(
.method connection
.method statement
    .param *
    .param *
.method listen
    .param *
.method onResult
    .param *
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
    returnvoid
.body onResult max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "result"
    callpropvoid "push", 1
    returnvoid
)" + std::string(kSqlFileBody) + std::string(kLogInitBody) + R"(.script init
    .trait method "connection" connection
    .trait method "statement" statement
    .trait method "listen" listen
    .trait method "onResult" onResult
    .trait method "file" file
    .trait slot "log"
)";

double msSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void throughStatements(benchmark::State& state, bool asynchronous)
{
    double insertMs = 0, selectMs = 0;
    for (auto _ : state) {
        SqlRun run;
        std::filesystem::remove(run.documents("bench.db"));
        run.bound.enter([&] {
            if (!run.bound.load(kProgram, true)) {
                state.SkipWithError("the program did not load");
                return;
            }
            Atom c = run.bound.call("connection");
            run.call(c, asynchronous ? "openAsync" : "open", {run.file(run.documents("bench.db"))});
            while (asynchronous && run.property(c, "connected") != kTrueAtom) {
                if (!run.bound.player()->serviceAsyncMessages(1000))
                    std::this_thread::yield();
            }
            Atom log = run.bound.globalProperty("log");
            // Each result lands in the log; the worker's messages are
            // serviced until it has.
            auto execute = [&](Atom s) {
                run.call(s, "execute");
                while (asynchronous && integerAtomValue(run.property(log, "length")) == 0) {
                    if (!run.bound.player()->serviceAsyncMessages(1000))
                        std::this_thread::yield();
                }
                run.call(log, "pop");
            };
            Atom create = run.bound.call("statement", {c, run.text("create table t(k integer, v text)")});
            run.bound.call("listen", {create});
            execute(create);
            Atom insert = run.bound.call("statement", {c, run.text("insert into t values(:k, :v)")});
            run.bound.call("listen", {insert});
            Atom parameters = run.property(insert, "parameters");
            auto begin = std::chrono::steady_clock::now();
            run.call(c, "begin");
            for (int i = 0; i < kRows; ++i) {
                run.set(parameters, ":k", makeIntegerAtom(i));
                run.set(parameters, ":v", run.text("a row of text"));
                execute(insert);
            }
            run.call(c, "commit");
            insertMs += msSince(begin);

            Atom select = run.bound.call("statement", {c, run.text("select k, v from t")});
            run.bound.call("listen", {select});
            begin = std::chrono::steady_clock::now();
            execute(select);
            Atom result = run.call(select, "getResult");
            selectMs += msSince(begin);
            if (run.asText(run.property(run.property(result, "data"), "length")) != std::to_string(kRows))
                state.SkipWithError("rows went missing");
            run.call(c, "close");
        });
    }
    state.counters["insert_ms"] = insertMs / double(state.iterations());
    state.counters["select_ms"] = selectMs / double(state.iterations());
}
BENCHMARK_CAPTURE(throughStatements, synchronous, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(throughStatements, asynchronous, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The anchor: the same loops through the engine's C interface.
void engineDirectly(benchmark::State& state)
{
    double insertMs = 0, selectMs = 0;
    const std::string path = std::filesystem::temp_directory_path() / "sql_statement_bench.db";
    for (auto _ : state) {
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA page_size = 1024; PRAGMA encoding = 'UTF-16'; create table t(k integer, v text);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into t values(:k, :v)", -1, &insert, nullptr);
        auto begin = std::chrono::steady_clock::now();
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text16(insert, 2, u"a row of text", -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("an insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        insertMs += msSince(begin);
        sqlite3_finalize(insert);

        sqlite3_stmt* select = nullptr;
        begin = std::chrono::steady_clock::now();
        sqlite3_prepare_v2(db, "select k, v from t", -1, &select, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            bytes += size_t(sqlite3_column_double(select, 0) >= 0);
            bytes += size_t(sqlite3_column_bytes16(select, 1));
            benchmark::DoNotOptimize(sqlite3_column_text16(select, 1));
        }
        sqlite3_finalize(select);
        selectMs += msSince(begin);
        benchmark::DoNotOptimize(bytes);
        sqlite3_close(db);
    }
    std::filesystem::remove(path);
    state.counters["anchor_insert_ms"] = insertMs / double(state.iterations());
    state.counters["anchor_select_ms"] = selectMs / double(state.iterations());
}
BENCHMARK(engineDirectly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The sum of the "Run Time: real" figures the command line prints.
double cliRealMs(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double total = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double real = 0;
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1)
            total += real * 1000;
    }
    pclose(pipe);
    return total;
}

void commandLine(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string db = folder / "sql_statement_cli.db";
    const std::string script = folder / "sql_statement_cli.sql";
    double insertMs = 0, selectMs = 0;
    for (auto _ : state) {
        std::filesystem::remove(db);
        {
            std::ofstream out(script);
            out << "PRAGMA page_size = 1024; PRAGMA encoding = 'UTF-16'; create table t(k integer, v text);\n"
                   ".timer on\nbegin;\n";
            for (int i = 0; i < kRows; ++i)
                out << "insert into t values(" << i << ", 'a row of text');\n";
            out << "commit;\n";
        }
        insertMs += cliRealMs("sqlite3 " + db + " < " + script + " 2>&1");
        selectMs += cliRealMs("printf '.timer on\\nselect k, v from t;\\n' | sqlite3 " + db + " 2>&1");
    }
    std::filesystem::remove(db);
    std::filesystem::remove(script);
    state.counters["cli_insert_ms"] = insertMs / double(state.iterations());
    state.counters["cli_select_ms"] = selectMs / double(state.iterations());
}
BENCHMARK(commandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
