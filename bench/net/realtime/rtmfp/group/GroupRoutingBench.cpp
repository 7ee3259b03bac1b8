// Messages routed by sendToNearest in a group of 64 members on UDP on
// 127.0.0.1 (all on this thread, one manual clock; each member forwards a
// message that is not its own towards the target it names), beside the
// anchor: as many messages from one member to the other's address in a
// group of two (one flow hop each). Then the processor time of one maintenance pass (the
// connection pass, one full report, the surplus pass) per member of the
// 64, beside one desired-set computation alone.

#include "gc/heap/GCHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMessages = 5000;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int delivered(Overlay& overlay)
{
    int n = 0;
    for (auto& m : overlay.members)
        n += m->arrivals.locals;
    return n;
}

// Seconds to route kMessages to random targets from random members (with
// 'oneHop', from the first member to the second's own address), and the
// forwards they took on average.
double route(Overlay& overlay, uint32_t seed, double* hops, bool oneHop = false)
{
    RtmfpMinStdRandom random(seed);
    int forwardedBefore = 0;
    for (auto& m : overlay.members) {
        m->arrivals.forward = true;
        m->arrivals.locals = 0;
        forwardedBefore += m->arrivals.forwarded;
    }
    RtmfpUInt256 from, to;
    from.setZero();
    to.setMax();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMessages; ++i) {
        uint8_t bytes[64] {};
        for (int k = 0; k < 32; ++k)
            bytes[k] = uint8_t(random.next() >> 9);
        if (oneHop)
            overlay.members[1]->service->ownAddress().toBytes(bytes);
        Member& sender = oneHop ? *overlay.members[0] : *overlay.members[random.next() % overlay.members.size()];
        RtmfpUInt256 target;
        target.fromBytes(bytes);
        sender.group->sendToNearest(target, from, to, bytes, sizeof bytes, 0);
        if (i % 50 == 49)
            overlay.exchange();
    }
    for (int round = 0; round < 1000 && delivered(overlay) < kMessages; ++round)
        overlay.advance(10, 10);
    const double taken = seconds(start);
    int forwarded = -forwardedBefore;
    for (auto& m : overlay.members)
        forwarded += m->arrivals.forwarded;
    *hops = double(forwarded) / kMessages;
    if (delivered(overlay) != kMessages)
        std::printf("only %d of %d messages arrived\n", delivered(overlay), kMessages);
    return taken;
}

void BM_GroupRouting(benchmark::State& state)
{
    KKgc::GCHeap::init();
    for (auto _ : state) {
        double hops = 0, anchorHops = 0;
        double ring = 0, anchor = 0, maintenance = 0, desiredOnly = 0;
        {
            Overlay pair(2, 1400);
            pair.advance(30000);
            anchor = route(pair, 7, &anchorHops, true);
        }
        {
            Overlay overlay(64, 1500);
            overlay.advance(600000, 250);
            ring = route(overlay, 7, &hops);
            const double before = cpuSeconds();
            for (auto& m : overlay.members)
                m->group->maintain();
            maintenance = (cpuSeconds() - before) / 64;
            overlay.exchange();
            const double start = cpuSeconds();
            std::vector<GroupPeerRecord*> desired;
            for (auto& m : overlay.members)
                m->group->desiredNeighbours(m->service->ownAddress(), false, desired);
            desiredOnly = (cpuSeconds() - start) / 64;
        }
        std::printf("64 members: %8.0f routed messages/s (%.2f forwards each)\n", kMessages / ring, hops);
        std::printf("anchor, one hop between 2 members: %8.0f messages/s (%.2f forwards each)   time ratio %.2fx\n", kMessages / anchor, anchorHops,
                    ring / anchor);
        std::printf("maintenance pass per member: %.1f us of processor time; anchor, the desired set alone: %.1f us\n", maintenance * 1e6,
                    desiredOnly * 1e6);
        state.counters["routed_per_s"] = kMessages / ring;
        state.counters["anchor_per_s"] = kMessages / anchor;
        state.counters["maintenance_us"] = maintenance * 1e6;
    }
    KKgc::GCHeap::destroy();
}

}

BENCHMARK(BM_GroupRouting)->Iterations(1)->Unit(benchmark::kMillisecond);
