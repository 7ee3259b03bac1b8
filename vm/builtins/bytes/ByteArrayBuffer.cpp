#include "vm/builtins/bytes/ByteArrayBuffer.h"

#include "gc/heap/FixedMalloc.h"
#include "vm/builtins/bytes/ByteArrayGrower.h"
#include "vm/builtins/bytes/ByteArrayLimits.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qorex {

namespace {

bool overlaps(const void* a, const void* b, uint32_t count)
{
    auto x = reinterpret_cast<uintptr_t>(a);
    auto y = reinterpret_cast<uintptr_t>(b);
    return x < y + count && y < x + count;
}

void copyBytes(void* to, const void* from, uint32_t count)
{
    if (count == 0)
        return;
    if (overlaps(to, from, count))
        std::memmove(to, from, count);
    else
        std::memcpy(to, from, count);
}

} // namespace

ByteArrayBuffer::ByteArrayBuffer(OxmCore* core)
    : m_core(core)
    , m_gc(core->gc())
    , m_storage(ByteArrayStorage::create())
{
}

ByteArrayBuffer::ByteArrayBuffer(OxmCore* core, const ByteArrayBuffer& other)
    : m_core(core)
    , m_gc(core->gc())
{
    if (other.m_isShareable) {
        m_storage = other.m_storage;
        m_isShareable = true;
        return;
    }
    m_storage = ByteArrayStorageRef(ByteArrayStorage::create());
    uint32_t capacity = other.getCapacity();
    uint32_t length = other.getLength();
    if (const uint8_t* bytes = other.getData()) {
        auto* array = static_cast<uint8_t*>(
            KKgc::FixedMalloc::slice(0)->alloc(capacity, base::kAllocZero | base::kAllocCanFail));
        if (!array)
            throwMemoryError();
        std::memcpy(array, bytes, length);
        m_storage->setArray(array);
        m_gc->signalAllocWork(capacity, 0);
    }
    m_storage->setCapacity(capacity);
    m_storage->setLength(length);
}

ByteArrayBuffer::ByteArrayBuffer(OxmCore* core, const ByteArrayStorageRef& storage, bool shareable)
    : m_core(core)
    , m_gc(core->gc())
    , m_storage(storage)
    , m_isShareable(shareable)
{
    if (!shareable && m_storage->array() && m_storage->capacity())
        m_gc->signalAllocWork(m_storage->capacity(), 0);
}

ByteArrayBuffer::~ByteArrayBuffer()
{
    if (!m_isShareable && m_storage->refCount() == 1)
        releaseStorage();
    m_copyOnWriteOwner = nullptr;
}

void ByteArrayBuffer::gcTrace(KKgc::GC* gc) const
{
    if (m_subscribers)
        m_subscribers->gcTrace(gc);
    gc->markPointer(m_copyOnWriteOwner.get());
}

uint32_t ByteArrayBuffer::bytesAvailable() const
{
    uint32_t length = getLength();
    return m_position > length ? 0 : length - m_position;
}

uint8_t* ByteArrayBuffer::getWritableData()
{
    if (m_storage->isCopyOnWrite())
        ensureCapacity(m_storage->capacity());
    return m_storage->array();
}

uint32_t ByteArrayBuffer::storageBytesUsed() const
{
    return m_storage->isCopyOnWrite() ? 0 : m_storage->capacity();
}

void ByteArrayBuffer::read(void* destination, uint32_t count)
{
    if (bytesAvailable() < count)
        throwEOFError();
    if (count)
        copyBytes(destination, m_storage->array() + m_position, count);
    m_position += count;
}

void ByteArrayBuffer::write(const void* source, uint32_t count)
{
    // The end must fit 32 bits.
    uint64_t end = uint64_t(m_position) + count;
    if (end > UINT32_MAX)
        throwMemoryError();
    ByteArrayStorage* storage = m_storage.get();
    if (storage->capacity() >= end && !storage->isCopyOnWrite()) {
        // Fast path: room in private storage.
        copyBytes(storage->array() + m_position, source, count);
    } else {
        // Growth; the grower keeps the old array (which 'source' may lie
        // in) alive until the bytes are copied.
        ByteArrayGrower grower(*this, uint32_t(end));
        grower.ensureWritableCapacity(false);
        copyBytes(storage->array() + m_position, source, count);
    }
    // Position and length.
    m_position = uint32_t(end);
    if (storage->length() < m_position)
        storage->setLength(m_position);
}

void ByteArrayBuffer::ensureCapacity(uint32_t minimumCapacity)
{
    ByteArrayGrower grower(*this, minimumCapacity);
    grower.ensureWritableCapacity(false);
}

void ByteArrayBuffer::setLengthCommon(ByteArrayGrower& grower, uint32_t newLength, bool fromLengthSetter)
{
    ByteArrayStorage* storage = m_storage.get();
    // Large lengths from the setter: capacities in whole steps, which may shrink.
    if (fromLengthSetter && (newLength >= kByteArrayLargeLengthStep || storage->length() >= kByteArrayLargeLengthStep)) {
        uint64_t steps = (uint64_t(newLength) + kByteArrayLargeLengthStep - 1) / kByteArrayLargeLengthStep;
        uint64_t target = steps * kByteArrayLargeLengthStep;
        if (target >= kByteArrayCapacityLimit)
            target = newLength;
        if (target != storage->capacity())
            grower.reallocBackingStore(uint32_t(target), false);
    } else if (storage->capacity() < newLength) {
        // Growth only: shrinking below 24 MiB keeps the capacity.
        grower.ensureWritableCapacity(fromLengthSetter);
    }
    // The length, and a position that stays within it.
    storage->setLength(newLength);
    if (m_position > newLength)
        m_position = newLength;
}

