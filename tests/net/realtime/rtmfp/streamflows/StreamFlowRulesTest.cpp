// The rules the connection adapter carries stream messages by: one table
// of message kinds, priorities, buffers and reliability; the keepalive
// event; the addresses a server flow tries; and the local addresses
// "setPeerInfo" announces, checked against iproute2's own list.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/streamflows/Iproute2Addresses.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace rtmfpstream;

// Walks one table through messageKind, flowPriority, sendBufferCapacity, sentPartially and
// messageLimits. The kind found from the type byte feeds the later calls, so a wrong kind shows up
// in several checks of the same row.
TEST(RtmfpStreamFlowRules, KindsPrioritiesBuffersAndReliability)
{
    struct Case {
        const char* name;
        uint8_t type;
        // Changes the expected priority only: a data message on the connection's own flow gets 7,
        // one on another flow 5.
        bool connectionFlow;
        // Audio rows carry the codec in the high four bits (0xaf is codec 10, 0x6e codec 6), video
        // rows in the low four (0x17 is codec 7, 0x13 codec 3).
        uint8_t firstByte;   // the payload's codec byte
        Reliability reliable;
        int kind;
        int priority;
        uint32_t buffer;
        bool partial;
    };
    // With no flag set, the codec alone decides whether audio and video go partially. Each of the
    // other three objects sets one flag, which turns the partial rows of its own kind reliable.
    const Reliability none;
    Reliability audio;
    audio.audio = true;
    Reliability video;
    video.video = true;
    Reliability data;
    data.data = true;
    // Types 40 and 41 must land in the same kinds as 8 and 9. Type 23 fits none of the media or
    // data kinds and is expected as kOther with the lowest priority, 3.
    const Case cases[] = {
        { "AAC audio is sent reliably", 8, false, 0xaf, none, kAudio, 6, 131072, false },
        { "codec 6 audio partially", 8, false, 0x6e, none, kAudio, 6, 131072, true },
        { "codec 6 with audio reliable", 8, false, 0x6e, audio, kAudio, 6, 131072, false },
        { "Speex (11) partially", 40, false, 0xb2, none, kAudio, 6, 131072, true },
        { "G.711 (7) partially", 8, false, 0x72, none, kAudio, 6, 131072, true },
        { "MP3 (2) reliably", 8, false, 0x2f, none, kAudio, 6, 131072, false },
        { "AVC video partially", 9, false, 0x17, none, kVideo, 4, 131072, true },
        { "H.263 (2) video partially", 9, false, 0x22, none, kVideo, 4, 131072, true },
        { "AVC with video reliable", 41, false, 0x27, video, kVideo, 4, 131072, false },
        { "screen video (3) reliably", 9, false, 0x13, none, kVideo, 4, 131072, false },
        { "a data message of stream 1", 18, false, 0x02, none, kData, 5, kUnlimitedBuffer, true },
        { "data with data reliable", 18, false, 0x02, data, kData, 5, kUnlimitedBuffer, false },
        { "a command on the connection's own flow", 20, true, 0x02, data, kData, 7, kUnlimitedBuffer, false },
        { "type 23", 23, false, 0x00, none, kOther, 3, 131072, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int kind = messageKind(c.type);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(flowPriority(kind, c.connectionFlow), c.priority);
        EXPECT_EQ(sendBufferCapacity(kind), c.buffer);
        // The second byte is the same in every row, so nothing here shows whether it matters.
        const uint8_t payload[2] = { c.firstByte, 0x01 };
        EXPECT_EQ(sentPartially(kind, payload, sizeof payload, c.reliable), c.partial);
        // With a timeout of 400 a partial message still gets 1000 to start and no finish limit of
        // its own (-1). A reliable one has -2 in both places.
        const MessageLimits limits = messageLimits(c.partial, 400);
        EXPECT_EQ(limits.startWithin, c.partial ? 1000 : -2);
        EXPECT_EQ(limits.finishWithin, c.partial ? -1 : -2);
    }
    // Media without a codec byte is sent reliably; a long retransmission
    // timeout is the start limit.
    EXPECT_FALSE(sentPartially(kAudio, nullptr, 0, none));
    // 2500 is above the 1000 expected for a timeout of 400, so here the timeout itself must come
    // back.
    EXPECT_EQ(messageLimits(true, 2500).startWithin, 2500);
}

TEST(RtmfpStreamFlowRules, KeepaliveEventsAreClamped)
{
    // Rejected rows leave server and peer at 0, because the loop compares them only when the event
    // was read.
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        bool read;
        int32_t server = 0;
        int32_t peer = 0;
    };
    // The payload is a two-byte event number, 0x0029, then two big-endian 32-bit times, server
    // first. 0x000003e8 is 1000 and is raised to 5000; 0x00061a80 is 400000 and is lowered to
    // 300000. 0xffffffff must clamp to the upper bound, which it would not do if it were read as
    // the signed value -1. The short row has nine of the ten bytes.
    const std::vector<Case> cases = {
        { "1000 and 400000", { 0x00, 0x29, 0, 0, 0x03, 0xe8, 0, 0x06, 0x1a, 0x80 }, true, 5000, 300000 },
        { "inside the bounds", { 0x00, 0x29, 0, 0, 0x4e, 0x20, 0, 0, 0x75, 0x30 }, true, 20000, 30000 },
        { "past 31 bits", { 0x00, 0x29, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 }, true, 300000, 5000 },
        { "cut short", { 0x00, 0x29, 0, 0, 0x03, 0xe8, 0, 0x06, 0x1a }, false },
        { "another event", { 0x00, 0x22, 0, 0, 0x03, 0xe8, 0, 0x06, 0x1a, 0x80 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -1, so a successful read that left one of the two times unset would fail.
        KeepaliveTimers timers { -1, -1 };
        ASSERT_EQ(readKeepaliveEvent(c.payload.data(), c.payload.size(), &timers), c.read);
        if (c.read) {
            EXPECT_EQ(timers.server, c.server);
            EXPECT_EQ(timers.peer, c.peer);
        }
    }
}

// Builds the linked addrinfo list a resolver would return, without a lookup. The entries point
// into both vectors, so these are sized before the loop and must not grow afterwards; a copy of
// the object would still point into the original's vectors. The texts must be numeric addresses.
struct Resolved {
    std::vector<sockaddr_storage> storage;
    std::vector<addrinfo> entries;
    explicit Resolved(const std::vector<std::string>& texts) : storage(texts.size()), entries(texts.size())
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            addrinfo& e = entries[i];
            if (texts[i].find(':') != std::string::npos) {
                auto* a = reinterpret_cast<sockaddr_in6*>(&storage[i]);
                a->sin6_family = AF_INET6;
                a->sin6_port = htons(1935);
                inet_pton(AF_INET6, texts[i].c_str(), &a->sin6_addr);
                e.ai_family = AF_INET6;
                e.ai_addrlen = sizeof *a;
            } else {
                auto* a = reinterpret_cast<sockaddr_in*>(&storage[i]);
                a->sin_family = AF_INET;
                a->sin_port = htons(1935);
                inet_pton(AF_INET, texts[i].c_str(), &a->sin_addr);
                e.ai_family = AF_INET;
                e.ai_addrlen = sizeof *a;
            }
            e.ai_addr = reinterpret_cast<sockaddr*>(&storage[i]);
            // The last entry ends the chain with null, which is where a walk over the list stops.
            e.ai_next = i + 1 < texts.size() ? &entries[i + 1] : nullptr;
        }
    }
};

