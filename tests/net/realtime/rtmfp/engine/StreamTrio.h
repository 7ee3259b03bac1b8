#pragma once
// Three engine members on UDP loopback in one multicast group, A the one
// B and C are told of, and what their handles hear of streams.

#include "tests/net/realtime/rtmfp/engine/EngineMembers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Multicast, then the marker.
inline const std::string kMulticast = "G:010100";

// A publishes; B and C are told of A and join its group.
struct StreamTrio : EngineMembers {
    explicit StreamTrio(const std::string& specifier = kMulticast, uint32_t seed = 2781) : EngineMembers(3, seed)
    {
        if (!ready())
            return;
        for (int i = 0; i < 3; ++i)
            if (!(handle[i] = (*this)[size_t(i)].join(specifier)))
                return;
        const rtmfpgroup::WireAddress address = (*this)[0].address();
        handle[1]->core()->addNeighbor((*this)[0].identity(), &address);
        handle[2]->core()->addNeighbor((*this)[0].identity(), &address);
        advance(5000);
    }
    bool joined() const { return handle[0] && handle[1] && handle[2] && handle[0]->core()->neighborCount() >= 2; }
    bool send(int member, const std::string& message)
    {
        return handle[member]->sendStreamData(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    }
    // One message at a time, 200 ms apart, then three seconds for the
    // last to be fetched by whoever was not pushed it.
    void sendEach(int member, const std::vector<std::string>& messages)
    {
        for (const std::string& m : messages) {
            EXPECT_TRUE(send(member, m)) << m;
            advance(200);
        }
        advance(3000);
    }
    LoggingListener& log(int member) { return (*this)[size_t(member)].listener; }
    RtmfpGroupHandle* handle[3] {};
};

// The message texts of a stream log's "M" lines.
inline std::vector<std::string> messagesOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line[0] == 'M')
            out.push_back(line.substr(line.rfind(' ') + 1));
    return out;
}

inline std::string lastMessage(const LoggingListener& log)
{
    const std::vector<std::string> all = messagesOf(log.streamLines());
    return all.empty() ? std::string() : all.back();
}

inline std::vector<std::string> numbered(const std::string& prefix, int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

