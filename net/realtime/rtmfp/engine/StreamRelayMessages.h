#pragma once
// The messages of a stream relayed by the server, each led by a VLU type.
// From the server: 0x20 a stream fragment (the rest), 0x22 a VLU fragment
// number the server holds, 0x25 a request for a statistics report. To the
// server: 0x25 the report (options with VLU values, below), 0x2b a VLU
// fragment number asked for, 0x2d the VLU number a stream gave back when
// it refused a relayed fragment. The first message of a relay flow is the
// stream's description instead and is not read here.
//
// The report's options, in this order: 13 fragments and 14 bytes from IP
// multicast (only with IP multicast statistics), then 0 the highest
// fragment delivered, 1 fragments and 2 bytes delivered, 3 fragments and
// 4 bytes from the server, 5-12 the stream's peer counters (fragments
// then bytes: pushed to peers, requested by peers, pushed from peers,
// requested from peers).

#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"

#include <cstddef>
#include <cstdint>

namespace rtmfprelay {

enum RelayMessage : uint64_t {
    kRelayFragment = 0x20,
    kRelayHas = 0x22,
    kRelayReport = 0x25,
    kRelayFetch = 0x2b,
    kRelayRefused = 0x2d,
};

struct ServerRelayMessage {
    uint64_t type = 0;
    // 0x20: the fragment.
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    // 0x22: the number.
    uint64_t number = 0;
};
// False for a truncated type or a 0x22 without its number; other types
// are read with the rest as their bytes.
bool readServerRelayMessage(const uint8_t* bytes, size_t length, ServerRelayMessage* out);

// The server's flow back on a group's channel: a VLU type, then 0x0b a
// member to link with or 0x1b one only to record, each by the rest of
// the message (the member's fingerprint). Other types are read too, with
// no mode.
enum ChannelMessage : uint64_t {
    kChannelLinkMember = 0x0b,
    kChannelRecordMember = 0x1b,
};
struct ServerChannelMessage {
    uint64_t type = 0;
    // 0 link, 2 record only; -1 for another type.
    int mode = -1;
    const uint8_t* rest = nullptr;
    size_t length = 0;
};
// False for an empty message or a truncated type.
bool readServerChannelMessage(const uint8_t* bytes, size_t length, ServerChannelMessage* out);

// The type and one VLU number (0x2b, 0x2d).
void writeRelayNumber(uint64_t type, uint64_t number, GroupBytes& out);

struct RelayReport {
    bool hasIpMulticast = false;
    uint64_t ipMulticastFragments = 0, ipMulticastBytes = 0;
    uint64_t deliveredHighest = 0, deliveredFragments = 0, deliveredBytes = 0;
    uint64_t serverFragments = 0, serverBytes = 0;
    // The stream's own: its eight peer counters are reported.
    MulticastSwarm::Counters peers;
};
void writeRelayReport(const RelayReport& report, GroupBytes& out);

} // namespace rtmfprelay
