// Two of our engines, each with both halves, over a real TCP connection on
// 127.0.0.1: one's C0 and C1 are the other's S0 and S1, each echoes the
// other's block as C2, and then each sends the other its messages, more
// than the first window's worth one way, so the reader's acknowledgements
// have to reopen the writer's gate.

#include "net/realtime/rtmp/RtmpEngineEvents.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace rtmptest;

class Endpoint final : public qnet::RtmpByteInput, public qnet::RtmpByteOutput {
public:
    Endpoint(int fd, const base::Clock& clock)
        : m_fd(fd)
        , engine(std::make_unique<qnet::RtmpProtocolEngine>(clock, *this))
        , events(*engine)
        , reader(std::make_unique<qnet::RtmpReaderState>(clock, *this, events))
    {
        EXPECT_TRUE(engine->addChunkStream(new qnet::RtmpChunkStream(&source), 1, 0));
    }
    ~Endpoint() { close(m_fd); }

    size_t read(uint8_t* destination, size_t n, bool& more) override
    {
        const ssize_t count = recv(m_fd, destination, n, MSG_DONTWAIT);
        more = count > 0 && size_t(count) == n;
        return count > 0 ? size_t(count) : 0;
    }
    size_t write(const uint8_t* bytes, size_t n) override
    {
        const ssize_t count = send(m_fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        return count > 0 ? size_t(count) : 0;
    }

    // Reads what has arrived, acknowledges, writes what it can; whether
    // anything moved.
    bool step()
    {
        bool moved = false;
        for (;;) {
            bool more = false;
            if (KmxTag* message = reader->readerLoop(more)) {
                received.emplace_back(message);
                moved = true;
                continue;
            }
            if (!more || reader->stopped())
                break;
        }
        reader->acknowledgeIfDue(1);
        for (int pass = 0; pass < 512; ++pass) {
            bool progress = false;
            if (KmxTag* sent = engine->writeChunks(progress)) {
                ++sentCount;
                delete sent;
            }
            if (!progress)
                break;
            moved = true;
        }
        return moved;
    }

    int m_fd;
    ListSource source;
    std::unique_ptr<qnet::RtmpProtocolEngine> engine;
    qnet::RtmpEngineEvents events;
    std::unique_ptr<qnet::RtmpReaderState> reader;
    std::vector<std::unique_ptr<KmxTag>> received;
    size_t sentCount = 0;
};

// A connected pair of TCP sockets on 127.0.0.1.
std::pair<int, int> connectedPair()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return { -1, -1 };
    }
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0;
    const int server = connected ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    if (server < 0) {
        close(client);
        return { -1, -1 };
    }
    return { client, server };
}

TEST(RtmpLoopback, TwoEnginesShakeHandsAndExchangeMessagesOverTcp)
{
    auto [clientFd, serverFd] = connectedPair();
    ASSERT_GE(clientFd, 0);
    base::ManualClock clock(1000 * 1000000ull);
    Endpoint client(clientFd, clock);
    Endpoint server(serverFd, clock);
    // 300 small and mid-sized messages one way; 1000 of 4 KiB (past the
    // 2,750,000 bytes of the first window) the other. Each side sends times
    // from its start (1000 ms).
    std::vector<std::unique_ptr<KmxTag>> toServer, toClient;
    for (uint32_t i = 0; i < 300; ++i) {
        const uint8_t kind = i % 2 ? 20 : 9;
        toServer.emplace_back(makeMessage(kind, (i * 97) % 3000, 33 * i, 1, uint8_t(i)));
        client.source.messages.push_back(makeMessage(kind, (i * 97) % 3000, 1000 + 33 * i, 1, uint8_t(i)));
    }
    for (uint32_t i = 0; i < 1000; ++i) {
        toClient.emplace_back(makeMessage(9, 4096, 40 * i, 1, uint8_t(i * 3)));
        server.source.messages.push_back(makeMessage(9, 4096, 1000 + 40 * i, 1, uint8_t(i * 3)));
    }

    const uint64_t deadline = base::monotonicMillis() + 30000;
    while (client.received.size() < toClient.size() || server.received.size() < toServer.size()) {
        ASSERT_LT(base::monotonicMillis(), deadline) << "client has " << client.received.size() << ", server "
                                                     << server.received.size();
        ASSERT_FALSE(client.reader->stopped());
        ASSERT_FALSE(server.reader->stopped());
        const bool moved = client.step() | server.step();
        clock.advanceMillis(1);
        if (!moved) {
            pollfd fds[2] = { { clientFd, POLLIN, 0 }, { serverFd, POLLIN, 0 } };
            poll(fds, 2, 10);
        }
    }
    for (size_t i = 0; i < toServer.size(); ++i)
        ASSERT_TRUE(server.received[i]->sameMessage(*toServer[i])) << i;
    for (size_t i = 0; i < toClient.size(); ++i)
        ASSERT_TRUE(client.received[i]->sameMessage(*toClient[i])) << i;
    EXPECT_TRUE(client.reader->handshakeDone());
    EXPECT_TRUE(server.reader->handshakeDone());
    EXPECT_GT(server.engine->bytesSent(), 2750000u);
    // The client acknowledged what it read, and the server heard it.
    EXPECT_GT(client.reader->lastAcknowledged(), 125000u);
    EXPECT_GT(server.engine->sendLimit(), 250000u);
}

} // namespace