void ByteArrayBuffer::setLengthChecked(uint32_t length, bool fromLengthSetter)
{
    if (length < kByteArrayMinimumSubscribedLength && hasSubscribers())
        m_core->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidRange);
    ByteArrayGrower grower(*this, length);
    setLengthCommon(grower, length, fromLengthSetter);
}

void ByteArrayBuffer::setLength(uint32_t length) { setLengthChecked(length, false); }
void ByteArrayBuffer::setLengthWithGrowth(uint32_t length) { setLengthChecked(length, true); }

void ByteArrayBuffer::setLengthFrom(uint32_t position, uint32_t count)
{
    uint64_t end = uint64_t(position) + count;
    if (end > UINT32_MAX)
        throwMemoryError();
    setLength(uint32_t(end));
}

uint8_t* ByteArrayBuffer::byteForWrite(uint32_t index)
{
    if (index == 0xFFFFFFFFu)
        throwMemoryError();
    if (index >= getLength())
        setLength(index + 1);
    return getWritableData() + index;
}

void ByteArrayBuffer::freeOwnArray(uint8_t* array, uint32_t capacity, bool copyOnWrite)
{
    if (!array || copyOnWrite)
        return;
    m_gc->signalFreeWork(capacity, 0);
    ByteArrayStorage::freeArray(array);
}

void ByteArrayBuffer::releaseStorage()
{
    ByteArrayStorage* storage = m_storage.get();
    freeOwnArray(storage->array(), storage->capacity(), storage->isCopyOnWrite());
    storage->setArray(nullptr);
    storage->setCapacity(0);
    storage->setLength(0);
    storage->setCopyOnWrite(false);
    m_copyOnWriteOwner = nullptr;
}

void ByteArrayBuffer::clear()
{
    if (hasSubscribers())
        m_core->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidRange);
    releaseStorage();
}

void ByteArrayBuffer::shareStorage(const ByteArrayStorageRef& storage)
{
    clear();
    m_storage = storage;
    m_isShareable = true;
    m_position = 0;
}

void ByteArrayBuffer::setCopyOnWriteData(const void* owner, uint8_t* bytes, uint32_t length)
{
    clear();
    ByteArrayStorage* storage = m_storage.get();
    storage->setArray(bytes);
    storage->setCapacity(length);
    storage->setLength(length);
    storage->setCopyOnWrite(true);
    setCopyOnWriteOwner(owner);
}

bool ByteArrayBuffer::hasSubscribers()
{
    if (!m_subscribers)
        return false;
    m_subscribers->removeCollected();
    return m_subscribers->length() != 0;
}

bool ByteArrayBuffer::addSubscriber(ByteArraySubscriber* view)
{
    if (getLength() < kByteArrayMinimumSubscribedLength)
        return false;
    if (!m_subscribers)
        m_subscribers.emplace(m_gc, 1);
    removeSubscriber(view);
    m_subscribers->add(view);
    view->bytesChanged(m_storage->array(), getLength());
    return true;
}

bool ByteArrayBuffer::removeSubscriber(ByteArraySubscriber* view)
{
    if (!m_subscribers)
        return false;
    int32_t index = m_subscribers->indexOf(view);
    if (index < 0)
        return false;
    m_subscribers->removeAt(uint32_t(index));
    return true;
}

void ByteArrayBuffer::notifySubscribers()
{
    if (!m_subscribers || m_holdNotifications)
        return;
    for (uint32_t i = 0; i < m_subscribers->length();) {
        if (ByteArraySubscriber* view = m_subscribers->get(i)) {
            view->bytesChanged(m_storage->array(), getLength());
            ++i;
        } else {
            m_subscribers->removeAt(i);
        }
    }
}

int32_t ByteArrayBuffer::compareAndSwapInt(uint32_t offset, int32_t expected, int32_t next)
{
    uint32_t length = getLength();
    if (length < 4 || offset > length - 4 || offset % 4 != 0)
        m_core->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidRange);
    auto* word = reinterpret_cast<int32_t*>(getWritableData() + offset);
    std::atomic_ref<int32_t>(*word).compare_exchange_strong(expected, next, std::memory_order_seq_cst);
    return expected;
}

uint32_t ByteArrayBuffer::compareAndSwapLength(uint32_t expected, uint32_t next)
{
    if (next < kByteArrayMinimumSubscribedLength && hasSubscribers())
        m_core->errors().throwErrorV(BuiltinClassId::Error, kInvalidRange);
    uint32_t previous = getLength();
    if (previous == expected) {
        ByteArrayGrower grower(*this, next);
        setLengthCommon(grower, next, true);
    }
    return previous;
}

ByteArrayLock::ByteArrayLock(ByteArrayBuffer& buffer, bool refuseShareable)
    : m_buffer(buffer)
{
    if (refuseShareable && buffer.isShareable())
        buffer.core()->errors().throwErrorV(BuiltinClassId::ArgumentError, kSharedByteArray);
    buffer.setNativeLock(true);
}

} // namespace qorex
