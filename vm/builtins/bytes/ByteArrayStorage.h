#pragma once
// The storage record of a byte array: the bytes, their capacity and length
// and whether they belong to another owner (copy-on-write). It lives in plain
// memory with an atomic count, because arrays of several workers may hold
// one record.
//
// Each field is kept twice, plainly and XORed with the process cookie; every
// read compares the two and a mismatch stops the process at once.

#include <atomic>
#include <cstdint>

namespace qorex {

class ByteArrayStorage {
public:
    // A new record with no bytes and a count of 1.
    static ByteArrayStorage* create();

    void retain() { m_refCount.fetch_add(1, std::memory_order_acq_rel); }
    // Destroys the record when the count reaches zero; its bytes are freed
    // unless they are copy-on-write.
    void release();
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

    uint8_t* array() const;
    uint32_t capacity() const;
    uint32_t length() const;
    bool isCopyOnWrite() const;

    void setArray(uint8_t* array);
    void setCapacity(uint32_t capacity);
    void setLength(uint32_t length);
    void setCopyOnWrite(bool copyOnWrite);

    // Frees the bytes (unless copy-on-write) through the plain allocator.
    static void freeArray(uint8_t* array);

    // The capacity of every record of the process that owns its bytes.
    static uint64_t ownedBytesOfProcess();

private:
    ByteArrayStorage();
    ~ByteArrayStorage();
    uint64_t ownedBytes() const { return m_array && !m_copyOnWrite ? m_capacity : 0; }
    // Moves the process's count by what this record owns now against 'before'.
    void recount(uint64_t before) const;

    std::atomic<int32_t> m_refCount { 1 };
    uintptr_t m_array = 0;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
    uint32_t m_copyOnWrite = 0;   // 0 or all bits set
    uintptr_t m_arrayCheck;
    uint32_t m_capacityCheck;
    uint32_t m_lengthCheck;
    uint32_t m_copyOnWriteCheck;
};

// A counted reference to a storage record: assigning retains the new record
// and releases the old one.
class ByteArrayStorageRef {
public:
    ByteArrayStorageRef() = default;
    explicit ByteArrayStorageRef(ByteArrayStorage* storage) : m_storage(storage) { }   // adopts one count
    ByteArrayStorageRef(const ByteArrayStorageRef& other) : m_storage(other.m_storage)
    {
        if (m_storage)
            m_storage->retain();
    }
    ByteArrayStorageRef& operator=(const ByteArrayStorageRef& other)
    {
        if (other.m_storage)
            other.m_storage->retain();
        reset();
        m_storage = other.m_storage;
        return *this;
    }
    ~ByteArrayStorageRef() { reset(); }

    void reset()
    {
        if (ByteArrayStorage* s = m_storage) {
            m_storage = nullptr;
            s->release();
        }
    }
    ByteArrayStorage* get() const { return m_storage; }
    ByteArrayStorage* operator->() const { return m_storage; }

private:
    ByteArrayStorage* m_storage = nullptr;
};

} // namespace qorex
