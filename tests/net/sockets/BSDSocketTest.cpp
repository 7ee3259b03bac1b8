/*
 * Drives BSDSocket and resolveHost against real loopback sockets, so the results rest on how the
 * kernel connects, queues and ends streams. roundTrip pushes a known pattern through a connected
 * socket, and ChainedList joins two resolved lists so that connectResolved meets a fixed first and
 * second candidate. The tests cover connecting by name and by list, aborting a blocked connect
 * from another thread, and end of stream on an adopted descriptor; the last one checks the
 * resolver without a socket. Tests that need socat skip when it is missing.
 */
#include "net/sockets/BSDSocket.h"
#include "net/sockets/HostResolution.h"

#include "tests/net/sockets/LoopbackPeers.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using qnet::BSDSocket;
using qnet::testing::Listener;
using qnet::testing::SocatEcho;

namespace {

// Writes 'total' bytes of a pattern in chunks and reads each chunk back.
bool roundTrip(BSDSocket& socket, size_t total)
{
    std::vector<uint8_t> sent(total), received(total);
    // i * 7 alone repeats every 256 bytes, so a lost or doubled block of that size would go
    // unseen. The second term shifts the pattern every 4096 bytes: byte 0 is 0, while byte 4096 is
    // 28672 + 1, stored as 1.
    for (size_t i = 0; i < total; ++i)
        sent[i] = uint8_t(i * 7 + i / 4096);
    // Each chunk is read back before the next is written. Writing the whole mebibyte first could
    // deadlock, as the unread echo fills the buffers in both directions and the blocking write
    // never returns.
    constexpr size_t kChunk = 16384;
    size_t done = 0;
    while (done < total) {
        size_t n = std::min(kChunk, total - done);
        size_t written = 0;
        while (written < n) {
            long w = socket.write(sent.data() + done + written, n - written);
            // A short write just continues at the new offset; 0 counts as failure too, since a
            // write without progress would loop forever.
            if (w <= 0)
                return false;
            written += size_t(w);
        }
        size_t got = 0;
        while (got < n) {
            long r = socket.read(received.data() + done + got, n - got);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        done += n;
    }
    return sent == received;
}

// 'first' followed by 'second'; unlinked again before either is freed.
struct ChainedList {
    qnet::AddressList first, second;
    ChainedList(const char* hostA, int portA, const char* hostB, int portB)
    {
        EXPECT_EQ(qnet::resolveHost(hostA, portA, 0, &first, true), 0);
        EXPECT_EQ(qnet::resolveHost(hostB, portB, 0, &second, true), 0);
        // connectResolved now sees one list, though 'second' still owns its own nodes.
        last()->ai_next = second.get();
    }
    // While linked, freeing 'first' would run on into the nodes of 'second', which would then be
    // freed twice. A destructor's body runs before its members are destroyed, so the cut comes in
    // time.
    ~ChainedList() { last()->ai_next = nullptr; }
    addrinfo* last()
    {
        addrinfo* e = first.get();
        // Stopping at 'second' as well as at null finds the same node before and after linking, so
        // the constructor and the destructor can share this.
        while (e->ai_next && e->ai_next != second.get())
            e = e->ai_next;
        return e;
    }
};

} // namespace

TEST(BSDSocket, EchoRoundTripsOneMebibyteOnBothFamilies)
{
    if (!SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    for (const char* host : { "127.0.0.1", "::1" }) {
        SocatEcho echo(host);
        ASSERT_NE(echo.port(), 0) << host;
        BSDSocket socket;
        // The IPv6 literal goes in with brackets, but the peer address is expected back without
        // them.
        std::string name = std::string(host) == "::1" ? "[::1]" : host;
        ASSERT_TRUE(socket.connect(name, echo.port(), false)) << host;
        EXPECT_TRUE(socket.isBlocking());
        EXPECT_EQ(socket.peerAddress().port(), echo.port());
        int32_t family = 0;
        EXPECT_EQ(socket.getPeerAddress(&family), host);
        EXPECT_EQ(family, std::string(host) == "::1" ? qnet::kFamilyIPv6 : qnet::kFamilyIPv4);
        EXPECT_EQ(socket.getPeerPort(), echo.port());
        EXPECT_NE(socket.getLocalPort(), 0);
        EXPECT_TRUE(roundTrip(socket, 1 << 20)) << host;
        EXPECT_TRUE(socket.close());
        EXPECT_FALSE(socket.isOpen());
        EXPECT_EQ(socket.getPeerAddress(&family), "");
    }
}

TEST(BSDSocket, FallsThroughToTheNextAddress)
{
    if (!SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    // Nothing listens on the first address: refused, then the second connects.
    ChainedList list("::1", qnet::testing::freePort("::1"), "127.0.0.1", echo.port());
    BSDSocket socket;
    ASSERT_TRUE(socket.connectResolved(list.first.get(), false));
    // The first address is IPv6, so an IPv4 peer shows that the second one was used.
    EXPECT_EQ(socket.peerAddress().family(), qnet::kFamilyIPv4);
    EXPECT_TRUE(roundTrip(socket, 4096));
    // By name: "localhost" lists ::1 first where the hosts file has it; this
    // resolver's order decides which address answers.
    BSDSocket byName;
    ASSERT_TRUE(byName.connect("localhost", echo.port(), false));
    EXPECT_EQ(byName.peerAddress().family(), qnet::kFamilyIPv4);
}

TEST(BSDSocket, CloseDuringABlockedConnectStopsTheAddressLoop)
{
    // A connect to the full listener stays pending, while the second has room and would show a
    // pending connection if the loop ever reached it.
    Listener full("::1", true);
    Listener next("127.0.0.1", false);
    ASSERT_GE(full.descriptor(), 0);
    ASSERT_GE(next.descriptor(), 0);
    ChainedList list("::1", full.port(), "127.0.0.1", next.port());
    BSDSocket socket;
    // The connect blocks, so it needs its own thread. The future of std::async waits for that
    // thread when destroyed, and it is declared after 'socket' and 'list', so both outlive their
    // use there.
    auto connecting = std::async(std::launch::async, [&] { return socket.connectResolved(list.first.get(), false); });
    // The connect is blocked on the full queue; the guard only bounds a hang.
    ASSERT_EQ(connecting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the listener's queue did not fill";
    // Closing has to do two things: wake the blocked connect, and leave a mark that keeps the loop
    // from going on to the next address.
    EXPECT_TRUE(socket.close());
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(connecting.get());
    EXPECT_TRUE(socket.aborted());
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(next.hasPendingConnection()) << "no address was tried after the abort";
    // Aborted stays set: a later connect tries nothing.
    EXPECT_FALSE(socket.connectResolved(list.second.get(), false));
    EXPECT_FALSE(next.hasPendingConnection());
    socket.setAborted(false);
    EXPECT_TRUE(socket.connectResolved(list.second.get(), false));
    // The kernel completes the handshake into the queue by itself, so the connection counts as
    // pending without an accept.
    EXPECT_TRUE(next.hasPendingConnection());
}

TEST(BSDSocket, EndOfStreamAndBrokenPipe)
{
    // A socket pair puts both ends in this process, so each state below is reached without a
    // server or any waiting.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    BSDSocket socket;
    socket.adopt(pair[0]);
    EXPECT_TRUE(socket.isOpen());
    EXPECT_EQ(socket.isReadable(), 0);
    ASSERT_EQ(write(pair[1], "hi", 2), 2);
    EXPECT_EQ(socket.isReadable(), 1);
    char buffer[8];
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 2);
    close(pair[1]);
    EXPECT_EQ(socket.isReadable(), 1) << "end of stream is readable";
    EXPECT_EQ(socket.read(buffer, sizeof buffer), -1) << "blocking: end of stream is -1";
    ASSERT_TRUE(socket.setNonBlocking());
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0) << "non-blocking: end of stream is 0";
    // Writing to a closed peer fails with EPIPE instead of raising SIGPIPE.
    EXPECT_EQ(socket.write("x", 1), -1);
    // errno is read before another call on the socket can overwrite it.
    EXPECT_EQ(errno, EPIPE);
    // The failed write does not show in getError, which gives 0 on the open socket and -1 after
    // close.
    EXPECT_EQ(socket.getError(), 0);
    socket.close();
    EXPECT_EQ(socket.getError(), -1);
    EXPECT_EQ(socket.isReadable(), 0);
}

TEST(HostResolution, BracketsAndNumericHosts)
{
    struct Case {
        const char* host;
        int code;
        const char* first;   // the first address printed, when resolved
    };
    // An unclosed bracket gives EAI_FAIL, while shortened or hexadecimal number forms give
    // EAI_NONAME.
    const Case cases[] = {
        { "[::1]", 0, "::1" },
        { "[::1", EAI_FAIL, nullptr },
        { "::1", 0, "::1" },
        { "010.0.0.1", 0, "10.0.0.1" },    // decimal, as IPAddress reads it, never octal 8.0.0.1
        { "127.1", EAI_NONAME, nullptr },  // the resolver alone would read these as numbers
        { "0x7f.0.0.1", EAI_NONAME, nullptr },
        { "127.0.0.1", 0, "127.0.0.1" },
    };
    for (const Case& c : cases) {
        qnet::AddressList list;
        EXPECT_EQ(qnet::resolveHost(c.host, 80, 0, &list, true), c.code) << c.host;
        if (!c.first)
            continue;
        ASSERT_TRUE(list) << c.host;
        char text[64];
        ASSERT_EQ(getnameinfo(list->ai_addr, list->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST), 0);
        EXPECT_STREQ(text, c.first) << c.host;
        EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
    }
    // With nowhere to put the list the call fails, even for a host that resolves.
    EXPECT_EQ(qnet::resolveHost("127.0.0.1", 80, 0, nullptr, true), EAI_FAIL);
    qnet::AddressList udp;
    // The last argument picks the transport: true gave stream addresses above, false gives UDP.
    ASSERT_EQ(qnet::resolveHost("127.0.0.1", 53, 0, &udp, false), 0);
    EXPECT_EQ(udp->ai_protocol, IPPROTO_UDP);
}
