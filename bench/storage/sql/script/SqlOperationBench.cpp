// The round trip of small database operations: 10000 statements, each an
// operation of an asynchronous connection (queued to its worker, run there,
// its completion back on the main thread through the player's messages),
// against the same statements through the engine's C interface on the
// calling thread (the anchor). Both print microseconds per statement.

#include "storage/sql/script/SqlConnectionCore.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

using namespace coreplayer;
constexpr int kOperations = 10000;

const char* statement(int i) { return i % 2 == 0 ? "insert into t values(1);" : "update t set a = a + 1 where rowid = 1;"; }

void asynchronousOperations(benchmark::State& state)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    sql::SqlConnectionCore connection(player);
    int done = 0;
    auto count = [&](sql::SqlOpCode, const storage::sql::SqlOutcome& outcome) {
        if (outcome.resultCode != 0)
            state.SkipWithError("an operation failed");
        ++done;
    };
    storage::sql::SqlOpenRequest request;
    request.path = ":memory:";
    connection.open(request, false, count);
    auto drain = [&](int until) {
        while (done < until) {
            if (!player->serviceAsyncMessages(1000))
                std::this_thread::yield();
        }
    };
    drain(1);
    connection.runSimple(sql::SqlOpCode::Analyze, "create table t(a);", count);
    drain(2);
    double micros = 0;
    for (auto _ : state) {
        const int start = done;
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kOperations; ++i)
            connection.runSimple(sql::SqlOpCode::Analyze, statement(i), count);
        drain(start + kOperations);
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["us_per_operation"] = micros / (double(kOperations) * double(state.iterations()));
}
BENCHMARK(asynchronousOperations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same statements through sqlite3_exec.
void engineDirectly(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA page_size = 1024; PRAGMA encoding = 'UTF-16'; create table t(a);", nullptr, nullptr, nullptr);
    double micros = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kOperations; ++i) {
            if (sqlite3_exec(db, statement(i), nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError("a statement failed");
        }
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    }
    sqlite3_close(db);
    state.counters["anchor_us_per_operation"] = micros / (double(kOperations) * double(state.iterations()));
}
BENCHMARK(engineDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
