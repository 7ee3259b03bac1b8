// A change of network as the transport handles it: the owner's status and
// which connections end, over real connections to a loopback listener;
// and the player's list telling each connection once.

#include "net/monitor/NetworkMonitor.h"
#include "net/monitor/ReachabilityNetworkDetector.h"
#include "net/netinfo/InterfaceAddresses.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpConnectionList.h"
#include "platform/threads/PlatformSleep.h"
#include "tests/net/sockets/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qnet {
namespace {

struct StatusLog final : RtmpConnectionOwner {
    void postStatus(const char* code, const char* level) override
    {
        posted.push_back(std::string(code) + " " + level);
        if (then)
            then();
    }
    std::vector<std::string> posted;
    std::function<void()> then;
};

// Knows the addresses the system lists for its interfaces now.
class DeviceAddresses final : public NetworkMonitor {
public:
    bool isLocalAddress(const SocketAddress& address) const override
    {
        std::vector<SocketAddress> listed;
        listInterfaceAddresses(-1, 0, listed);
        for (const SocketAddress& entry : listed)
            if (entry.isSameHost(address))
                return true;
        return false;
    }
    void start() override { }
};

// Opens the connection's channel to the listener and waits for the connect
// (bounded: a refused or stuck connect fails the test, it never hangs).
bool openTo(RtmpConnection& connection, const testing::Listener& listener)
{
    if (!connection.channel().open("127.0.0.1", listener.port()))
        return false;
    for (int i = 0; i < 500 && connection.channel().status() == CFStreamSocket::Status::Opening; ++i)
        platform::sleepMillis(10);
    return connection.channel().status() == CFStreamSocket::Status::Open;
}

TEST(RtmpConnection, ANetworkChangeTellsTheOwnerAndEndsAConnectionOfAnUnknownAddress)
{
    testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    const LinuxNetworkMonitor platformMonitor(nullptr);
    // The player's detector on this platform, as it answers before start.
    const ReachabilityNetworkDetector detector(nullptr, nullptr);
    const DeviceAddresses device;
    struct Case {
        const char* what;
        bool channelOpen;
        const NetworkMonitor* monitor;
        bool openAfter;
    };
    const Case cases[] = {
        // This platform's monitor knows no address, so a plain connection ends.
        {"an open channel, this platform's monitor", true, &platformMonitor, false},
        {"an open channel, the player's network detector", true, &detector, false},
        {"an open channel whose address the device still has", true, &device, true},
        {"an open channel and no monitor", true, nullptr, false},
        {"a channel never opened has no local address", false, &device, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLog owner;
        RtmpConnection connection(&owner);
        if (c.channelOpen) {
            ASSERT_TRUE(openTo(connection, listener));
            EXPECT_TRUE(connection.channel().localAddress().isValid());
        } else {
            EXPECT_FALSE(connection.channel().localAddress().isValid());
        }
        EXPECT_TRUE(connection.isOpen());
        connection.onNetworkChange(c.monitor);
        EXPECT_EQ(owner.posted, std::vector<std::string> {"NetConnection.Connect.NetworkChange status"});
        EXPECT_EQ(connection.isOpen(), c.openAfter);
        // A later change is told again; an ended connection stays ended.
        connection.onNetworkChange(&device);
        EXPECT_EQ(owner.posted.size(), 2u);
        EXPECT_EQ(connection.isOpen(), c.openAfter);
    }
}

TEST(RtmpConnection, AConnectionWithoutItsOwnerStillEnds)
{
    StatusLog owner;
    RtmpConnection connection(&owner);
    connection.detachOwner();
    connection.onNetworkChange(nullptr);
    EXPECT_TRUE(owner.posted.empty());
    EXPECT_FALSE(connection.isOpen());
}

TEST(RtmpConnectionList, EachConnectionStillListedHandlesTheChangeOnce)
{
    StatusLog first, second, third;
    RtmpConnection a(&first), b(&second), c(&third);
    RtmpConnectionList list;
    list.add(&a);
    list.add(&b);
    list.add(&b);
    list.add(&c);
    list.add(nullptr);
    EXPECT_EQ(list.size(), 3u);
    // The first one's owner lets the third go while the change is handled.
    first.then = [&] { list.remove(&c); };
    list.networkChanged(nullptr);
    EXPECT_EQ(first.posted.size(), 1u);
    EXPECT_EQ(second.posted.size(), 1u) << "listed twice, told once";
    EXPECT_TRUE(third.posted.empty()) << "gone before its turn";
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(c.isOpen());
    EXPECT_FALSE(list.contains(&c));
    list.remove(&a);
    list.remove(&b);
    EXPECT_EQ(list.size(), 0u);
}

} // namespace
} // namespace qnet
