#pragma once
// The connection of a legacy-engine XML socket: a TCP stream whose bytes
// are cut into messages at each zero byte (XmlSocketFraming: decoded for
// content of version 6 and later, passed on unchanged before), reported to
// its owner, the legacy object, through the callbacks below. A message
// that grows past 16 MiB without its zero byte ends the connection as a
// close ("onClose"). Sends buffer the values' texts and one zero byte,
// only while connecting to an address or connected.
//
// The owner is the legacy engine's XMLSocket object, reached through the
// XMLSocketOwner seam below (LegacyXMLSocket.h).

#include "player/core/sockets/TCPSocketStream.h"
#include "net/script/xmlsocket/XmlSocketFraming.h"

#include <string>
#include <vector>

namespace coreplayer {

class XMLSocketOwner {
public:
    virtual ~XMLSocketOwner() = default;
    virtual void xmlSocketConnected(bool success) = 0;
    virtual void xmlSocketData(const std::string& text) = 0;
    virtual void xmlSocketClosed() = 0;
    // The stream was cancelled while attached (it closed, failed or the
    // player ended): the manager deletes it, so the owner lets it go.
    virtual void xmlSocketEnded() { }
};

class XMLSocketStream final : public TCPSocketStream {
public:

    XMLSocketStream(CorePlayer* player, XMLSocketOwner& owner, bool useCodePage);
    ~XMLSocketStream() override;

    // Nothing more reaches the owner; the manager deletes the stream.
    void detach();
    bool attached() const { return m_owner != nullptr; }

    // The texts, then one zero byte, flushed; false (nothing buffered)
    // unless connecting to an address or connected.
    bool sendMessage(const std::vector<std::string>& texts);

    void onConnect(bool failed) override;
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override;
    void onClose() override;
    void onCancel() override;

private:
    XMLSocketOwner* m_owner;
    bool m_useCodePage;
    XmlSocketFraming m_framing;
};

} // namespace coreplayer
