// Route-netlink datagrams of any bytes: the walk stays inside the datagram
// and never counts more changes than whole messages.

#include "net/netinfo/NetlinkChanges.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly 'size' bytes, so a read past the end is caught.
    std::vector<uint8_t> datagram(data, data + size);
    const qnet::NetlinkSummary summary = qnet::summarizeNetlinkDatagram(datagram.data(), datagram.size());
    if (summary.linkChanges + summary.addressChanges > summary.messages || summary.messages * 16 > size)
        std::abort();
    return 0;
}
