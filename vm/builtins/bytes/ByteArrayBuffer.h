#pragma once
// The byte-buffer engine of ByteArray and of the byte streams of other
// subsystems: a growable run of bytes with a read/write position, kept in a
// counted storage record (ByteArrayStorage), with the typed reads and
// writes of DataInput and DataOutput on top.
//
// Invariants: length <= capacity; the position may lie beyond the length;
// copy-on-write bytes belong to another owner and are copied before any
// write; every array the buffer allocates is charged to its collector and
// uncharged when it is freed. A failed growth leaves array, length and
// capacity as they were.
//
// A buffer that lives inside a collected object must be traced by it
// (gcTrace) and destroyed with it.

#include "gc/barriers/GCMember.h"
#include "gc/containers/WeakRefList.h"
#include "vm/builtins/bytes/ByteArrayStorage.h"
#include "vm/core/domain/ByteArraySubscriber.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

#include <cstdint>
#include <optional>

namespace qorex {

class ByteArrayGrower;
class StorageSwap;

class ByteArrayBuffer : public DataInput, public DataOutput {
public:
    explicit ByteArrayBuffer(OxmCore* core);
    // A shareable 'other' shares its record; otherwise the bytes are copied
    // into a record of the same capacity. Settings start at their defaults.
    ByteArrayBuffer(OxmCore* core, const ByteArrayBuffer& other);
    // Adopts an existing record.
    ByteArrayBuffer(OxmCore* core, const ByteArrayStorageRef& storage, bool shareable);
    ~ByteArrayBuffer() override;

    OxmCore* core() const override { return m_core; }
    KKgc::GC* gc() const { return m_gc; }
    // Marks the subscriber list and the copy-on-write owner.
    void gcTrace(KKgc::GC* gc) const;

    uint32_t getLength() const { return m_storage->length(); }
    uint32_t getCapacity() const { return m_storage->capacity(); }
    uint32_t getPosition() const { return m_position; }
    void setPosition(uint32_t position) { m_position = position; }
    uint32_t bytesAvailable() const;
    // The bytes for reading (null while the capacity is 0).
    const uint8_t* getData() const { return m_storage->array(); }
    // The bytes for writing: copy-on-write bytes are made private first.
    uint8_t* getWritableData();
    bool isCopyOnWrite() const { return m_storage->isCopyOnWrite(); }
    const ByteArrayStorageRef& storage() const { return m_storage; }
    // The capacity for memory reports; 0 for copy-on-write storage.
    uint32_t storageBytesUsed() const;

    // DataInput / DataOutput.
    uint32_t available() override { return bytesAvailable(); }
    void read(void* destination, uint32_t count) override;
    void write(const void* source, uint32_t count) override;

    void ensureCapacity(uint32_t minimumCapacity);
    // RangeError 1506 below 1024 bytes while subscribers exist.
    void setLength(uint32_t length);
    // The script length setter: lengths from 24 MiB get capacities in 24 MiB steps.
    void setLengthWithGrowth(uint32_t length);
    // position + count; MemoryError 1000 when that overflows 32 bits.
    void setLengthFrom(uint32_t position, uint32_t count);
    // The byte at 'index' for a store, extending the length to index + 1.
    uint8_t* byteForWrite(uint32_t index);
    // Releases the storage; RangeError 1506 while subscribers exist.
    void clear();
    // Gives up the bytes and shares 'storage' (a shareable record) from
    // position 0; the buffer becomes shareable.
    void shareStorage(const ByteArrayStorageRef& storage);
    // Bytes of 'owner', used without copying until the first write.
    void setCopyOnWriteData(const void* owner, uint8_t* bytes, uint32_t length);

    // Domain-memory views. addSubscriber refuses arrays below 1024 bytes.
    bool addSubscriber(ByteArraySubscriber* view);
    bool removeSubscriber(ByteArraySubscriber* view);
    void notifySubscribers();

    // The aligned 32-bit word at 'offset' in processor order becomes 'next'
    // when it equals 'expected'; returns the word read. RangeError 1506 for
    // a misaligned offset or one past length - 4.
    int32_t compareAndSwapInt(uint32_t offset, int32_t expected, int32_t next);
    // When the length equals 'expected' it becomes 'next' (length setter
    // rules); returns the length before. Error 1506 below 1024 while subscribed.
    uint32_t compareAndSwapLength(uint32_t expected, uint32_t next);

    bool isShareable() const { return m_isShareable; }
    // True only: false is ignored once the buffer is shareable.
    void setShareable(bool shareable) { m_isShareable = m_isShareable || shareable; }
    bool isNativeLocked() const { return m_nativeLock; }
    void setNativeLock(bool locked) { m_nativeLock = locked; }

private:
    friend class ByteArrayGrower;
    friend class StorageSwap;

    void setLengthCommon(ByteArrayGrower& grower, uint32_t newLength, bool fromLengthSetter);
    void setLengthChecked(uint32_t length, bool fromLengthSetter);
    bool hasSubscribers();
    // Frees the array (uncharging it) unless it is copy-on-write.
    void freeOwnArray(uint8_t* array, uint32_t capacity, bool copyOnWrite);
    void releaseStorage();
    void setCopyOnWriteOwner(const void* owner) { m_copyOnWriteOwner = const_cast<void*>(owner); }

    OxmCore* m_core;
    KKgc::GC* m_gc;
    std::optional<KKgc::WeakRefList<ByteArraySubscriber>> m_subscribers;   // made on first use
    KKgc::GCMember<void> m_copyOnWriteOwner;
    uint32_t m_position = 0;
    ByteArrayStorageRef m_storage;
    bool m_isShareable = false;
    bool m_nativeLock = false;
    bool m_holdNotifications = false;   // while a StorageSwap is staged
};

// Marks an array as used by a native API for the scope: refused (ArgumentError
// 3735) for a shareable array when 'refuseShareable'.
class ByteArrayLock {
public:
    ByteArrayLock(ByteArrayBuffer& buffer, bool refuseShareable);
    ~ByteArrayLock() { m_buffer.setNativeLock(false); }
    ByteArrayLock(const ByteArrayLock&) = delete;
    ByteArrayLock& operator=(const ByteArrayLock&) = delete;

private:
    ByteArrayBuffer& m_buffer;
};

} // namespace qorex
