// The process monitor's throughput: 64 MiB written to standard input,
// echoed by a task handler to standard output and read out of the ring
// buffer, in bytes per second of wall time; beside it, the same 64 MiB
// through cat(1) in a shell pipeline, for the system's pipe cost.

#include "platform/process/PlatformProcess.h"
#include "platform/process/TaskHandlers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 64 MiB is 67108864 bytes, the same figure the cat pipeline spells out in its command, so the two
// have to change together.
constexpr size_t kBytes = size_t(64) << 20;

// Copies in to out until read() gives 0 or an error, both of which return 0; a failed write
// returns 1. It ends normally only once the writer thread has closed standard input.
int runEcho(const platform::TaskHandler&, const char*, int in, int out, int, int, const char* const*,
    const std::atomic<bool>&)
{
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n <= 0)
            return 0;
        // write() on a pipe may take fewer bytes than offered, so the rest is sent again: if 4096
        // of 65536 are taken, the next call offers 61440 from offset 4096.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, chunk.data() + done, size_t(n - done));
            if (w <= 0)
                return 1;
            done += w;
        }
    }
}

bool acceptEcho(const platform::TaskHandler&, const char* path) { return std::strcmp(path, "/bench/echo") == 0; }

// Wakes the reader on every data report and at the end.
class Signal : public platform::ProcessMonitorListener {
public:
    void standardOutputData(size_t) override { bump(); }
    void standardOutputClosed() override { }
    void standardOutputReadError() override { }
    void standardErrorData(size_t) override { }
    void standardErrorReadError() override { }
    void standardErrorClosed() override { }
    void exited(double) override { bump(); }
    // done is set under the lock so that the reader cannot test it, miss the change and then sleep
    // through the notification.
    void finish()
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
        changed.notify_all();
    }
    // The reader's wait condition looks at the buffer, not at reports, yet the lock is still
    // needed: without it a notification could fall between the reader's test and its sleep and be
    // lost.
    void bump()
    {
        std::lock_guard<std::mutex> held(lock);
        ++reports;
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    uint64_t reports = 0;
    bool done = false;
};

// Three threads share each iteration: the writer feeds standard input, the monitor thread runs
// process.monitor(), and this one drains the output buffer and counts the bytes.
void BM_MonitorEcho(benchmark::State& state)
{
    platform::TaskHandler handler {acceptEcho, runEcho};
    platform::addTaskHandler(handler);
    std::vector<uint8_t> input(1 << 20, 0x5a);
    for (auto _ : state) {
        // Declared before process, which is given its address, so that it is destroyed after it.
        platform::ProcessBuffer output;
        platform::OSXProcess process;
        process.setOutputBuffer(process.standardOutput(), &output);
        if (!process.launch("/bench/echo", {}, "")) {
            state.SkipWithError("launch refused");
            break;
        }
        Signal signal;
        std::thread monitor([&] {
            process.monitor(signal);
            signal.finish();
        });
        // Writing on a separate thread lets this one drain the output meanwhile; sending all 64
        // MiB first could stall once the pipes and the buffer were full.
        std::thread writer([&] {
            for (size_t sent = 0; sent < kBytes; sent += input.size())
                if (!process.standardInput().write(input.data(), input.size()))
                    break;
            // This is what gives the handler its end of input; without it the echo would keep
            // waiting in read() and the monitor would not finish.
            process.standardInput().close();
        });
        size_t received = 0;
        std::vector<uint8_t> sink(platform::ProcessBuffer::kDefaultCapacity);
        for (;;) {
            std::unique_lock<std::mutex> held(signal.lock);
            signal.changed.wait(held, [&] { return output.available() > 0 || signal.done; });
            // done is copied before available() is read. In the other order, the last bytes and
            // the finish could both arrive between the two looks, and the loop would end with data
            // left.
            bool finished = signal.done;
            held.unlock();
            size_t n = output.available();
            if (n) {
                sink.resize(std::max(sink.size(), n));
                if (output.read(sink.data(), n))
                    received += n;
            } else if (finished) {
                break;
            }
        }
        // Both threads use signal and process by reference, so they are joined before the
        // iteration's locals go away.
        writer.join();
        monitor.join();
        if (received != kBytes)
            state.SkipWithError("bytes lost");
    }
    platform::removeTaskHandler(handler);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_CatPipe(benchmark::State& state)
{
    for (auto _ : state)
        if (std::system("head -c 67108864 /dev/zero | cat > /dev/null") != 0)
            state.SkipWithError("pipeline failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// Wall time is used because the work is spread over other threads here and child processes below,
// which the benchmark thread's own CPU time leaves out.
BENCHMARK(BM_MonitorEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
