// The RTMP transport's sending throughput over loopback TCP: 64 MiB of
// 64 KiB messages queued on an established connection (flow control off)
// and paced out by its writer thread to a sink that answers the handshake
// and then reads and discards, in payload bytes per second. The anchor is
// the same sink fed by plain send() calls of 4 KiB (the transport's send
// buffer) from one thread: what the writer could do at best.

#include "base/Clock.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "platform/threads/PlatformSleep.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTotal = size_t(64) << 20;
constexpr uint32_t kMessage = 64 << 10;
constexpr size_t kHandshake = 1536;

bool readExactly(int fd, uint8_t* into, size_t n)
{
    for (size_t at = 0; at < n;) {
        const ssize_t got = recv(fd, into + at, n - at, 0);
        if (got <= 0)
            return false;
        at += size_t(got);
    }
    return true;
}

// Accepts one connection on 127.0.0.1; with 'rtmp' answers C0 and C1 with
// S0, S1 and S2 first; then counts what it reads until the end.
class Sink {
public:
    explicit Sink(bool rtmp)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this, rtmp] {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::vector<uint8_t> buffer(1 << 20);
            if (rtmp) {
                std::vector<uint8_t> c0c1(1 + kHandshake), answer(1 + 2 * kHandshake);
                if (!readExactly(fd, c0c1.data(), c0c1.size()))
                    return;
                answer[0] = 3;
                std::copy(c0c1.begin() + 1, c0c1.end(), answer.begin() + 1 + kHandshake);
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            for (;;) {
                const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                received.fetch_add(size_t(got), std::memory_order_relaxed);
            }
            close(fd);
        });
    }
    ~Sink()
    {
        shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }

    int32_t port = 0;
    std::atomic<size_t> received { 0 };

private:
    int m_listener = -1;
    std::thread m_thread;
};

struct QuietOwner final : qnet::RtmpConnectionOwner {
    void postStatus(const char*, const char*) override { }
};

void RtmpTransportSend(benchmark::State& state)
{
    const std::vector<uint8_t> payload(kMessage, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        Sink sink(true);
        QuietOwner owner;
        qnet::RtmpConnection connection(&owner, base::Clock::system(), {});
        qnet::RtmpMessageQueue queue(connection);
        queue.registerWith(connection.engine(), 10, 0);
        connection.connect("127.0.0.1", sink.port, qnet::RtmpScheme::Rtmp, {});
        while (!connection.established() && connection.isOpen())
            platform::sleepMillis(1);
        connection.engine().setFlowControl(false);
        connection.handoff().open();
        const size_t before = sink.received.load();
        state.ResumeTiming();
        for (size_t sent = 0; sent < kTotal; sent += kMessage)
            qnet::rtmpSendMessage(queue, 20, payload.data(), kMessage, uint32_t(sent / kMessage));
        // The payload with its chunk headers (one byte a 4096-byte chunk at most).
        while (sink.received.load(std::memory_order_relaxed) - before < kTotal && connection.isOpen())
            std::this_thread::yield();
        state.PauseTiming();
        connection.close(1);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void PlainSendAnchor(benchmark::State& state)
{
    const std::vector<uint8_t> block(4096, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        Sink sink(false);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(sink.port));
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        state.ResumeTiming();
        for (size_t sent = 0; sent < kTotal; sent += block.size())
            send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        while (sink.received.load(std::memory_order_relaxed) < kTotal)
            std::this_thread::yield();
        state.PauseTiming();
        close(fd);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

} // namespace

BENCHMARK(RtmpTransportSend)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSendAnchor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
