#include "net/realtime/rtmfp/engine/StreamRelayMessages.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

namespace rtmfprelay {

namespace {

void appendNumberOption(uint64_t type, uint64_t value, GroupBytes& out)
{
    GroupBytes number;
    rtmfpgroup::appendVlu(value, number);
    rtmfpgroup::appendOption(type, number.data(), number.size(), out);
}

} // namespace

bool readServerRelayMessage(const uint8_t* bytes, size_t length, ServerRelayMessage* out)
{
    *out = ServerRelayMessage {};
    if (!bytes || !length)
        return false;
    const uint8_t* end = bytes + length;
    const int typeBytes = vluDecode(bytes, &out->type, end);
    if (typeBytes <= 0)
        return false;
    const uint8_t* rest = bytes + typeBytes;
    if (out->type == kRelayHas)
        return rest < end && vluDecode(rest, &out->number, end) > 0;
    out->bytes = rest;
    out->length = size_t(end - rest);
    return true;
}

bool readServerChannelMessage(const uint8_t* bytes, size_t length, ServerChannelMessage* out)
{
    *out = ServerChannelMessage {};
    if (!bytes || !length)
        return false;
    const int typeBytes = vluDecode(bytes, &out->type, bytes + length);
    if (typeBytes <= 0)
        return false;
    out->rest = bytes + typeBytes;
    out->length = length - size_t(typeBytes);
    if (out->type == kChannelLinkMember)
        out->mode = 0;
    else if (out->type == kChannelRecordMember)
        out->mode = 2;
    return true;
}

void writeRelayNumber(uint64_t type, uint64_t number, GroupBytes& out)
{
    rtmfpgroup::appendVlu(type, out);
    rtmfpgroup::appendVlu(number, out);
}

void writeRelayReport(const RelayReport& r, GroupBytes& out)
{
    rtmfpgroup::appendVlu(kRelayReport, out);
    if (r.hasIpMulticast) {
        appendNumberOption(13, r.ipMulticastFragments, out);
        appendNumberOption(14, r.ipMulticastBytes, out);
    }
    const MulticastSwarm::Counters& c = r.peers;
    const uint64_t values[] = { r.deliveredHighest,          r.deliveredFragments,       r.deliveredBytes,
                                r.serverFragments,           r.serverBytes,              c.fragmentsPushedToPeers,
                                c.bytesPushedToPeers,        c.fragmentsRequestedByPeers, c.bytesRequestedByPeers,
                                c.fragmentsPushedFromPeers,  c.bytesPushedFromPeers,     c.fragmentsRequestedFromPeers,
                                c.bytesRequestedFromPeers };
    for (uint64_t type = 0; type < sizeof values / sizeof values[0]; ++type)
        appendNumberOption(type, values[type], out);
}

} // namespace rtmfprelay
