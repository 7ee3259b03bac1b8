/*
 * Moves a buffer's array and state into a scope object, leaving the buffer empty for new contents,
 * then either keeps those contents through commit or restores the old state in the destructor.
 */
#include "vm/builtins/bytes/StorageSwap.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"

namespace qorex {

StorageSwap::StorageSwap(ByteArrayBuffer& buffer)
    : m_buffer(buffer)
{
    ByteArrayStorage* storage = buffer.m_storage.get();
    m_array = storage->array();
    m_length = storage->length();
    m_capacity = storage->capacity();
    m_copyOnWrite = storage->isCopyOnWrite();
    m_position = buffer.m_position;
    m_owner = buffer.m_copyOnWriteOwner.get();
    // Detached without being freed, so that growing the buffer cannot release or overwrite the
    // bytes still being read through oldBytes().
    storage->setArray(nullptr);
    storage->setLength(0);
    storage->setCapacity(0);
    storage->setCopyOnWrite(false);
    buffer.m_position = 0;
    buffer.m_holdNotifications = true;
}

StorageSwap::~StorageSwap()
{
    if (m_committed)
        return;
    ByteArrayStorage* storage = m_buffer.m_storage.get();
    // Must come before the setters below, which overwrite the only record of the array that was
    // built.
    m_buffer.freeOwnArray(storage->array(), storage->capacity(), storage->isCopyOnWrite());
    storage->setArray(m_array);
    storage->setLength(m_length);
    storage->setCapacity(m_capacity);
    storage->setCopyOnWrite(m_copyOnWrite);
    m_buffer.m_position = m_position;
    m_buffer.setCopyOnWriteOwner(m_owner);
    m_buffer.m_holdNotifications = false;
}

void StorageSwap::commit(uint32_t length, uint32_t position)
{
    m_committed = true;
    ByteArrayStorage* storage = m_buffer.m_storage.get();
    storage->setLength(length);
    m_buffer.m_position = position;
    m_buffer.m_holdNotifications = false;
    if (storage->array() != m_array || storage->length() != m_length)
        m_buffer.notifySubscribers();
    // Freed last, so the old array still exists while subscribers are told of the change.
    m_buffer.freeOwnArray(m_array, m_capacity, m_copyOnWrite);
}

} // namespace qorex