using RtmfpStreamFlowAddresses = RtmfpHeapTest;

TEST_F(RtmfpStreamFlowAddresses, EightIPv4AndTwoIPv6AreTriedAsSixAndTwo)
{
    const Resolved resolved({ "192.0.2.1", "2001:db8::1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5", "192.0.2.6",
                              "192.0.2.7", "2001:db8::2", "192.0.2.8" });
    RtmfpList* list = serverCandidates(resolved.entries.data());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> tried;
    // Handles are positive; next(0) gives the first one, and a result of 0 or less ends the walk.
    for (int32_t h = list->next(0); h > 0; h = list->next(h)) {
        std::string text;
        static_cast<RtmfpSocketAddress*>(list->get(h))->toText(text, false);
        tried.push_back(text);
    }
    EXPECT_EQ(tried, (std::vector<std::string> { "192.0.2.1:1935", "[2001:db8::1]:1935", "192.0.2.2:1935", "192.0.2.3:1935",
                                                 "192.0.2.4:1935", "192.0.2.5:1935", "192.0.2.6:1935", "[2001:db8::2]:1935" }));
    list->release();
}

RtmfpSocketAddress* addressOf(const std::string& text, uint16_t port)
{
    const Resolved r({ text });
    auto* a = new RtmfpSocketAddress(r.entries[0].ai_addr);
    // Replaces the 1935 that Resolved filled in. The caller owns the returned address and has to
    // release it.
    a->setPort(port);
    return a;
}

