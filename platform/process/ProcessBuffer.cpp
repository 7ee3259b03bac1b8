#include "platform/process/ProcessBuffer.h"

#include <algorithm>
#include <cstring>

namespace platform {

ProcessBuffer::ProcessBuffer(size_t capacity) : m_bytes(capacity) {}

size_t ProcessBuffer::capacity() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_bytes.size();
}

size_t ProcessBuffer::available() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_available;
}

size_t ProcessBuffer::freeSpace() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_bytes.size() - m_available;
}

std::span<uint8_t> ProcessBuffer::writableRegion()
{
    std::lock_guard<std::mutex> held(m_lock);
    if (m_available == m_bytes.size())
        return {};
    size_t end = m_writeIndex >= m_readIndex ? m_bytes.size() : m_readIndex;
    return {m_bytes.data() + m_writeIndex, end - m_writeIndex};
}

void ProcessBuffer::commit(size_t n)
{
    std::lock_guard<std::mutex> held(m_lock);
    size_t room = m_bytes.size() - m_available;
    n = std::min(n, room);
    if (n == 0)
        return;
    m_writeIndex += n;
    if (m_writeIndex >= m_bytes.size())
        m_writeIndex = 0;
    m_available += n;
}

void ProcessBuffer::append(std::span<const uint8_t> bytes)
{
    std::lock_guard<std::mutex> held(m_lock);
    std::vector<uint8_t> grown(m_available + bytes.size());
    size_t first = std::min(m_available, m_bytes.size() - m_readIndex);
    if (first)
        std::memcpy(grown.data(), m_bytes.data() + m_readIndex, first);
    if (m_available > first)
        std::memcpy(grown.data() + first, m_bytes.data(), m_available - first);
    if (!bytes.empty())
        std::memcpy(grown.data() + m_available, bytes.data(), bytes.size());
    m_bytes = std::move(grown);
    m_available = m_bytes.size();
    m_readIndex = 0;
    m_writeIndex = 0;
}

bool ProcessBuffer::read(uint8_t* out, size_t n)
{
    std::unique_lock<std::mutex> held(m_lock);
    if (n > m_available)
        return false;
    size_t first = std::min(n, m_bytes.size() - m_readIndex);
    if (first)
        std::memcpy(out, m_bytes.data() + m_readIndex, first);
    if (n > first)
        std::memcpy(out + first, m_bytes.data(), n - first);
    if (n) {
        m_readIndex = (m_readIndex + n) % m_bytes.size();
        m_available -= n;
    }
    notify(held);
    return true;
}

void ProcessBuffer::reset()
{
    std::unique_lock<std::mutex> held(m_lock);
    m_available = 0;
    m_readIndex = 0;
    m_writeIndex = 0;
    notify(held);
}

void ProcessBuffer::setSpaceListener(SpaceListener listener)
{
    std::lock_guard<std::mutex> held(m_lock);
    m_spaceListener = std::move(listener);
}

void ProcessBuffer::notify(std::unique_lock<std::mutex>& held)
{
    SpaceListener listener = m_spaceListener;
    size_t freeBytes = m_bytes.size() - m_available;
    size_t available = m_available;
    held.unlock();
    if (listener)
        listener(freeBytes, available);
}

} // namespace platform
