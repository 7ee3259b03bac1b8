/*
 * Output passes through a buffer: write appends, flush hands it to send and drops what was taken,
 * and setState reports connection changes. A count shared by all streams follows every change in a
 * buffer's fill, so the process total needs no walk.
 */
#include "player/core/async/ASyncStream.h"

#include <atomic>

namespace coreplayer {

namespace {

// What the send buffers of the process hold, kept where they change.
std::atomic<uint64_t> g_bufferedBytes {0};

} // namespace

ASyncStream::ASyncStream(ASyncOwner* player, int32_t initialState)
    : ASyncObject(player)
    , m_state(initialState)
{
}

// Unsent bytes leave the shared count with their stream.
ASyncStream::~ASyncStream() { g_bufferedBytes.fetch_sub(m_sendBuffer.available(), std::memory_order_relaxed); }

uint64_t ASyncStream::bufferedBytesOfProcess() { return g_bufferedBytes.load(std::memory_order_relaxed); }

bool ASyncStream::write(const void* bytes, uint32_t length)
{
    if (m_state == kClosed)
        return true;
    const uint32_t before = m_sendBuffer.available();
    const bool written = m_sendBuffer.write(bytes, length);
    // Adds the buffer's real growth, not 'length', so refused bytes are not counted.
    g_bufferedBytes.fetch_add(m_sendBuffer.available() - before, std::memory_order_relaxed);
    return written;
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
        g_bufferedBytes.fetch_sub(taken, std::memory_order_relaxed);
        m_bytesSent += taken;
        sentAny = true;
        // If 300 of 500 bytes were taken, the other 200 wait for the next flush.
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
    // Stored before the hooks, so a second close requested from within onClose returns at the
    // first check.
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
