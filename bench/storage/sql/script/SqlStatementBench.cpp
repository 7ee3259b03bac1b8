// Statements through the script API: 100 000 inserts of one prepared
// statement in one transaction, then a select of the 100 000 rows into
// items, on a synchronous and on an asynchronous connection (each insert
// waits for its result before the next, as script code must). The anchors
// do the same loops through the engine's C interface on the calling thread,
// and through the sqlite3 command line, whose .timer figures are summed.
// Each prints milliseconds for the whole loop, the script API and the
// command line their processor time too (*_cpu_ms); againstTheShell
// alternates script and command-line runs and prints the ratio of their
// processor times, the figure to watch on a shared machine.

#include "bench/vm/core/PairedRatio.h"
#include "tests/storage/sql/script/SqlScriptRun.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

using namespace coreplayer;
using namespace coreplayer::test;
using namespace qorex;
using namespace qorex::bench;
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

// One run's figures: wall milliseconds and processor nanoseconds (every
// thread of this process, or the children waited for) of the inserts and of
// the select.
struct Figures {
    double insertMs = 0, selectMs = 0;
    double insertCpuNs = 0, selectCpuNs = 0;
    bool failed = false;
};

// The 100 000 inserts and the select through the script API; failed when
// the program did not load or rows went missing.
Figures throughScript(bool asynchronous)
{
    Figures figures;
    SqlRun run;
    std::filesystem::remove(run.documents("bench.db"));
    run.bound.enter([&] {
        if (!run.bound.load(kProgram, true)) {
            figures.failed = true;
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
        double cpu = processCpuNanos();
        run.call(c, "begin");
        for (int i = 0; i < kRows; ++i) {
            run.set(parameters, ":k", makeIntegerAtom(i));
            run.set(parameters, ":v", run.text("a row of text"));
            execute(insert);
        }
        run.call(c, "commit");
        figures.insertCpuNs = processCpuNanos() - cpu;
        figures.insertMs = msSince(begin);

        Atom select = run.bound.call("statement", {c, run.text("select k, v from t")});
        run.bound.call("listen", {select});
        begin = std::chrono::steady_clock::now();
        cpu = processCpuNanos();
        execute(select);
        Atom result = run.call(select, "getResult");
        figures.selectCpuNs = processCpuNanos() - cpu;
        figures.selectMs = msSince(begin);
        if (run.asText(run.property(run.property(result, "data"), "length")) != std::to_string(kRows))
            figures.failed = true;
        run.call(c, "close");
    });
    return figures;
}

// The counters of the runs' mean figures, each name after 'prefix'.
void reportMeans(benchmark::State& state, const std::string& prefix, const Figures& sum)
{
    const double n = double(state.iterations());
    state.counters[prefix + "insert_ms"] = sum.insertMs / n;
    state.counters[prefix + "select_ms"] = sum.selectMs / n;
    state.counters[prefix + "insert_cpu_ms"] = sum.insertCpuNs / n / 1e6;
    state.counters[prefix + "select_cpu_ms"] = sum.selectCpuNs / n / 1e6;
}

template<class Run> void measureRuns(benchmark::State& state, const std::string& prefix, Run&& run)
{
    Figures sum;
    for (auto _ : state) {
        Figures one = run();
        if (one.failed) {
            state.SkipWithError("a run failed: the program did not load, rows went missing or sqlite3 is absent");
            return;
        }
        sum.insertMs += one.insertMs;
        sum.selectMs += one.selectMs;
        sum.insertCpuNs += one.insertCpuNs;
        sum.selectCpuNs += one.selectCpuNs;
    }
    reportMeans(state, prefix, sum);
}

void throughStatements(benchmark::State& state, bool asynchronous)
{
    measureRuns(state, "", [asynchronous] { return throughScript(asynchronous); });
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

// Processor nanoseconds of the children waited for so far.
double childrenCpuNanos()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ns = [](const timeval& t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// One command: the sum of the "Run Time: real" figures the command line
// prints, in milliseconds (negative when it failed), and the processor
// nanoseconds the command took (the command line's whole process).
struct CliRun {
    double realMs = -1;
    double cpuNs = 0;
};

CliRun runCli(const std::string& command)
{
    CliRun out;
    const double before = childrenCpuNanos();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    double total = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double real = 0;
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1)
            total += real * 1000;
    }
    if (pclose(pipe) != 0)
        return out;
    out.realMs = total;
    out.cpuNs = childrenCpuNanos() - before;
    return out;
}

// The same statements through the sqlite3 command line, on a file set up as
// a connection sets up a new one (UTF-16, 1024-byte pages, a cache of 2000
// pages; the engine's default journal and synchronous modes, as the
// connection keeps them), the inserts in one transaction. Two passes: one
// with .timer on for the summed real times, and one without for the
// processor time (the timer's reading and line for each of the 100 000
// statements would more than double the command line's own).
Figures throughShell()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string db = folder / "sql_statement_cli.db";
    const std::string script = folder / "sql_statement_cli.sql";
    const std::string query = folder / "sql_statement_cli_select.sql";
    std::ofstream(query) << "PRAGMA cache_size = 2000;\nselect k, v from t;\n";
    {
        std::ofstream out(script);
        out << "PRAGMA encoding = 'UTF-16'; PRAGMA page_size = 1024; PRAGMA cache_size = 2000;\n"
               "create table t(k integer, v text);\nbegin;\n";
        for (int i = 0; i < kRows; ++i)
            out << "insert into t values(" << i << ", 'a row of text');\n";
        out << "commit;\n";
    }
    auto pass = [&](const std::string& options) {
        std::filesystem::remove(db);
        const std::string shell = "sqlite3 " + options + db;
        std::pair<CliRun, CliRun> runs {runCli(shell + " < " + script + " 2>&1"),
                                        runCli(shell + " < " + query + " 2>&1")};
        std::filesystem::remove(db);
        return runs;
    };
    const auto [insertsTimed, selectTimed] = pass("-cmd '.timer on' ");
    const auto [inserts, select] = pass("");
    std::filesystem::remove(script);
    std::filesystem::remove(query);
    Figures figures;
    figures.failed = insertsTimed.realMs < 0 || selectTimed.realMs < 0 || inserts.realMs < 0 || select.realMs < 0;
    figures.insertMs = insertsTimed.realMs;
    figures.selectMs = selectTimed.realMs;
    figures.insertCpuNs = inserts.cpuNs;
    figures.selectCpuNs = select.cpuNs;
    return figures;
}

void commandLine(benchmark::State& state) { measureRuns(state, "cli_", throughShell); }
BENCHMARK(commandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The figures to watch: the processor time of the script API on a
// synchronous connection against the command line's on the same
// statements, runs alternated in pairs (x_sqlite3_shell: the pairs' median
// ratio).
void againstTheShell(benchmark::State& state, bool select)
{
    auto side = [select](auto run) {
        return [select, run] {
            Figures f = run();
            return f.failed ? 0.0 : select ? f.selectCpuNs : f.insertCpuNs;
        };
    };
    for (auto _ : state) {
        PairedFigures f = alternatePairs(5, side([] { return throughScript(false); }), side(throughShell));
        if (f.pairs == 0) {
            state.SkipWithError("a run failed: the program did not load, rows went missing or sqlite3 is absent");
            return;
        }
        reportPairs(state, select ? "select through script" : "inserts through script", "sqlite3_shell", f);
    }
}
BENCHMARK_CAPTURE(againstTheShell, inserts, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(againstTheShell, select, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
