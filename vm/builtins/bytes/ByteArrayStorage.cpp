/*
 * Setters store a field next to its twin, getters recompute the twin and stop on a mismatch, and
 * release() destroys the record with its last count. Setters that can change how many bytes the
 * record owns also move one process-wide total by the difference. No setter allocates or frees
 * bytes, so code that replaces an array has to deal with the old one itself.
 */
#include "vm/builtins/bytes/ByteArrayStorage.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/containers/ListGuard.h"
#include "gc/heap/FixedMalloc.h"

#include <atomic>
#include <new>

namespace qorex {

namespace {

// Repeats the cookie in the upper 32 bits so that both halves of a pointer are masked; the twin of
// a null pointer is the repeated cookie itself.
uintptr_t pointerTwin(uintptr_t value)
{
    uintptr_t cookie = KKgc::listCookie();
    return value ^ (cookie << 32 | cookie);
}

std::atomic<uint64_t> g_ownedBytes {0};

uint32_t checked(uint32_t value, uint32_t twin)
{
    if (KKgc::guardTwin(value) != twin)
        KKgc::cookieCheckFailed();
    return value;
}

} // namespace

ByteArrayStorage::ByteArrayStorage()
    : m_arrayCheck(pointerTwin(0))
    , m_capacityCheck(KKgc::guardTwin(0))
    , m_lengthCheck(KKgc::guardTwin(0))
    , m_copyOnWriteCheck(KKgc::guardTwin(0))
{
}

ByteArrayStorage::~ByteArrayStorage()
{
    // A copy-on-write record owns 0 bytes, so it subtracts nothing here and leaves its array to
    // the other owner.
    g_ownedBytes.fetch_sub(ownedBytes(), std::memory_order_relaxed);
    if (!isCopyOnWrite())
        freeArray(array());
}

uint64_t ByteArrayStorage::ownedBytesOfProcess() { return g_ownedBytes.load(std::memory_order_relaxed); }

// The counter is unsigned, so the smaller value is taken from the larger in either direction. With
// an array set, raising the capacity from 16 to 64 adds 48; marking the record copy-on-write then
// subtracts 64.
void ByteArrayStorage::recount(uint64_t before) const
{
    const uint64_t now = ownedBytes();
    if (now > before)
        g_ownedBytes.fetch_add(now - before, std::memory_order_relaxed);
    else if (now < before)
        g_ownedBytes.fetch_sub(before - now, std::memory_order_relaxed);
}

ByteArrayStorage* ByteArrayStorage::create()
{
    void* memory = VMPI_alloc(sizeof(ByteArrayStorage));
    return new (memory) ByteArrayStorage();
}

void ByteArrayStorage::release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last holder. The record was
    // built by placement new in VMPI memory, hence the explicit destructor call and VMPI_free
    // instead of delete.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~ByteArrayStorage();
        VMPI_free(this);
    }
}

void ByteArrayStorage::freeArray(uint8_t* array)
{
    if (array)
        KKgc::FixedMalloc::slice(0)->free(array);
}

uint8_t* ByteArrayStorage::array() const
{
    if (pointerTwin(m_array) != m_arrayCheck)
        KKgc::cookieCheckFailed();
    return reinterpret_cast<uint8_t*>(m_array);
}

uint32_t ByteArrayStorage::capacity() const { return checked(m_capacity, m_capacityCheck); }
uint32_t ByteArrayStorage::length() const { return checked(m_length, m_lengthCheck); }
bool ByteArrayStorage::isCopyOnWrite() const { return checked(m_copyOnWrite, m_copyOnWriteCheck) != 0; }

void ByteArrayStorage::setArray(uint8_t* array)
{
    const uint64_t before = ownedBytes();
    m_array = reinterpret_cast<uintptr_t>(array);
    m_arrayCheck = pointerTwin(m_array);
    recount(before);
}

void ByteArrayStorage::setCapacity(uint32_t capacity)
{
    const uint64_t before = ownedBytes();
    m_capacity = capacity;
    m_capacityCheck = KKgc::guardTwin(capacity);
    recount(before);
}

void ByteArrayStorage::setLength(uint32_t length)
{
    m_length = length;
    m_lengthCheck = KKgc::guardTwin(length);
}

void ByteArrayStorage::setCopyOnWrite(bool copyOnWrite)
{
    const uint64_t before = ownedBytes();
    m_copyOnWrite = copyOnWrite ? 0xFFFFFFFFu : 0;
    m_copyOnWriteCheck = KKgc::guardTwin(m_copyOnWrite);
    recount(before);
}

} // namespace qorex
