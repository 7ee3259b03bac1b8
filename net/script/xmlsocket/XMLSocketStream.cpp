/*
 * Bridges a TCP stream to its owner: incoming bytes go through the framing, which hands back
 * complete messages, while connect, close and cancel events go on directly. The owner pointer
 * doubles as the attachment flag, so every callback tests it before use, and clearing it silences
 * the stream.
 */
#include "net/script/xmlsocket/XMLSocketStream.h"

#include "player/core/player/PlayerFacts.h"
#include "net/script/xmlsocket/XMLSocketVersionRules.h"

namespace coreplayer {

XMLSocketStream::XMLSocketStream(CorePlayer* player, XMLSocketOwner& owner, bool useCodePage)
    : TCPSocketStream(player)
    , m_owner(&owner)
    , m_useCodePage(useCodePage)
    , m_framing([this](const std::string& text) {
        // Tested for each message, because the owner's handler may detach the stream while one
        // chunk is still being cut up.
        if (m_owner)
            m_owner->xmlSocketData(text);
    })
{
    m_framing.setUndecoded(player && versions::passesUndecodedXML(contentVersionOf(*player)));
}

XMLSocketStream::~XMLSocketStream() { m_owner = nullptr; }

void XMLSocketStream::detach()
{
    m_owner = nullptr;
    if (!cancelled())
        cancelAndRelease();
}

bool XMLSocketStream::sendMessage(const std::vector<std::string>& texts)
{
    if (state() != kConnecting && state() != kConnected)
        return false;
    for (const std::string& text : texts)
        write(text.data(), uint32_t(text.size()));
    writeByte(0);
    flush();
    return true;
}

void XMLSocketStream::onConnect(bool failed)
{
    if (m_owner)
        m_owner->xmlSocketConnected(!failed);
}

void XMLSocketStream::onData(int32_t error, const uint8_t* bytes, uint32_t length)
{
    if (error || !m_owner)
        return;
    if (!m_framing.feed(bytes, length, m_useCodePage)) {
        // A message without end: the connection ends as if the peer closed it.
        setState(kClosed, false);
    }
}

void XMLSocketStream::onClose()
{
    if (m_owner)
        m_owner->xmlSocketClosed();
}

void XMLSocketStream::onCancel()
{
    if (XMLSocketOwner* owner = m_owner) {
        // Cleared before the call, so that nothing the owner does in response can bring a second
        // event.
        m_owner = nullptr;
        owner->xmlSocketEnded();
    }
}

} // namespace coreplayer
