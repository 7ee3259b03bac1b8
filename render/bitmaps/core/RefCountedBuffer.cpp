/*
 * Counts the references to a shared block of bytes and keeps a collector informed of its size. A
 * record starts with one reference, held by its creator; attachCollector reports owned bytes, and
 * release or settleCollector credits them back.
 */
#include "render/bitmaps/core/RefCountedBuffer.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GC.h"

namespace render {

RefCountedBuffer* RefCountedBuffer::create(const uint8_t* data, int32_t length, KKgc::GC* collector)
{
    RefCountedBuffer* holder = new RefCountedBuffer;
    holder->data = data;
    holder->length = length;
    holder->collector = collector;
    return holder;
}

void RefCountedBuffer::addRef(RefCountedBuffer* holder)
{
    ++holder->refCount;
}

void RefCountedBuffer::release(RefCountedBuffer* holder)
{
    if (!holder || --holder->refCount > 0)
        return;
    if (holder->reportedBytes)
        holder->collector->signalFreeWork(holder->reportedBytes, 1);
    if (holder->ownsData)
        VMPI_free(const_cast<uint8_t*>(holder->data));
    delete holder;
}

void RefCountedBuffer::settleCollector(RefCountedBuffer* holder)
{
    if (!holder || !holder->reportedBytes)
        return;
    holder->collector->signalFreeWork(holder->reportedBytes, 1);
    // With the amount cleared, the last release no longer touches the collector, which may be gone
    // by then.
    holder->reportedBytes = 0;
}

void RefCountedBuffer::share(RefCountedBuffer*& holder, RefCountedBuffer* other)
{
    if (holder == other)
        return;
    release(holder);
    if (other)
        addRef(other);
    holder = other;
}

void RefCountedBuffer::attachCollector(RefCountedBuffer*& holder, KKgc::GC* collector)
{
    if (!holder)
        holder = create(nullptr, 0, nullptr);
    if (!collector || holder->collector)
        return;
    holder->collector = collector;
    // Both open lengths, -1 and INT32_MAX, are left out because they are not real sizes; reporting
    // them would distort the collector's accounting.
    bool bounded = holder->length > 0 && holder->length != kOpenLength;
    if (holder->ownsData && bounded) {
        holder->reportedBytes = uint32_t(holder->length);
        collector->signalAllocWork(holder->reportedBytes, 1);
    }
}

} // namespace render
