#include "net/realtime/localconnection/SharedMemoryTransport.h"

#include "net/realtime/localconnection/LocalConnectionBlock.h"

#include <cstring>

namespace realtime {

void SharedMemoryTransport::setBlock(void* block, bool isNew)
{
    m_block = block;
    if (!block || !isNew)
        return;
    const uint32_t header[4] = { 1, 1, 0, 0 };
    memcpy(block, header, sizeof(header));
    const uint32_t listeners = 0;
    memcpy(static_cast<uint8_t*>(block) + kListenerCountOffset, &listeners, sizeof(listeners));
}

bool SharedMemoryTransport::isValid() const
{
    if (!m_block)
        return false;
    uint32_t first;
    memcpy(&first, m_block, sizeof(first));
    return first == 1;
}

namespace {

// Holds the transport's lock for one operation.
class BlockLock {
public:
    explicit BlockLock(SharedMemoryTransport& transport) : m_transport(transport), m_taken(transport.lock() != 0) { }
    ~BlockLock()
    {
        if (m_taken)
            m_transport.unlock();
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    bool taken() const { return m_taken; }

private:
    SharedMemoryTransport& m_transport;
    bool m_taken;
};

} // namespace

SharedMemoryTransport::Post SharedMemoryTransport::postMessage(const uint8_t* bytes, size_t length, int senderVersion,
    int encodedFor, int sandboxType)
{
    BlockLock hold(*this);
    if (!hold.taken() || !isValid())
        return Post::Failed;
    LocalConnectionBlock block(static_cast<uint8_t*>(m_block));
    if (block.messageLength() != 0 || !block.writeMessage(bytes, length, lockTime()))
        return Post::Failed;
    const std::optional<std::string> target = block.targetName();
    if (!target)
        return Post::Pending;
    const int listener = block.listenerVersion(*target, sandboxType);
    if (listener == 0) {
        block.clearMessage();
        return Post::Refused;
    }
    if (senderVersion < 9 || encodedFor == listener)
        return Post::Pending;
    if (senderVersion > 10)
        block.clearMessage();
    return Post::Refused;
}

bool SharedMemoryTransport::checkStaleMessage()
{
    BlockLock hold(*this);
    if (!hold.taken() || !isValid())
        return false;
    LocalConnectionBlock block(static_cast<uint8_t*>(m_block));
    if (block.messageLength() == 0 || !isStaleMessage(block.messageTime()))
        return false;
    if (const std::optional<std::string> target = block.targetName()) {
        while (block.removeName(*target, 3)) {
        }
    }
    block.clearMessage();
    return true;
}

} // namespace realtime
