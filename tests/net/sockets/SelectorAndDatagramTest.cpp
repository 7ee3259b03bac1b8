/*
 * Checks address comparison, waiting on several sources at once, and datagrams over loopback. A
 * SocketSelector keeps its sources in the order they were added, and wait answers with the 1-based
 * position of a ready one, or 0 on a time-out. WakeupPipe serves as a source that a test can make
 * ready at will, while SocketSelectSource wraps a socket for the same list. The last test joins
 * the parts by waiting on a UDP socket before it receives.
 */
#include "net/address/SocketAddress.h"
#include "net/sockets/SocketSelector.h"
#include "net/sockets/UDPSocket.h"
#include "net/sockets/WakeupPipe.h"

#include "net/sockets/BSDSocket.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qnet;

namespace {

SocketAddress address(const char* text, uint16_t port)
{
    SocketAddress out;
    if (std::strchr(text, ':')) {
        // Zeroed so that the flow label and scope id are 0 and not leftover stack bytes, which
        // could make equal addresses differ.
        sockaddr_in6 a {};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        inet_pton(AF_INET6, text, &a.sin6_addr);
        out.set(&a, sizeof a);
    } else {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, text, &a.sin_addr);
        out.set(&a, sizeof a);
    }
    return out;
}

} // namespace

