// Fragments per second through a swarm of a publisher and 7 receivers on
// UDP on 127.0.0.1 (all on this thread, one manual clock), for messages of
// 1 KiB (one fragment) and 16 KiB (16), beside the anchor: the same bytes
// written as fragment-sized messages on one flow between two members. Then
// how long a post takes to reach all 64 members of a group (simulated
// time, and the processor time of the run), for a pushed 10-byte post and
// an announced 1 KiB one, beside the anchor: one message routed to the
// member nearest a target in the same group.

#include "gc/heap/GCHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint64_t deliveredBytes(Overlay& overlay)
{
    uint64_t n = 0;
    for (auto& m : overlay.members)
        for (const Arrivals::Delivery& d : m->arrivals.deliveries)
            n += d.bytes.size();
    return n;
}

// Fragments received by the 7 receivers per second of processor time.
double swarmRate(size_t messageBytes, int messages, double* share)
{
    Overlay overlay(8, 2800);
    for (auto& m : overlay.members) {
        m->arrivals.takeSwarms = true;
        m->host.recordSent = false;
    }
    overlay.advance(60000, 250);
    GroupMediaPublisher* publisher = overlay.members[0]->group->createPublisherSwarm({ 'b' });
    const std::string message(messageBytes, 'x');
    publisher->publish(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    overlay.advance(5000, 50);
    const uint64_t before = deliveredBytes(overlay);
    const double start = cpuSeconds();
    for (int i = 0; i < messages; ++i) {
        publisher->publish(reinterpret_cast<const uint8_t*>(message.data()), message.size());
        overlay.advance(20, 20);
    }
    overlay.advance(10000, 50);
    const double taken = cpuSeconds() - start;
    const uint64_t bytes = deliveredBytes(overlay) - before;
    *share = double(bytes) / (double(messageBytes) * messages * 7);
    publisher->release();
    return double(bytes) / 1024.0 / taken;
}

// The same fragments on one flow between two members.
double flowRate(size_t messageBytes, int messages)
{
    JoinedPair pair(2801);
    pair.a().host.recordSent = false;
    const std::string fragment(1024, 'x');
    RtmfpSendFlow* flow = pair.a().group->neighbours()[0]->openReturnFlow(kTypeRouting, kKindRouting, 1);
    const size_t perMessage = messageBytes / 1024;
    const double start = cpuSeconds();
    for (int i = 0; i < messages * 7; ++i) {
        for (size_t k = 0; k < perMessage; ++k)
            flow->write(reinterpret_cast<const uint8_t*>(fragment.data()), fragment.size());
        if (i % 7 == 6)
            pair.advance(20, 20);
    }
    pair.advance(10000, 50);
    const double taken = cpuSeconds() - start;
    flow->close();
    flow->release();
    return double(messages) * 7 * double(perMessage) / taken;
}

// Simulated ms until a post from member 0 reached the other 63, and the
// processor seconds of that.
int32_t postReach(Overlay& overlay, const std::string& post, double* cpu)
{
    const double start = cpuSeconds();
    overlay.members[0]->group->post(reinterpret_cast<const uint8_t*>(post.data()), post.size());
    for (int32_t t = 10; t <= 30000; t += 10) {
        overlay.advance(10, 10);
        size_t reached = 0;
        for (auto& m : overlay.members)
            reached += m->arrivals.postings.count(post);
        if (reached == overlay.members.size() - 1) {
            *cpu = cpuSeconds() - start;
            return t;
        }
    }
    *cpu = cpuSeconds() - start;
    return -1;
}

void BM_GroupSwarm(benchmark::State& state)
{
    KKgc::GCHeap::init();
    for (auto _ : state) {
        for (size_t size : { size_t(1024), size_t(16384) }) {
            const int messages = size == 1024 ? 2000 : 200;
            double share = 0;
            const double rate = swarmRate(size, messages, &share);
            const double anchor = flowRate(size, messages);
            std::printf("swarm of 8, %5zu-byte messages: %8.0f fragments/s received (%.1f%% delivered); anchor, one flow hop: %8.0f "
                        "fragments/s   ratio %.2fx\n",
                        size, rate, share * 100, anchor, anchor / rate);
            state.counters[size == 1024 ? "swarm_1k_frag_per_s" : "swarm_16k_frag_per_s"] = rate;
        }
        Overlay overlay(64, 1500);
        for (auto& m : overlay.members)
            m->host.recordSent = false;
        overlay.advance(600000, 250);
        for (const std::string& post : { std::string(10, 'p'), std::string(1024, 'q') }) {
            double cpu = 0;
            const int32_t reach = postReach(overlay, post, &cpu);
            std::printf("a %4zu-byte post reached all 64 members after %d ms (simulated), %.1f ms of processor time\n", post.size(), reach,
                        cpu * 1e3);
        }
        // The anchor: one routed message to a member's own address.
        RtmfpUInt256 target = overlay.members[40]->service->ownAddress(), from, to;
        from.setZero();
        to.setMax();
        uint8_t bytes[40] {};
        target.toBytes(bytes);
        for (auto& m : overlay.members) {
            m->arrivals.forward = true;
            m->arrivals.locals = 0;
        }
        const double start = cpuSeconds();
        overlay.members[0]->group->sendToNearest(target, from, to, bytes, sizeof bytes, 0);
        int32_t routed = -1;
        for (int32_t t = 10; t <= 5000 && routed < 0; t += 10) {
            overlay.advance(10, 10);
            if (overlay.members[40]->arrivals.locals)
                routed = t;
        }
        std::printf("anchor, one message routed to a member of the 64: %d ms (simulated), %.1f ms of processor time\n", routed,
                    (cpuSeconds() - start) * 1e3);
    }
    KKgc::GCHeap::destroy();
}

}

BENCHMARK(BM_GroupSwarm)->Iterations(1)->Unit(benchmark::kMillisecond);
