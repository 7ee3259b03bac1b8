#pragma once
// A member that hears group datagrams without the wire: a socket factory
// that records what the group asks of it (sockets opened and closed,
// datagrams sent, on the manual clock), datagrams handed straight to the
// engine, and the Python builder of datagrams written from their format
// (tests/net/realtime/peers/group_datagram.py).

#include "tests/net/realtime/rtmfp/engine/EngineMembers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "net/realtime/rtmfp/engine/RtmfpMulticastSockets.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lanmember {

using namespace rtmfpgroup;

inline std::string hex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
inline std::string hex(const std::vector<uint8_t>& bytes) { return hex(bytes.data(), bytes.size()); }

inline std::vector<uint8_t> unhex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The Python builder's answers, one a request, in order.
inline std::vector<std::string> python(const std::vector<std::string>& requests)
{
    const std::string path = qx::test::temporaryPath("datagrams.txt");
    {
        std::ofstream out(path);
        for (const std::string& r : requests)
            out << r << "\n";
    }
    const qx::test::ToolRun run =
        qx::test::runShell(std::string("/usr/bin/python3 " QX_SOURCE_DIR "/tests/net/realtime/peers/group_datagram.py ") + path);
    EXPECT_TRUE(run.succeeded()) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), requests.size()) << run.output;
    lines.resize(requests.size());
    return lines;
}

struct RecordingSockets : RtmfpMulticastSockets {
    struct Opened {
        std::string group;
        std::string source;
        int32_t index;
    };
    struct Sent {
        int32_t at;
        std::string group;
        std::vector<uint8_t> bytes;
    };
    int32_t open(RtmfpEngine*, void*, const RtmfpSocketAddress& group, const RtmfpSocketAddress* source, int32_t index) override
    {
        Opened o { "", "", index };
        group.toText(o.group, false);
        if (source)
            source->toText(o.source, true);
        opened.push_back(o);
        return int32_t(opened.size() - 1);
    }
    void close(RtmfpEngine*, void*, int32_t handle) override { closed.push_back(handle); }
    bool send(RtmfpEngine*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& group) override
    {
        Sent s { *clock, "", std::vector<uint8_t>(bytes, bytes + length) };
        group.toText(s.group, false);
        sent.push_back(s);
        return true;
    }
    int32_t* clock = nullptr;
    std::vector<Opened> opened;
    std::vector<int32_t> closed;
    std::vector<Sent> sent;
};

struct LanMember : EngineMember {
    explicit LanMember(uint32_t seed) : EngineMember(seed)
    {
        sockets.clock = &host.clock;
        if (engine)
            engine->setMulticastSockets(&sockets, this);
    }
    // Moves the clock on 1 ms at a time until 'count' datagrams were sent
    // (at most 'bound' ms); false when they were not.
    bool runUntilSent(size_t count, int32_t bound)
    {
        for (int32_t i = 0; i < bound && sockets.sent.size() < count; ++i) {
            host.clock += 1;
            instance->runTimers();
        }
        return sockets.sent.size() >= count;
    }
    RtmfpGroup* group() const { return handles.empty() ? nullptr : handles.front()->group(); }
    int32_t index() const { return group()->multicastAddresses().begin()->first; }
    void hear(const std::vector<uint8_t>& datagram, const RtmfpSocketAddress& from)
    {
        engine->onMulticastDatagram(datagram.data(), datagram.size(), from, index());
    }
    int32_t untilNext() const
    {
        int32_t at = 0;
        EXPECT_TRUE(group()->nextAnnouncement(at));
        return at - host.clock;
    }
    RecordingSockets sockets;
};

inline RtmfpSocketAddress lanAddress(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&a));
}

inline std::string fingerprintHex(int i) { return hex(std::vector<uint8_t>(32, uint8_t(0x40 + i))); }

inline GroupBytes identityOf(const std::string& fingerprint)
{
    GroupBytes identity;
    EXPECT_TRUE(identityOfFingerprint(unhex(fingerprint), identity));
    return identity;
}

using Options = std::vector<std::pair<int, GroupBytes>>;

// Each option list as Python writes it, sealed with the specifier's keys;
// 'cut' appends a length that runs past the end.
inline std::vector<std::vector<uint8_t>> sealed(const std::string& specifier, const std::vector<Options>& lists, const std::vector<bool>& cut = {})
{
    std::vector<std::string> requests;
    for (const Options& list : lists) {
        std::string r = "options";
        for (const auto& [type, value] : list)
            r += " " + std::to_string(type) + ":" + hex(value);
        requests.push_back(r);
    }
    std::vector<std::string> seals;
    const std::vector<std::string> payloads = python(requests);
    for (size_t i = 0; i < payloads.size(); ++i)
        seals.push_back("seal " + specifier + " " + payloads[i] + (i < cut.size() && cut[i] ? "7f" : ""));
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& datagram : python(seals))
        out.push_back(unhex(datagram));
    return out;
}

// A stream fragment as a swarm's data message carries it ('following':
// the fragments of its message after it).
inline GroupBytes fragment(uint64_t index, const std::string& text, uint8_t flags = kFragmentFirst, uint64_t following = 0)
{
    GroupBytes out;
    writeSwarmData(flags, index, following, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    return out;
}

} // namespace lanmember
