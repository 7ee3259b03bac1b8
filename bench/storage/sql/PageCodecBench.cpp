// The cost of the page codec. "aes" encrypts single blocks as the codec
// does (counter and MAC blocks) and prints blocks per second beside the
// figure of `openssl speed -evp aes-128-ecb -bytes 16` on the same machine
// (a hardware-assisted anchor; ours is the portable table form). "insert"
// and "scan" write and read 2000 rows of 200 bytes through the codec layer,
// keyed and plain, and print MB/s of row data.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "storage/sql/codec/Aes128.h"
#include "storage/sql/codec/CodecVfs.h"

namespace {

using namespace storage::sql;

constexpr int kRows = 2000;
constexpr int kRowBytes = 200;
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void aesBlocks(benchmark::State& state)
{
    uint32_t rk[kAesRoundKeyWords];
    aesExpandKey128(kKey, rk);
    uint8_t block[16] = {};
    for (auto _ : state) {
        aesEncryptBlock(rk, block, block);
        benchmark::DoNotOptimize(block);
    }
    state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(aesBlocks);

// The anchor: openssl's 16-byte ECB figure, in blocks per second.
void opensslAnchor(benchmark::State& state)
{
    double kilobytesPerSecond = 0;
    for (auto _ : state) {
        FILE* pipe = popen("openssl speed -evp aes-128-ecb -seconds 1 -bytes 16 2>/dev/null", "r");
        char line[512];
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            if (std::sscanf(line, "AES-128-ECB %lfk", &kilobytesPerSecond) == 1)
                break;
        }
        if (pipe)
            pclose(pipe);
    }
    if (kilobytesPerSecond <= 0)
        state.SkipWithError("openssl speed gave no figure");
    state.counters["anchor_blocks_per_s"] = kilobytesPerSecond * 1000 / 16;
}
BENCHMARK(opensslAnchor)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string freshPath()
{
    char pattern[] = "/tmp/qx-sqlbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    return dir + "/bench.db";
}

sqlite3* openBench(const std::string& path, bool keyed)
{
    sqlite3* db = nullptr;
    openCodecDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, keyed ? kKey : nullptr, 16, &db);
    sqlite3_exec(db, "PRAGMA page_size=1024; PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    return db;
}

void fill(sqlite3* db)
{
    sqlite3_exec(db,
                 "DROP TABLE IF EXISTS t; CREATE TABLE t(v BLOB); BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                 "SELECT i+1 FROM n WHERE i<2000) INSERT INTO t SELECT randomblob(200) FROM n; COMMIT;",
                 nullptr, nullptr, nullptr);
}

void insertRows(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    std::string path = freshPath();
    sqlite3* db = openBench(path, keyed);
    for (auto _ : state)
        fill(db);
    sqlite3_close(db);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    state.SetLabel(keyed ? "keyed" : "plain");
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kRowBytes / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(insertRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void scanRows(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    std::string path = freshPath();
    sqlite3* db = openBench(path, keyed);
    fill(db);
    // A small cache, so that every scan reads its pages through the layer.
    sqlite3_exec(db, "PRAGMA cache_size=8", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT sum(length(v)) FROM t", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    state.SetLabel(keyed ? "keyed" : "plain");
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kRowBytes / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(scanRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
