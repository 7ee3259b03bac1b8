// The posted-task round trip of the run loop (post, wake, run) against its
// anchor, a bare eventfd write, poll and read on one thread; and the same
// across threads: a poster waits for the loop to run each task.

#include "platform/runloop/RunLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

static void AnchorBareEventfdWritePollRead(benchmark::State& state)
{
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (auto _ : state) {
        uint64_t one = 1;
        benchmark::DoNotOptimize(write(fd, &one, sizeof(one)));
        pollfd wake { fd, POLLIN, 0 };
        benchmark::DoNotOptimize(poll(&wake, 1, -1));
        benchmark::DoNotOptimize(read(fd, &one, sizeof(one)));
    }
    close(fd);
}
BENCHMARK(AnchorBareEventfdWritePollRead);

static void PostedTaskRoundTrip(benchmark::State& state)
{
    platform::RunLoop loop;
    uint64_t ran = 0;
    for (auto _ : state) {
        loop.post([&] { ++ran; });
        loop.runOnce(-1);
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(PostedTaskRoundTrip);

// One task in flight between a posting thread and the loop thread.
static void PostedTaskRoundTripAcrossThreads(benchmark::State& state)
{
    platform::RunLoop loop;
    std::atomic<uint64_t> posted { 0 }, ran { 0 };
    std::atomic<bool> done { false };
    std::thread poster([&] {
        while (!done.load(std::memory_order_acquire)) {
            uint64_t want = posted.load(std::memory_order_acquire);
            if (ran.load(std::memory_order_acquire) == want) {
                posted.store(want + 1, std::memory_order_release);
                loop.post([&] { ran.fetch_add(1, std::memory_order_acq_rel); });
            }
        }
    });
    for (auto _ : state) {
        uint64_t target = ran.load() + 1;
        while (ran.load(std::memory_order_acquire) < target)
            loop.runOnce(-1);
    }
    done = true;
    loop.post([] { });
    poster.join();
    loop.runOnce(0);
}
BENCHMARK(PostedTaskRoundTripAcrossThreads)->UseRealTime();

