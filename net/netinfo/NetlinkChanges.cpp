#include "net/netinfo/NetlinkChanges.h"

#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace qnet {

NetlinkSummary summarizeNetlinkDatagram(const uint8_t* bytes, size_t length)
{
    NetlinkSummary out;
    size_t at = 0;
    while (length - at >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, bytes + at, sizeof header);   // the datagram need not be aligned
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - at) {
            out.truncated = true;
            return out;
        }
        const size_t body = header.nlmsg_len - sizeof(nlmsghdr);
        ++out.messages;
        switch (header.nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
            out.linkChanges += body >= sizeof(ifinfomsg) ? 1 : 0;
            break;
        case RTM_NEWADDR:
        case RTM_DELADDR:
            out.addressChanges += body >= sizeof(ifaddrmsg) ? 1 : 0;
            break;
        default:
            break;
        }
        if (header.nlmsg_type == NLMSG_DONE)
            return out;
        // Messages are padded to 4 bytes; the last one may end the datagram unpadded.
        const size_t step = NLMSG_ALIGN(size_t(header.nlmsg_len));
        if (step >= length - at)
            return out;
        at += step;
    }
    // Fewer bytes left than a header.
    out.truncated = at < length;
    return out;
}

} // namespace qnet
