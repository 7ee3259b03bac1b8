// The device's network facts against the system's own tools: the proxy
// read from the environment, the interface addresses against iproute2's
// JSON listing, and the change-message reader over the kernel's real dump
// replies and over broken datagrams.

#include "net/monitor/ReachabilityNetworkDetector.h"
#include "net/netinfo/InterfaceAddresses.h"
#include "net/netinfo/NetlinkChanges.h"
#include "net/netinfo/SystemProxyServer.h"
#include "platform/runloop/RunLoop.h"
#include "tests/net/netinfo/ProxyEnvironment.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qnet;

// Returns what the command printed, or an empty string if the pipe can't be opened. The exit
// status isn't looked at, so a tool that fails shows up as missing output.
std::string runText(const std::string& command)
{
    std::string out;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    qx::test::closeToolOutput(pipe);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

// The addresses iproute2 reports for "inet" or "inet6", one a line.
std::vector<std::string> ipAddresses(const char* family)
{
    // The script is passed to the shell between double quotes, so its Python strings use single
    // quotes only; a double quote or a dollar sign here would be taken by the shell.
    const std::string script = std::string("import json,sys\n"
                                           "for i in json.load(sys.stdin):\n"
                                           "  for a in i.get('addr_info', []):\n"
                                           "    if a.get('family') == '") + family + "': print(a['local'])\n";
    return lines(runText("ip -j addr | /usr/bin/python3 -c \"" + script + "\""));
}

std::string addressText(const SocketAddress& address)
{
    // The buffer for the longer IPv6 form also holds an IPv4 address. It starts zeroed, so a
    // failed inet_ntop gives an empty string. Whatever is not AF_INET is read as IPv6.
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* sa = address.systemAddress();
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
    return text;
}

using Environment = qnet::testing::ProxyEnvironment;

TEST(SystemProxyServer, TheEnvironmentsHttpProxyServesPlainRequestsOnly)
{
    Environment saved;
    struct Case {
        const char* lower;
        const char* upper;
        int plain;
        const char* host;
        int32_t port;
    };
    // Each row refreshes the settings of one server, in order: a row that
    // names no usable host or port keeps the previous one.
    const Case cases[] = {
        {"http://127.0.0.1:8080", nullptr, 1, "127.0.0.1", 8080},
        {"http://127.0.0.1:0", nullptr, 0, nullptr, 0},
        {nullptr, "proxy.example:3128", 1, "proxy.example", 3128},
        {"lower.example:81", "upper.example:82", 1, "lower.example", 81},
        {"http://user:secret@[::1]:8118/", nullptr, 1, "::1", 8118},
        {"http://other.example:port", nullptr, 1, "other.example", 8118},
        {nullptr, nullptr, 0, nullptr, 0},
        {"", "", 0, nullptr, 0},
        {"http://back.example:9000", nullptr, 1, "back.example", 9000},
    };
    // One server lives through all the rows, so their order matters: the row whose port is the
    // word "port" takes the new host but keeps 8118 from the row before it. Port 0 gives no proxy,
    // nor do two empty or absent variables, and the lower-case name wins when both are set.
    SystemProxyServer server;
    for (const Case& c : cases) {
        Environment::set("http_proxy", c.lower);
        Environment::set("HTTP_PROXY", c.upper);
        server.refreshSettings();
        std::string host = "untouched";
        int32_t port = -1;
        const std::string row = std::string(c.lower ? c.lower : "-") + " / " + (c.upper ? c.upper : "-");
        ASSERT_EQ(server.getProxyForHost("example.org", 80, false, host, port), c.plain) << row;
        if (c.plain) {
            EXPECT_EQ(host, c.host) << row;
            EXPECT_EQ(port, c.port) << row;
        }
        // The same settings asked for a secure request on port 443: the answer is 0 in each row,
        // also where the plain request has a proxy.
        EXPECT_EQ(server.getProxyForHost("example.org", 443, true, host, port), 0) << row;
    }
    EXPECT_EQ(server.createChangeNotifier(), 1001);
    // A fresh server reads the environment at construction.
    Environment::set("http_proxy", "http://127.0.0.1:8080");
    std::string host;
    int32_t port = 0;
    EXPECT_EQ(SystemProxyServer().getProxyForHost("h", 1, false, host, port), 1);
    EXPECT_EQ(port, 8080);
}

TEST(InterfaceAddresses, EachFamilyListsWhatIproute2ReportsWithTheSocketsPort)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    // sin_port was left 0, so bind let the kernel choose a free port; getsockname reads it back in
    // network byte order. The listing must attach this port to each address, the IPv6 ones too,
    // although the socket is IPv4.
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    const uint16_t port = ntohs(local.sin_port);

    struct Case {
        int32_t family;
        std::vector<std::string> expected;
    };
    std::vector<std::string> v4 = ipAddresses("inet"), v6 = ipAddresses("inet6"), both = v4;
    ASSERT_FALSE(v4.empty());   // the loopback interface at least
    both.insert(both.end(), v6.begin(), v6.end());
    for (Case c : {Case {kFamilyIPv4, v4}, Case {kFamilyIPv6, v6}, Case {kFamilyAny, both}}) {
        // Starts with a leftover entry: the call has to replace the contents, or the listing would
        // have one address too many. It returns false when a family has no addresses, as on a host
        // without IPv6.
        std::vector<SocketAddress> entries {SocketAddress()};
        EXPECT_EQ(listInterfaceAddresses(fd, c.family, entries), !c.expected.empty()) << c.family;
        std::vector<std::string> listed;
        for (const SocketAddress& entry : entries) {
            listed.push_back(addressText(entry));
            EXPECT_EQ(entry.port(), port) << listed.back();
            EXPECT_EQ(entry.family(), c.family == kFamilyAny ? entry.family() : c.family);
            EXPECT_EQ(entry.length(), entry.family() == kFamilyIPv4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        }
        // The listing and the tool need not agree on order. Sorting both keeps duplicates, so a
        // missing or doubled address still shows.
        std::sort(listed.begin(), listed.end());
        std::sort(c.expected.begin(), c.expected.end());
        EXPECT_EQ(listed, c.expected) << c.family;
    }
    // No socket: port 0. Another family: nothing.
    std::vector<SocketAddress> entries;
    ASSERT_TRUE(listInterfaceAddresses(-1, kFamilyIPv4, entries));
    EXPECT_EQ(entries[0].port(), 0);
    EXPECT_FALSE(listInterfaceAddresses(fd, 17, entries));
    EXPECT_TRUE(entries.empty());
    close(fd);
}

// The kernel's reply datagrams to one dump request ('type': RTM_GETLINK or
// RTM_GETADDR), up to and with NLMSG_DONE.
std::vector<std::vector<uint8_t>> dumpReplies(uint16_t type)
{
    // Stays empty if the socket or the send fails; callers assert that there is at least one reply
    // before they use it.
    std::vector<std::vector<uint8_t>> out;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return out;
    // A header of 16 bytes and a body of 1, padded to 20 for the header's alignment; nlmsg_len
    // declares the padded size, and send passes the same number of bytes.
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.rtgen_family = AF_UNSPEC;
    if (send(fd, &request, sizeof request, 0) != ssize_t(sizeof request)) {
        close(fd);
        return out;
    }
    // A dump can take several datagrams, each read into a buffer of its own. The bound stops the
    // collecting if NLMSG_DONE doesn't turn up in 1000 of them, and a failed recv ends it with
    // what has arrived.
    for (int i = 0; i < 1000; ++i) {
        std::vector<uint8_t> buffer(65536);
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        buffer.resize(size_t(n));
        out.push_back(buffer);
        const auto* last = reinterpret_cast<const nlmsghdr*>(buffer.data());
        bool done = false;
        // One datagram can hold several messages. NLMSG_NEXT steps over the aligned length and
        // lowers left, and NLMSG_OK ends the walk at a message that doesn't fit in what remains.
        for (size_t left = buffer.size(); NLMSG_OK(last, left); last = NLMSG_NEXT(last, left))
            done = done || last->nlmsg_type == NLMSG_DONE;
        if (done)
            break;
    }
    close(fd);
    return out;
}

TEST(NetlinkChanges, TheKernelsDumpRepliesCountEveryLinkAndAddress)
{
    const size_t links = lines(runText("ip -j link | /usr/bin/python3 -c \"import json,sys\nfor l in json.load(sys.stdin): print(l['ifname'])\"")).size();
    const size_t addresses = ipAddresses("inet").size() + ipAddresses("inet6").size();
    ASSERT_GT(links, 0u);
    struct Case {
        uint16_t request;
        size_t linkChanges;
        size_t addressChanges;
    };
    // The kernel answers a dump with the same RTM_NEWLINK or RTM_NEWADDR messages it sends for a
    // change, so the reader counts one change per existing link or address. The counts are summed
    // because the dump may spread its messages over several datagrams.
    for (const Case& c : {Case {RTM_GETLINK, links, 0}, Case {RTM_GETADDR, 0, addresses}}) {
        const std::vector<std::vector<uint8_t>> replies = dumpReplies(c.request);
        ASSERT_FALSE(replies.empty());
        size_t linkChanges = 0, addressChanges = 0;
        for (const std::vector<uint8_t>& datagram : replies) {
            const NetlinkSummary summary = summarizeNetlinkDatagram(datagram.data(), datagram.size());
            EXPECT_FALSE(summary.truncated);
            linkChanges += summary.linkChanges;
            addressChanges += summary.addressChanges;
        }
        EXPECT_EQ(linkChanges, c.linkChanges) << c.request;
        EXPECT_EQ(addressChanges, c.addressChanges) << c.request;
    }
}

// The declared length is set apart from the true size, so that a test can make a header lie about
// its message. The body is all zeros.
std::vector<uint8_t> message(uint16_t type, uint32_t declaredLength, size_t bodyBytes)
{
    std::vector<uint8_t> out(sizeof(nlmsghdr) + bodyBytes, 0);
    nlmsghdr header {};
    header.nlmsg_len = declaredLength;
    header.nlmsg_type = type;
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

TEST(NetlinkChanges, BrokenDatagramsEndTheWalkAndCountOnlyWholeMessages)
{
    // 16 bytes of header and 8 of ifaddrmsg make 24. This and the other joined lengths are
    // multiples of 4, so the next message starts right where the aligned step lands and join needs
    // no padding.
    const uint32_t whole = uint32_t(sizeof(nlmsghdr) + sizeof(ifaddrmsg));
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        uint32_t messages;
        uint32_t changes;
        bool truncated;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A message counts once its header and declared length fit; it counts as a change only if its
    // fixed record fits as well. So an RTM_NEWADDR of 16 + 4 bytes is one message and no change,
    // yet not truncated. In the row with two good messages the walk passes 24 and 32 bytes, then
    // meets a declared length of 0, keeps the two it has and reports truncation.
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0, false},
        {"stray bytes", std::vector<uint8_t>(10, 0xff), 0, 0, true},
        {"length below a header", message(RTM_NEWADDR, 8, sizeof(ifaddrmsg)), 0, 0, true},
        {"length beyond the datagram", message(RTM_NEWADDR, 4096, sizeof(ifaddrmsg)), 0, 0, true},
        {"address without its record", message(RTM_NEWADDR, sizeof(nlmsghdr) + 4, 4), 1, 0, false},
        {"whole address", message(RTM_DELADDR, whole, sizeof(ifaddrmsg)), 1, 1, false},
        {"a route is no change", message(RTM_NEWROUTE, sizeof(nlmsghdr) + sizeof(rtmsg), sizeof(rtmsg)), 1, 0, false},
        {"two, then a broken one",
         join(join(message(RTM_NEWADDR, whole, sizeof(ifaddrmsg)), message(RTM_NEWLINK, sizeof(nlmsghdr) + sizeof(ifinfomsg), sizeof(ifinfomsg))),
              message(RTM_NEWADDR, 0, 0)),
         2, 2, true},
        {"done ends the walk", join(message(NLMSG_DONE, sizeof(nlmsghdr), 0), message(RTM_NEWADDR, whole, sizeof(ifaddrmsg))), 1, 0, false},
    };
    for (const Case& c : cases) {
        const NetlinkSummary s = summarizeNetlinkDatagram(c.datagram.data(), c.datagram.size());
        EXPECT_EQ(s.messages, c.messages) << c.what;
        EXPECT_EQ(s.linkChanges + s.addressChanges, c.changes) << c.what;
        EXPECT_EQ(s.truncated, c.truncated) << c.what;
    }
    // A real reply cut at every length never counts a message it lost.
    const std::vector<std::vector<uint8_t>> replies = dumpReplies(RTM_GETADDR);
    ASSERT_FALSE(replies.empty());
    const std::vector<uint8_t>& full = replies[0];
    const uint32_t all = summarizeNetlinkDatagram(full.data(), full.size()).addressChanges;
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        // Copied to a vector of its exact size, so a read past the cut would leave the allocation
        // instead of finding the rest of the real reply.
        std::vector<uint8_t> part(full.begin(), full.begin() + cut);
        EXPECT_LE(summarizeNetlinkDatagram(part.data(), part.size()).addressChanges, all) << cut;
    }
}

