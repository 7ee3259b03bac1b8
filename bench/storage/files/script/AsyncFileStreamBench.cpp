// What FileStream's asynchronous stream writes and reads, in MB/s, for a
// 200 MB file as movie code drives it, in 4096-byte and 1 MB calls:
// ByteArrays of that size handed to writeBytes, then close, timed until the
// "close" event comes (the worker has then written and closed the file: the
// data is with the system but, unlike after the synchronous stream's close,
// not yet synced to the device); an openAsync read whose delivered bytes
// are taken with readBytes of that size as they come, until all 200 MB are
// taken. The anchors are dd(1) with bs=1M on the same file (writes with and
// without conv=fsync) and the synchronous stream's player_file_stream_bench.
// The player's messages are served in a loop that yields between rounds, as
// a frame loop would, so the figures include the worker's hand-over to the
// player thread.

#include "tests/storage/files/script/FileStreamRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sched.h>
#include <string>

namespace {

using namespace coreplayer;
using namespace coreplayer::test;

constexpr int kMegabytes = 200;
constexpr uintmax_t kFileBytes = uintmax_t(kMegabytes) << 20;

// Serves the player's messages until 'done', yielding between rounds;
// false after a minute without it.
bool serveUntil(StreamRun& run, const std::function<bool()>& done)
{
    for (int i = 0; i < 6000000; ++i) {
        run.bound.player()->serviceAsyncMessages(1000);
        if (done())
            return true;
        ::sched_yield();
    }
    return false;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_AsyncWrite(benchmark::State& state)
{
    const size_t call = size_t(state.range(0));
    StreamRun run;
    run.bound.enter([&] {
        if (!run.bound.load(kProgram, true)) {
            state.SkipWithError("the program did not load");
            return;
        }
        Atom block = run.bound.call("makeBytes");
        run.call(block, "writeUTFBytes", {run.text(std::string(call, 'w'))});
        for (auto _ : state) {
            run.clearLog();
            Atom stream = run.openAsyncOn("async.bin", "write", {"close", "ioError"});
            for (size_t written = 0; written < kFileBytes; written += call)
                run.call(stream, "writeBytes", {block});
            run.call(stream, "close");
            if (!serveUntil(run, [&] { return run.logged("close"); }) || run.events() != std::vector<std::string>{"close"}) {
                state.SkipWithError("the stream did not close cleanly");
                break;
            }
        }
        if (fs::file_size(run.docs + "/async.bin") != kFileBytes)
            state.SkipWithError("the file is not 200 MB long");
    });
    report(state);
}
BENCHMARK(BM_AsyncWrite)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_AsyncRead(benchmark::State& state)
{
    const double call = double(state.range(0));
    StreamRun run;
    const std::string make = "dd if=/dev/zero of='" + run.docs + "/async.bin' bs=1M count=" + std::to_string(kMegabytes) + " status=none";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("dd could not make the file");
        return;
    }
    run.bound.enter([&] {
        if (!run.bound.load(kProgram, true)) {
            state.SkipWithError("the program did not load");
            return;
        }
        Atom block = run.bound.call("makeBytes");
        for (auto _ : state) {
            run.clearLog();
            Atom stream = run.openAsyncOn("async.bin", "read", {"ioError"});
            double taken = 0;
            const bool done = serveUntil(run, [&] {
                for (double available = run.numberOf(run.get(stream, "bytesAvailable")); available >= call; available -= call) {
                    run.call(stream, "readBytes", {block, run.number(0), run.number(call)});
                    taken += call;
                }
                return taken >= double(kFileBytes) || !run.events().empty();
            });
            if (!done || taken != double(kFileBytes)) {
                state.SkipWithError("the stream did not deliver the whole file");
                break;
            }
            run.call(stream, "close");
        }
    });
    report(state);
}
BENCHMARK(BM_AsyncRead)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The anchors.
void BM_DdWrite(benchmark::State& state)
{
    StreamRun run;
    const std::string command = "dd if=/dev/zero of='" + run.docs + "/dd.bin' bs=1M count=" + std::to_string(kMegabytes)
        + (state.range(0) ? " conv=fsync" : "") + " status=none";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
    }
    report(state);
}
BENCHMARK(BM_DdWrite)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DdRead(benchmark::State& state)
{
    StreamRun run;
    const std::string path = run.docs + "/dd.bin";
    const std::string make = "dd if=/dev/zero of='" + path + "' bs=1M count=" + std::to_string(kMegabytes) + " status=none";
    const std::string command = "dd if='" + path + "' of=/dev/null bs=1M status=none";
    if (std::system(make.c_str()) != 0)
        state.SkipWithError("dd could not make the file");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
    }
    report(state);
}
BENCHMARK(BM_DdRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
