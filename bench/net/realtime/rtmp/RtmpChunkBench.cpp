// RTMP chunking throughput in bytes of payload per second: 64 MiB of 4 KiB
// messages written as chunks of 128 and of 4096 bytes into memory, and read
// back from memory into whole messages, beside memcpy of the same 64 MiB
// (the anchors: one copy into another 64 MiB, which is what the writer does
// at best; and one copy in 4 KiB pieces into one message-sized buffer, which
// is what a reader handing each message on does at best).

#include "base/Clock.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using media::stream::KmxTag;

constexpr size_t kTotal = size_t(64) << 20;
constexpr uint32_t kMessage = 4096;
constexpr size_t kMessages = kTotal / kMessage;

// Copies what it accepts into one buffer, as a socket's send buffer would.
class MemoryOutput final : public qnet::RtmpByteOutput {
public:
    size_t write(const uint8_t* bytes, size_t n) override
    {
        if (bytes_.size() < used + n)
            bytes_.resize(std::max(bytes_.size() * 2, used + n));
        std::memcpy(bytes_.data() + used, bytes, n);
        used += n;
        return n;
    }
    std::vector<uint8_t> bytes_;
    size_t used = 0;
};

class MemoryInput final : public qnet::RtmpByteInput {
public:
    MemoryInput(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) { }
    size_t read(uint8_t* destination, size_t n, bool& more) override
    {
        const size_t count = std::min(n, m_size - m_at);
        std::memcpy(destination, m_bytes + m_at, count);
        m_at += count;
        more = m_at < m_size;
        return count;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
};

// 4 KiB video messages 40 ms apart, from a pool the writer gives back to.
class PoolSource final : public qnet::RtmpMessageSource {
public:
    PoolSource()
    {
        for (int i = 0; i < 4; ++i) {
            auto* tag = new KmxTag(kMessage);
            std::memset(tag->data(), 0x5A, kMessage);
            tag->setKind(KmxTag::kVideo);
            tag->setStreamId(1);
            tag->setDataSize(kMessage);
            pool.push_back(tag);
        }
    }
    ~PoolSource()
    {
        for (KmxTag* tag : pool)
            delete tag;
    }
    KmxTag* nextMessage(uint32_t, uint32_t& streamId, uint32_t& timestamp) override
    {
        if (left == 0 || pool.empty())
            return nullptr;
        --left;
        KmxTag* tag = pool.back();
        pool.pop_back();
        time += 40;
        tag->setTimestamp(time);
        streamId = 1;
        timestamp = time;
        return tag;
    }

    std::vector<KmxTag*> pool;
    size_t left = 0;
    uint32_t time = 0;
};

struct Writer {
    explicit Writer(uint32_t chunkSize)
        : engine(std::make_unique<qnet::RtmpProtocolEngine>(clock, output))
    {
        engine->setFlowControl(false);
        bool progress = false;
        engine->writeChunks(progress);
        const uint8_t s1[1536] {};
        engine->makeC2(s1, 0);
        engine->writeChunks(progress);
        engine->addChunkStream(new qnet::RtmpChunkStream(&source), 1, 0);
        engine->sendSetChunkSize(chunkSize);
        while (engine->outgoingChunkSize() != chunkSize)
            engine->writeChunks(progress);
        // What a reader needs before the messages: the Set Chunk Size chunk.
        setChunkSize.assign(output.bytes_.begin() + 1 + 2 * 1536, output.bytes_.begin() + std::ptrdiff_t(output.used));
    }
    // Writes 64 MiB of messages; returns the bytes on the wire.
    size_t run()
    {
        output.used = 0;
        source.left = kMessages;
        size_t done = 0;
        while (done < kMessages) {
            bool progress = false;
            if (KmxTag* sent = engine->writeChunks(progress)) {
                source.pool.push_back(sent);
                ++done;
            }
        }
        return output.used;
    }

    base::ManualClock clock;
    MemoryOutput output;
    PoolSource source;
    std::unique_ptr<qnet::RtmpProtocolEngine> engine;
    std::vector<uint8_t> setChunkSize;
};

class NoEvents final : public qnet::RtmpEventSink {
public:
    bool onRtmpEvent(qnet::RtmpEvent, const qnet::RtmpEventArgument&) override
    {
        return true;
    }
};

void RtmpWriteChunks(benchmark::State& state)
{
    Writer writer(uint32_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.run());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void RtmpReadChunks(benchmark::State& state)
{
    Writer writer(uint32_t(state.range(0)));
    writer.run();
    // The peer's side of the handshake, then the writer's chunks.
    std::vector<uint8_t> wire(1 + 2 * 1536, 0);
    wire[0] = 3;
    wire.insert(wire.end(), writer.setChunkSize.begin(), writer.setChunkSize.end());
    wire.insert(wire.end(), writer.output.bytes_.begin(), writer.output.bytes_.begin() + std::ptrdiff_t(writer.output.used));
    NoEvents events;
    for (auto _ : state) {
        base::ManualClock clock;
        MemoryInput input(wire.data(), wire.size());
        auto reader = std::make_unique<qnet::RtmpReaderState>(clock, input, events);
        size_t messages = 0;
        for (bool more = true; more;)
            if (KmxTag* message = reader->readerLoop(more)) {
                ++messages;
                delete message;
            }
        if (messages != kMessages)
            state.SkipWithError("messages lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void MemcpyAnchor(benchmark::State& state)
{
    std::vector<uint8_t> in(kTotal, 0x5A), out(kTotal);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kTotal);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void MemcpyAnchorIntoOneMessage(benchmark::State& state)
{
    std::vector<uint8_t> in(kTotal, 0x5A), out(kMessage);
    for (auto _ : state) {
        for (size_t at = 0; at < kTotal; at += kMessage) {
            std::memcpy(out.data(), in.data() + at, kMessage);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

} // namespace

BENCHMARK(RtmpWriteChunks)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(RtmpReadChunks)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyAnchorIntoOneMessage)->Unit(benchmark::kMillisecond);