class CountingListener : public ReachabilityListener {
public:
    void onReachabilityChanged() override { ++told; }
    int told = 0;
};

TEST(ReachabilityNetworkDetector, JoinsTheRunLoopAndTellsItsOwnerOfLinkAndAddressMessages)
{
    CountingListener owner;
    platform::RunLoop loop;
    {
        // The loop is declared first and outlives the detector, which ends with this inner scope
        // so that the loop can run another turn without it.
        ReachabilityNetworkDetector detector(&owner, &loop);
        EXPECT_FALSE(detector.isScheduled());
        detector.start();
        ASSERT_TRUE(detector.isScheduled());
        detector.start();   // a second start opens nothing more
        // Lets changes already waiting on the socket be told before the count is read, so the
        // steps below measure handleDatagram alone.
        loop.runOnce(0);
        const int before = owner.told;
        const std::vector<std::vector<uint8_t>> addresses = dumpReplies(RTM_GETADDR);
        ASSERT_FALSE(addresses.empty());
        // The reply may carry several address messages, yet the owner is told once for the whole
        // datagram.
        EXPECT_TRUE(detector.handleDatagram(addresses[0].data(), addresses[0].size()));
        EXPECT_EQ(owner.told, before + 1);
        const std::vector<uint8_t> route = message(RTM_NEWROUTE, sizeof(nlmsghdr) + sizeof(rtmsg), sizeof(rtmsg));
        EXPECT_FALSE(detector.handleDatagram(route.data(), route.size()));
        EXPECT_EQ(owner.told, before + 1);
    }
    // The detector left the loop: a turn after it went asks nothing freed.
    loop.runOnce(0);
    // Without a loop nothing is scheduled.
    ReachabilityNetworkDetector unscheduled(&owner, nullptr);
    unscheduled.start();
    EXPECT_FALSE(unscheduled.isScheduled());
}

} // namespace

