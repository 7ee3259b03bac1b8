// MB/s of message bytes through one flow between two instances over UDP
// on 127.0.0.1 (no loss but the sockets' own; both instances on this thread, their clocks
// moved 1 ms whenever neither has anything to read), for 1 KiB and
// 64 KiB messages, beside a plain blast of the same datagrams from one
// socket to another (each sent and read back in turn, so none is lost).
// Wall time, one run a side.

#include "gc/heap/GCHeap.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr uint64_t kTotal = 16u << 20;

struct Counting : RtmfpFlowListener {
    void onNewRecvFlow(RtmfpRecvFlow* flow) override { flow->accept(1 << 24, nullptr, RtmfpRecvFlow::kInOrder); }
    void onMessage(RtmfpRecvFlow*, RtmfpObject*, const uint8_t*, size_t length, uint64_t, uint32_t) override { received += length; }
    uint64_t received = 0;
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads at most 'most' datagrams waiting on the socket (none: false), each
// settled; the sides take turns in small steps. Nothing is lost on the way
// but what overruns a socket's receive buffer (about a hundred datagrams),
// which the window's growth reaches a few times in a run: the flow sends
// those again, and the count of datagrams shows them.
bool readWaiting(TestInstance& side, int most = 4)
{
    bool any = false;
    for (int n = 0; n < most && side.host.receive(side.instance, side.slot, 0); ++n) {
        side.settle();
        any = true;
    }
    return any;
}

// The same datagrams from one plain socket to another; seconds taken.
double blast(const std::vector<InstanceHost::Sent>& datagrams)
{
    const int from = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int to = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(to, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || getsockname(to, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return 0;
    uint8_t buffer[9000];
    const auto start = std::chrono::steady_clock::now();
    for (const InstanceHost::Sent& d : datagrams) {
        if (sendto(from, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0)
            break;
        pollfd wait { to, POLLIN, 0 };
        if (poll(&wait, 1, 1000) != 1 || recv(to, buffer, sizeof buffer, 0) < 0)
            break;
    }
    const double taken = seconds(start);
    ::close(from);
    ::close(to);
    return taken;
}

void BM_FlowThroughput(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    KKgc::GCHeap::init();
    for (auto _ : state) {
        Counting counting;
        TestInstance a(400, true);
        TestInstance b(401, true);
        b.instance->setFlowListener(&counting);
        RtmfpSession* session = a.instance->createSession();
        RtmfpBuffer d(b.discriminator().data(), uint32_t(b.discriminator().size()));
        session->openTo(d, b.host.local);
        for (int round = 0; round < 20000 && session->state() != RtmfpSession::kOpen; ++round) {
            a.settle();
            b.settle();
            readWaiting(b);
            readWaiting(a);
            a.advance(1);
            b.advance(1);
        }
        auto* flow = new RtmfpSendFlow(a.instance, UINT32_MAX, 1);
        flow->bindSession(session);
        session->addFlow(flow);
        flow->addOption(0, reinterpret_cast<const uint8_t*>("bench"), 5);
        const std::vector<uint8_t> message(size, 0x5a);
        for (uint64_t written = 0; written < kTotal; written += size)
            flow->write(message.data(), message.size());
        const size_t openingDatagrams = a.host.sent.size();
        const auto start = std::chrono::steady_clock::now();
        for (int idle = 0; counting.received < kTotal && idle < 100000;) {
            a.settle();
            const bool moved = readWaiting(b) | readWaiting(a);
            if (!moved) {
                ++idle;
                a.advance(1);
                b.advance(1);
            }
        }
        const double ours = seconds(start);
        const std::vector<InstanceHost::Sent> sent(a.host.sent.begin() + long(openingDatagrams), a.host.sent.end());
        const double plain = blast(sent);
        uint64_t wire = 0;
        for (const InstanceHost::Sent& s : sent)
            wire += s.bytes.size();
        std::printf("messages of %zu bytes, %llu bytes in all, %zu datagrams from the sender (%llu bytes)\n", size,
                    static_cast<unsigned long long>(counting.received), sent.size(), static_cast<unsigned long long>(wire));
        std::printf("flow               %8.1f MB/s of messages\n", double(counting.received) / ours / 1e6);
        std::printf("plain UDP blast    %8.1f MB/s of the same datagrams   time ratio %.2fx\n", double(wire) / plain / 1e6, ours / plain);
        state.counters["flow_MBps"] = double(counting.received) / ours / 1e6;
        state.counters["flow_x_blast"] = ours / plain;
        flow->release();
    }
    KKgc::GCHeap::destroy();
}

}

BENCHMARK(BM_FlowThroughput)->Arg(1024)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
