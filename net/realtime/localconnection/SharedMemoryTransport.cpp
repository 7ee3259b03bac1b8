#include "net/realtime/localconnection/SharedMemoryTransport.h"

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

} // namespace realtime
