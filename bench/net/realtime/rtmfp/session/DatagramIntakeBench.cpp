// Datagrams per second through the instance's intake (session id, the
// default key's decryption and checksum, the header and the startup
// session's chunk walk) for 1,200-byte startup datagrams, beside bare
// AES-128-CBC decryption of the same datagrams. Processor time, one run a
// side.

#include "bench/vm/core/PairedRatio.h"
#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using qorex::bench::processCpuNanos;

// Feeds sealed startup datagrams to one instance and compares the time with plain AES-128-CBC
// decryption of the same bytes, so the ratio shows what the intake costs on top of the cipher. All
// datagrams are sealed before timing, and both loops take them in the same order. The instance,
// its crypto adapter and the sender address live across the whole run and are released before the
// heap is destroyed.
constexpr size_t kDatagram = 1200;
constexpr size_t kDatagrams = 20000;

void BM_DatagramIntake(benchmark::State& state)
{
    KKgc::GCHeap::init();
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(1));
    InstanceHost host;
    RtmfpInstance* instance = RtmfpInstance::create(&host, &host, crypto, &host);
    const int32_t slot = instance->addInterface(1);
    RtmfpSocketAddress* from = loopback(1935);
    // Startup packets of chunks the walk passes over, sealed to 1,200 bytes.
    std::vector<Bytes> datagrams;
    for (uint32_t i = 0; i < 64; ++i) {
        // Works back from the target size: 1200 - 7 leaves 1193 bytes of plain text, and 9 more go
        // to overhead, so the first chunk carries 1184 bytes. The size actually sealed is printed
        // with the results.
        const size_t plain = kDatagram - 4 - 2 - 1;
        Bytes value(plain - 3 - 3 - 3, uint8_t(i));
        datagrams.push_back(seal(crypto, startupPlain({ chunk(0x10, value), chunk(0x11, {}) }), 0));
    }
    const uint8_t key[16] = { 'K', 'v', 'e', 'l', 'l', ' ', 'T', 'r', 'a', 'd', 'i', 'n', 'g', ' ', '7', '1' };
    RtmfpAes aes;
    aes.setKey(key, RtmfpAes::kKey128, true);
    std::vector<uint8_t> out(kDatagram);
    for (auto _ : state) {
        double t = processCpuNanos();
        for (size_t i = 0; i < kDatagrams; ++i) {
            // The 64 datagrams are reused in turn, so datagram 64 is the first one again.
            const Bytes& d = datagrams[i % datagrams.size()];
            instance->onDatagram(d.data(), d.size(), *from, slot);
        }
        const double ours = processCpuNanos() - t;
        t = processCpuNanos();
        for (size_t i = 0; i < kDatagrams; ++i) {
            const Bytes& d = datagrams[i % datagrams.size()];
            uint8_t chain[16] = {};
            // Skips the 4 bytes that are not encrypted and decrypts the whole blocks after them.
            // The output buffer holds 75 blocks, so it must grow if the datagrams do.
            aes.cbcDecrypt(chain, d.data() + 4, (d.size() - 4) / 16, out.data());
        }
        const double bare = processCpuNanos() - t;
        benchmark::DoNotOptimize(out.data());
        std::printf("datagram size %zu bytes (%zu encrypted)\n", datagrams[0].size(), datagrams[0].size() - 4);
        std::printf("onDatagram          %10.0f datagrams/s\n", double(kDatagrams) / (ours / 1e9));
        std::printf("AES-128-CBC decrypt %10.0f datagrams/s   time ratio %.2fx\n", double(kDatagrams) / (bare / 1e9), ours / bare);
        state.counters["intake_per_s"] = double(kDatagrams) / (ours / 1e9);
        state.counters["intake_x_aes"] = ours / bare;
    }
    // The address is passed to every onDatagram call, so it is released only after the loop. The
    // instance goes before the adapter it was created with.
    from->release();
    instance->release();
    crypto->release();
    KKgc::GCHeap::destroy();
}

}

BENCHMARK(BM_DatagramIntake)->Iterations(1)->Unit(benchmark::kMillisecond);
