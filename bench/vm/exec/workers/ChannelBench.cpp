// Channel throughput: one thread sends integers, another takes them with
// blocking receives, unbounded and with a queue limit; and two real workers
// (own thread, collector and core each) passing atoms through the natives.

#include "gc/barriers/FixedHeapRef.h"
#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ChannelNatives.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/IsolateWaitState.h"
#include "vm/exec/workers/WorkerBlockingScope.h"

#include "tests/vm/exec/workers/FunctionEntry.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace qorex {
namespace {

using KKgc::FixedHeapRef;

// Shared by both benchmark threads: Setup assigns it before they start and Teardown clears it
// after they finish.
Channel* s_channel = nullptr;

// Thread 0 sends, thread 1 receives; both make the same number of iterations.
void BM_ChannelSendReceive(benchmark::State& state)
{
    const int32_t limit = int32_t(state.range(0));
    IsolateWaitState waitState;
    bool sender = state.thread_index() == 0;
    // Each message carries the integer 1, so adding up the values counts the messages: 500
    // successful receives give 500.
    int64_t received = 0;
    for (auto _ : state) {
        if (sender) {
            benchmark::DoNotOptimize(s_channel->send(MessageItem::integer(1), limit, &waitState));
        } else {
            MessageItem item;
            if (s_channel->receive(true, &waitState, item))
                received += item.intValue();
        }
    }
    // The library adds the threads' item counts together, so only the receiver reports; counting
    // in the sender too would double the rate.
    if (!sender)
        state.SetItemsProcessed(received);
}
BENCHMARK(BM_ChannelSendReceive)
    ->Arg(-1)
    ->Arg(64)
    ->Threads(2)
    ->UseRealTime()
    ->Setup([](const benchmark::State&) { s_channel = Channel::create(1, 1, 2); })
    ->Teardown([](const benchmark::State&) {
        // Setup stored the pointer without taking a reference, so one is taken here for decRef to
        // give back.
        s_channel->incRef();
        s_channel->decRef();
        s_channel = nullptr;
    });

using BodyEntry = test::FunctionEntry;

// Per iteration: a new pair of workers passes range(0) integer atoms one way.
void BM_WorkersExchange(benchmark::State& state)
{
    const int32_t messages = int32_t(state.range(0));
    KKgc::GCHeapConfig heapConfig;
    heapConfig.initialPages = 256;
    KKgc::GCHeap::init(heapConfig);
    {
        // The inner block ends the frame, and every reference made in the loop, before
        // GCHeap::destroy runs.
        KKgc::HeapEnterFrame frame;
        for (auto _ : state) {
            FixedHeapRef<Aggregate> aggregate { Aggregate::create() };
            FixedHeapRef<Isolate> primordial = aggregate->newIsolate(0);
            FixedHeapRef<Isolate> from = aggregate->newIsolate(primordial->id());
            FixedHeapRef<Isolate> to = aggregate->newIsolate(primordial->id());
            // The channel is tied to the ids of its two ends, so both workers must be created
            // before it.
            FixedHeapRef<Channel> channel { Channel::create(aggregate->nextChannelId(), from->id(), to->id()) };
            // Both entries capture messages and channel by reference. That holds because
            // waitAllTerminated returns before these locals go out of scope.
            from->setEntry(std::make_unique<BodyEntry>([&](Isolate& isolate, OxmCore& core) {
                for (int32_t i = 0; i < messages; ++i)
                    sendMessage(&core, *channel, isolate, core.intToAtom(i), 256);
            }));
            // Receives exactly as many messages as the other worker sends; a larger count here
            // would leave the last blocking receive waiting.
            to->setEntry(std::make_unique<BodyEntry>([&](Isolate& isolate, OxmCore& core) {
                for (int32_t i = 0; i < messages; ++i)
                    benchmark::DoNotOptimize(receiveMessage(&core, *channel, isolate, true));
            }));
            aggregate->spawnIsolate(*to);
            aggregate->spawnIsolate(*from);
            // The primordial isolate gets no entry and is never spawned, so it is ended by hand
            // before the wait for all of them.
            aggregate->endIsolate(*primordial);
            aggregate->waitAllTerminated();
        }
    }
    KKgc::GCHeap::destroy();
    // With 100000 messages, 3 iterations count as 300000 items, so the rate is per message; it
    // includes creating and ending the workers.
    state.SetItemsProcessed(state.iterations() * messages);
}
// The work happens on the workers' own threads, so wall time is used: the processor time of the
// waiting benchmark thread would miss it.
BENCHMARK(BM_WorkersExchange)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace qorex
