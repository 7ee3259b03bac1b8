#include "player/core/async/ASyncStream.h"

namespace coreplayer {

ASyncStream::ASyncStream(ASyncOwner* player, int32_t initialState)
    : ASyncObject(player)
    , m_state(initialState)
{
}

bool ASyncStream::write(const void* bytes, uint32_t length)
{
    if (m_state == kClosed)
        return true;
    return m_sendBuffer.write(bytes, length);
}

int32_t ASyncStream::flush()
{
    if (m_state != kConnected)
        return m_state;
    bool sentAny = false;
    while (!m_sendBuffer.isEmpty()) {
        const uint8_t* bytes;
        uint32_t offered = m_sendBuffer.contiguousReadable(&bytes);
        int32_t sent = send(bytes, offered);
        if (sent <= 0)
            break;
        uint32_t taken = std::min(uint32_t(sent), offered);
        m_sendBuffer.skip(taken);
        m_bytesSent += taken;
        sentAny = true;
        if (taken < offered)
            break;
    }
    if (sentAny)
        onOutputProgress(cancelled() ? 0 : m_sendBuffer.available(), m_bytesSent);
    return m_state;
}

void ASyncStream::setState(int32_t state, bool quiet)
{
    if (state == m_state)
        return;
    if (state < kClosed || state > kConnected)
        return;
    int32_t old = m_state;
    if (old == kClosed)
        m_bytesSent = 0;
    m_state = state;
    if (state == kConnected) {
        onConnect(false);
    } else if (state == kClosed) {
        if (old != kConnected)
            onConnect(true);
        else if (!quiet)
            onClose();
        close();
        cancelAndRelease();
    }
}

} // namespace coreplayer
