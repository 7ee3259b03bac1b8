#pragma once
// The kernel's route-netlink notifications read for one question: did a
// link or an address come, go or change? A datagram is a run of netlink
// messages; each header is checked against what is left of the datagram
// before it is read, so a short or lying datagram ends the walk.

#include <cstddef>
#include <cstdint>

namespace qnet {

struct NetlinkSummary {
    // Messages read whole before the walk ended.
    uint32_t messages = 0;
    // Of them, link (RTM_NEWLINK, RTM_DELLINK) and address (RTM_NEWADDR,
    // RTM_DELADDR) messages whose body holds the message's fixed record.
    uint32_t linkChanges = 0;
    uint32_t addressChanges = 0;
    // The walk stopped at a malformed header (a length below the header's
    // or beyond the datagram).
    bool truncated = false;

    bool changed() const { return linkChanges + addressChanges > 0; }
};

NetlinkSummary summarizeNetlinkDatagram(const uint8_t* bytes, size_t length);

} // namespace qnet