// Real kernel changes, made in a network namespace of the test's own (the
// private-netns.sh wrapper runs the program there; elsewhere the test is
// skipped, since it would change the host's network): each change reaches
// the detector's socket and is told once, on the loop turn after it; a
// turn with nothing new tells nothing.
TEST(PrivateNetworkNamespace, TheDetectorReadsEachKernelChangeFromItsSocket)
{
    if (!std::getenv("QX_IN_PRIVATE_NETNS"))
        GTEST_SKIP() << "runs only in a network namespace of its own (private-netns.sh)";
    CountingListener owner;
    platform::RunLoop loop;
    ReachabilityNetworkDetector detector(&owner, &loop);
    detector.start();
    ASSERT_TRUE(detector.isScheduled());
    loop.runOnce(0);
    ASSERT_EQ(owner.told, 0) << "nothing changed yet";
    const char* changes[] = {
        "ip link set lo up",                    // a link message (and the loopback's addresses)
        "ip addr add 10.77.0.1/32 dev lo",      // an IPv4 address
        "ip -6 addr add fd00:77::1/128 dev lo", // an IPv6 address
        "ip addr del 10.77.0.1/32 dev lo",      // an address goes
    };
    // Goes up by one for each command, even one that raises several messages: bringing lo up makes
    // link and address messages, which are told together in one turn. The commands must keep their
    // order, since the last deletes what the second added.
    int expected = 0;
    for (const char* change : changes) {
        ASSERT_EQ(qx::test::shell(change), 0) << change;
        loop.runOnce(0);
        EXPECT_EQ(owner.told, ++expected) << change;
        loop.runOnce(0);
        EXPECT_EQ(owner.told, expected) << "a quiet turn after " << change;
    }
    // The namespace's IPv4 addresses are now exactly the loopback's and
    // the one added last: the listing follows the change.
    ASSERT_EQ(qx::test::shell("ip addr add 10.77.0.2/32 dev lo"), 0);
    loop.runOnce(0);
    EXPECT_EQ(owner.told, expected + 1);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    std::vector<SocketAddress> entries;
    ASSERT_TRUE(listInterfaceAddresses(fd, kFamilyIPv4, entries));
    std::vector<std::string> listed;
    for (const SocketAddress& entry : entries)
        listed.push_back(addressText(entry));
    std::sort(listed.begin(), listed.end());
    // In string order, as the list was sorted. The line below compares with iproute2's own order,
    // in which the loopback's address comes first; the address deleted above must be in neither.
    EXPECT_EQ(listed, (std::vector<std::string> {"10.77.0.2", "127.0.0.1"}));
    EXPECT_EQ(ipAddresses("inet"), (std::vector<std::string> {"127.0.0.1", "10.77.0.2"}));
    close(fd);
}