TEST_F(RtmfpStreamFlowAddresses, PeerInfoLeavesOutLoopbackAndLinkLocal)
{
    // The rows sit on the edges of the ranges: febf::1 is still link-local, fec0::1 is just past
    // it. The unspecified addresses are left out too, and an IPv4-mapped address is judged by the
    // IPv4 address inside it.
    const std::vector<std::pair<std::string, bool>> cases = {
        { "192.0.2.10", true }, { "127.0.0.1", false }, { "127.255.0.9", false }, { "169.254.3.4", false }, { "0.0.0.0", false },
        { "10.1.2.3", true }, { "2001:db8::5", true }, { "::1", false }, { "fe80::1", false }, { "febf::1", false }, { "fec0::1", true },
        { "::", false }, { "::ffff:127.0.0.1", false }, { "::ffff:192.0.2.9", true },
    };
    // The same pointers twice: one list to release at the end, one with the const element type
    // that peerInfoAddresses takes.
    std::vector<RtmfpSocketAddress*> owned;
    std::vector<const RtmfpSocketAddress*> local;
    for (const auto& [text, announced] : cases) {
        owned.push_back(addressOf(text, 40000));
        local.push_back(owned.back());
        EXPECT_EQ(announceable(*owned.back()), announced) << text;
    }
    // The kept addresses come out in the order of the table, and the mapped one is written as
    // IPv6, in brackets.
    EXPECT_EQ(peerInfoAddresses(local), (std::vector<std::string> { "192.0.2.10:40000", "10.1.2.3:40000", "[2001:db8::5]:40000",
                                                                    "[fec0::1]:40000", "[::ffff:192.0.2.9]:40000" }));
    for (RtmfpSocketAddress* a : owned)
        a->release();
}

// This host's addresses as iproute2 lists them, less loopback and
// link-local, are the ones announced (each family with its socket's port).
TEST_F(RtmfpStreamFlowAddresses, AnnouncedAddressesMatchIproute2)
{
    // The two ports differ, so an address paired with the other family's port cannot match.
    std::vector<RtmfpSocketAddress*> local = localAddresses(40001, 40002);
    std::vector<const RtmfpSocketAddress*> view(local.begin(), local.end());
    std::vector<std::string> announced = peerInfoAddresses(view);
    for (RtmfpSocketAddress* a : local)
        a->release();
    // Within a family both lists follow the interfaces; compare as sets.
    std::sort(announced.begin(), announced.end());
    // Sorting keeps duplicates, so an address announced more often than iproute2 lists it fails as
    // well.
    EXPECT_EQ(announced, iproute2PeerInfo(40001, 40002));
}

} // namespace
