#include "vm/builtins/bytes/ByteArrayGrower.h"

#include "gc/collector/GC.h"
#include "gc/heap/FixedMalloc.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayLimits.h"

#include <algorithm>
#include <cstring>

namespace qorex {

ByteArrayGrower::ByteArrayGrower(ByteArrayBuffer& buffer, uint32_t minimumCapacity)
    : m_buffer(buffer)
    , m_oldArray(buffer.m_storage->array())
    , m_oldLength(buffer.m_storage->length())
    , m_oldCapacity(buffer.m_storage->capacity())
    , m_oldWasCopyOnWrite(buffer.m_storage->isCopyOnWrite())
    , m_minimumCapacity(minimumCapacity)
{
}

ByteArrayGrower::~ByteArrayGrower()
{
    ByteArrayStorage* storage = m_buffer.m_storage.get();
    uint8_t* array = storage->array();
    if (array != m_oldArray || storage->length() != m_oldLength)
        m_buffer.notifySubscribers();
    if (array != m_oldArray && m_oldArray)
        m_buffer.freeOwnArray(m_oldArray, m_oldCapacity, m_oldWasCopyOnWrite);
}

uint32_t ByteArrayGrower::withFloor(uint32_t newCapacity, bool exact) const
{
    bool empty = m_buffer.m_storage->capacity() == 0;
    if (newCapacity < kByteArrayMinimumGrowth && (!empty || !exact))
        return kByteArrayMinimumGrowth;
    return newCapacity;
}

void ByteArrayGrower::ensureWritableCapacity(bool exact)
{
    ByteArrayStorage* storage = m_buffer.m_storage.get();
    // The limit.
    if (m_minimumCapacity >= kByteArrayCapacityLimit)
        m_buffer.throwMemoryError();
    // Room already, in private storage.
    uint32_t capacity = storage->capacity();
    if (m_minimumCapacity <= capacity && !storage->isCopyOnWrite())
        return;
    // Doubling, with the floor.
    uint32_t newCapacity = std::max(capacity * 2, m_minimumCapacity);
    reallocBackingStore(withFloor(newCapacity, exact), exact);
}

void ByteArrayGrower::reallocBackingStore(uint32_t newCapacity, bool exact)
{
    ByteArrayStorage* storage = m_buffer.m_storage.get();
    // The limit; nothing to do; at least the minimum, with the floor.
    if (newCapacity >= kByteArrayCapacityLimit)
        m_buffer.throwMemoryError();
    if (newCapacity == storage->capacity() && !storage->isCopyOnWrite())
        return;
    newCapacity = withFloor(std::max(newCapacity, m_minimumCapacity), exact);
    if (newCapacity >= kByteArrayCapacityLimit)
        m_buffer.throwMemoryError();

    // A zeroed array: large ones come as fresh pages, which need no fill.
    uint8_t* oldArray = storage->array();
    uint32_t oldLength = storage->length();
    auto* array = static_cast<uint8_t*>(
        KKgc::FixedMalloc::slice(0)->alloc(newCapacity, base::kAllocZero | base::kAllocCanFail));
    if (!array)
        m_buffer.throwMemoryError();

    // The bytes in use that fit.
    if (oldArray)
        std::memcpy(array, oldArray, std::min(newCapacity, oldLength));

    // Publish. An array replaced earlier in this scope (not the one it
    // started with) is freed now; the starting one waits for the end.
    bool wasCopyOnWrite = storage->isCopyOnWrite();
    uint32_t oldCapacity = storage->capacity();
    storage->setArray(array);
    storage->setCapacity(newCapacity);
    storage->setCopyOnWrite(false);
    if (oldArray && oldArray != m_oldArray)
        m_buffer.freeOwnArray(oldArray, oldCapacity, wasCopyOnWrite);
    m_buffer.setCopyOnWriteOwner(nullptr);
    // Charged last: collection work may run here.
    m_buffer.m_gc->signalAllocWork(newCapacity, 0);
}

} // namespace qorex
