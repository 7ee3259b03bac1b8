// Datagrams per second through the relay client: Send indications written
// for 1,200-byte datagrams (`send`) and Data indications of 1,200 bytes
// unwrapped (`onDatagram`), beside a plain copy of the same bytes into a
// fresh buffer (the least any wrapper does). Processor time, one run a
// side.

#include "bench/vm/core/PairedRatio.h"
#include "gc/heap/GCHeap.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using qorex::bench::processCpuNanos;
using namespace turntest;

// With 200,000 datagrams a side, each loop handles 1,200 x 200,000 = 240,000,000 payload bytes,
// the figure to hold the printed byte counts against.
constexpr size_t kDatagram = 1200;
constexpr size_t kDatagrams = 200000;

// Counts what the client hands over, keeping nothing.
struct CountingListener : TurnClientListener {
    void onAllocated(TurnClient*, void*) override {}
    void onFailed(TurnClient*, void*) override {}
    // Adds the length of the unwrapped payload alone, so a received total below 240,000,000 means
    // that some indications were not delivered.
    void onData(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress&, int32_t) override
    {
        bytesIn += length;
    }
    // Counts whole messages as they would go to the server, wrapping included, and sends nothing,
    // so no network cost enters the figures.
    void sendToServer(TurnClient*, void*, const uint8_t*, size_t length, const RtmfpSocketAddress&) override { bytesOut += length; }
    size_t bytesIn = 0;
    size_t bytesOut = 0;
};

void BM_TurnRelay(benchmark::State& state)
{
    KKgc::GCHeap::init();
    {
        Endpoint endpoint(1);
        CountingListener listener;
        RtmfpSocketAddress* server = address("127.0.0.1", 3478);
        RtmfpSocketAddress* peer = address("192.0.2.1", 1935);
        auto* client = new TurnClient(endpoint.instance, &listener, nullptr);
        client->start(server, kRtmfpFamilyIPv4);
        // A success reply built here and fed straight to onDatagram stands in for the server's
        // answer; the lifetime is 600 seconds. It comes after start and before the timed loops,
        // which relay data over that allocation.
        Message ok { TurnClient::kAllocateSuccess };
        ok.attributes = { { TurnClient::kLifetime, be32(600) } };
        const Bytes allocated = ok.bytes();
        client->onDatagram(allocated.data(), allocated.size(), *server, 3);
        const Bytes payload(kDatagram, 0x5a);
        Message data { TurnClient::kDataIndication };
        data.attributes = { { TurnClient::kXorPeerAddress, data.xorIPv4("192.0.2.1", 1935) }, { TurnClient::kData, payload } };
        // Encoded once, outside the timed loops, so that the second loop measures the unwrapping
        // and not the building of the indication.
        const Bytes indication = data.bytes();
        for (auto _ : state) {
            double t = processCpuNanos();
            for (size_t i = 0; i < kDatagrams; ++i)
                client->send(payload.data(), payload.size(), *peer);
            const double wrap = processCpuNanos() - t;
            t = processCpuNanos();
            for (size_t i = 0; i < kDatagrams; ++i)
                client->onDatagram(indication.data(), indication.size(), *server, 3);
            const double unwrap = processCpuNanos() - t;
            t = processCpuNanos();
            size_t copied = 0;
            for (size_t i = 0; i < kDatagrams; ++i) {
                std::vector<uint8_t> copy(payload.begin(), payload.end());
                // Keeps the compiler from dropping a copy whose bytes nothing reads.
                benchmark::DoNotOptimize(copy.data());
                copied += copy.size();
            }
            const double bare = processCpuNanos() - t;
            std::printf("datagram %zu bytes; sent %zu, received %zu, copied %zu\n", kDatagram, listener.bytesOut, listener.bytesIn, copied);
            // Times are in nanoseconds for the whole loop: a wrap of 100,000,000 gives 200,000 /
            // 0.1 = 2,000,000 datagrams/s, and beside a bare of 50,000,000 a ratio of 2.00x.
            std::printf("send (Send indication)       %10.0f datagrams/s   time ratio %.2fx\n", double(kDatagrams) / (wrap / 1e9), wrap / bare);
            std::printf("onDatagram (Data indication) %10.0f datagrams/s   time ratio %.2fx\n", double(kDatagrams) / (unwrap / 1e9), unwrap / bare);
            std::printf("copy into a new buffer       %10.0f datagrams/s\n", double(kDatagrams) / (bare / 1e9));
            state.counters["send_per_s"] = double(kDatagrams) / (wrap / 1e9);
            state.counters["receive_per_s"] = double(kDatagrams) / (unwrap / 1e9);
            state.counters["send_x_copy"] = wrap / bare;
        }
        client->close();
        client->release();
        peer->release();
        server->release();
    }
    KKgc::GCHeap::destroy();
}

}

// One iteration keeps the printed totals comparable: the listener's counts run on across
// iterations, while the copied count starts again from zero.
BENCHMARK(BM_TurnRelay)->Iterations(1)->Unit(benchmark::kMillisecond);