TEST(SocketAddress, EqualityAndSameHost)
{
    struct Case {
        SocketAddress a, b;
        bool equal, sameHost;
    };
    // The port counts for equality but not for the host. An IPv4 address and its IPv6-mapped form
    // are different hosts, and two empty addresses are equal.
    const Case cases[] = {
        { address("10.0.0.1", 80), address("10.0.0.1", 443), false, true },
        { address("10.0.0.1", 80), address("10.0.0.1", 80), true, true },
        { address("10.0.0.1", 80), address("10.0.0.2", 80), false, false },
        { address("10.0.0.1", 80), address("::ffff:10.0.0.1", 80), false, false },
        { address("::1", 80), address("::1", 81), false, true },
        { SocketAddress(), SocketAddress(), true, true },
        { SocketAddress(), address("::1", 80), false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        // Asked both ways round, so the answer cannot depend on which side is empty or of another
        // family.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
        EXPECT_EQ(c.a.isSameHost(c.b), c.sameHost);
    }
    SocketAddress any;
    any.setAny(kFamilyIPv6);
    EXPECT_EQ(any.length(), sizeof(sockaddr_in6));
    EXPECT_EQ(any.family(), kFamilyIPv6);
    any.setAny(kFamilyIPv4);
    EXPECT_EQ(any.length(), sizeof(sockaddr_in));
    any.setPort(8080);
    // The copy takes the new port, and the source keeps its own.
    EXPECT_EQ(SocketAddress(any, 99).port(), 99);
    EXPECT_EQ(any.port(), 8080);
    // 7 is neither family, and the address that was valid until now must become invalid, not keep
    // its old value.
    any.setAny(7);
    EXPECT_FALSE(any.isValid());
    // Longer than the 128 bytes of a Linux sockaddr_storage, so this must be refused, not copied.
    uint8_t tooLong[200] {};
    any.set(tooLong, sizeof tooLong);
    EXPECT_FALSE(any.isValid());
}

TEST(SocketSelector, PositionsTimeOutAndWakeups)
{
    WakeupPipe first, second;
    BSDSocket closed;
    // The socket was never opened, so this source has nothing to wait on.
    SocketSelectSource skipped(&closed);
    SocketSelector selector;
    selector.add(&first);
    selector.add(&skipped);
    selector.add(&second);
    // Starts as true, so the check below shows that wait itself clears it.
    bool failed = true;
    EXPECT_EQ(selector.wait(50, failed), 0);
    EXPECT_FALSE(failed) << "a time-out is not a failure";
    // The closed socket is skipped and carries the next source's position.
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(skipped.position, 2);
    EXPECT_EQ(second.position, 2);
    // The signal may come before or during the wait; the pipe holds the byte, so neither order
    // loses it.
    std::thread signaller([&] { second.signal(); });
    EXPECT_EQ(selector.wait(10000, failed), 2);
    signaller.join();
    EXPECT_FALSE(failed);
    EXPECT_FALSE(second.drain()) << "the wait consumed the one byte";
    // The first ready source in list order decides.
    first.signal();
    second.signal();
    // A wait uses up only the signal it reports. The second one stays pending, so the calls give
    // 1, then 2, then 0.
    EXPECT_EQ(selector.wait(0, failed), 1);
    EXPECT_EQ(selector.wait(0, failed), 2);
    EXPECT_EQ(selector.wait(0, failed), 0);
    selector.remove(&first);
    EXPECT_EQ(selector.first(), &skipped);
}

// Descriptors above the 1024 of a select set are waited on as well.
TEST(SocketSelector, WaitsOnDescriptorsAbove1023)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The 2000 descriptors opened below need some room beside them for the pipes and whatever the
    // process already holds.
    if (limit.rlim_cur < 2100) {
        rlimit raised = limit;
        // A process may raise its soft limit up to the hard one without special rights.
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        if (raised.rlim_cur < 2100 || setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "the descriptor limit cannot reach 2,100";
    }
    std::vector<int> open;
    for (int i = 0; i < 2000; ++i) {
        // The kernel hands out the lowest free number, so after 2000 of these the pipes get
        // numbers well above 1023.
        int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        open.push_back(descriptor);
    }
    {
        WakeupPipe quiet, high;
        ASSERT_GT(high.readEnd(), 1023);
        SocketSelector selector;
        selector.add(&quiet);
        selector.add(&high);
        bool failed = true;
        EXPECT_EQ(selector.wait(0, failed), 0);
        ASSERT_TRUE(high.signal());
        EXPECT_EQ(selector.wait(1000, failed), 2);
        EXPECT_FALSE(failed);
    }
    for (int descriptor : open)
        close(descriptor);
    // The limit is put back so that later tests run under the original one.
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(UDPSocket, LoopbackDatagramsAndRefusals)
{
    UDPSocket receiver, sender;
    ASSERT_TRUE(receiver.open(kFamilyIPv4));
    EXPECT_TRUE(receiver.setReuseAddress(true));
    // Port 0 lets the kernel choose, so tests running side by side do not collide.
    ASSERT_TRUE(receiver.bindAddress(address("127.0.0.1", 0)));
    uint16_t port = receiver.getLocalPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(sender.open(kFamilyIPv4));
    // The sender was never bound; sending gives it a local port, which the receiver sees as the
    // origin below.
    EXPECT_EQ(sender.sendTo("ping", 4, address("127.0.0.1", port)), 4);
    SocketSelectSource source(&receiver);
    SocketSelector selector;
    selector.add(&source);
    bool failed = false;
    // Receiving does not block, so the test first waits for the datagram to arrive.
    ASSERT_EQ(selector.wait(5000, failed), 1);
    char buffer[16];
    SocketAddress from;
    EXPECT_EQ(receiver.receiveFrom(buffer, sizeof buffer, &from), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(from.port(), sender.getLocalPort());
    EXPECT_LT(receiver.receiveFrom(buffer, sizeof buffer, &from), 0) << "non-blocking: nothing more";
    // Refusals that send nothing.
    EXPECT_EQ(receiver.broadcast("x", 1, 9, kFamilyIPv4), 0) << "an open socket does not broadcast";
    EXPECT_FALSE(receiver.setMembership(true, address("ff02::1", 0))) << "an IPv6 group on an IPv4 socket";
    EXPECT_FALSE(receiver.joinSourceGroup(address("232.1.1.1", 0), address("::1", 0))) << "mixed families";
    // An empty source address must be refused as well, having no family to match the group's.
    EXPECT_FALSE(receiver.joinSourceGroup(address("232.1.1.1", 0), SocketAddress()));
    EXPECT_TRUE(receiver.close());
    // Once closed, the socket refuses options and memberships and has no local port.
    EXPECT_FALSE(receiver.setReuseAddress(true));
    EXPECT_FALSE(receiver.setMembership(true, address("239.1.1.1", 0)));
    EXPECT_EQ(receiver.getLocalPort(), 0);
}
