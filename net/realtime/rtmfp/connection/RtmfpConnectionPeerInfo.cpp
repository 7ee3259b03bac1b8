// The "setPeerInfo" command: the addresses this host may be reached at
// (the interface addresses with the sockets' ports, then the relay's,
// less loopback and link-local), sent to the server as AMF0 (type 20, or
// type 17 behind a 0 byte on a connection whose commands are AMF3).

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "legacy/formats/Amf0Markers.h"
#include "legacy/formats/Amf0Stream.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

namespace {

constexpr uint8_t kAmf0Command = 20;
constexpr uint8_t kAmf3Command = 17;

void writeString(legacy::Amf0Stream& out, const std::string& text)
{
    out.writeU8(legacy::kAmf0String);
    out.writeString(text, legacy::Amf0StringKind::Short);
}

} // namespace

std::vector<std::string> RtmfpConnection::announcedAddresses()
{
    std::vector<RtmfpSocketAddress*> local = rtmfpstream::localAddresses(m_sockets[0].port, m_sockets[1].port);
    auto* relayed = new RtmfpSocketAddress;
    if (relayedAddress(*relayed))
        local.push_back(relayed);
    else
        relayed->release();
    std::vector<std::string> out = rtmfpstream::peerInfoAddresses(std::vector<const RtmfpSocketAddress*>(local.begin(), local.end()));
    for (RtmfpSocketAddress* a : local)
        a->release();
    return out;
}

RtmfpStreamMessage RtmfpConnection::peerInfoMessage(const std::vector<std::string>& addresses, bool amf3Commands)
{
    legacy::Amf0Stream out;
    if (amf3Commands)
        out.writeU8(0);
    writeString(out, "setPeerInfo");
    out.writeU8(legacy::kAmf0Number);
    out.writeDouble(0);
    out.writeU8(legacy::kAmf0Null);
    for (const std::string& address : addresses)
        writeString(out, address);
    RtmfpStreamMessage message;
    message.type = amf3Commands ? kAmf3Command : kAmf0Command;
    message.payload = out.bytes();
    return message;
}

std::vector<std::string> RtmfpConnection::peerInfoAddresses()
{
    std::vector<std::string> out;
    callOnRtmfpThread([&] { out = announcedAddresses(); });
    return out;
}

bool RtmfpConnection::sendPeerInfo(bool amf3Commands)
{
    return post([this, amf3Commands] {
        if (m_serverFlow)
            send(nullptr, peerInfoMessage(announcedAddresses(), amf3Commands));
    });
}
