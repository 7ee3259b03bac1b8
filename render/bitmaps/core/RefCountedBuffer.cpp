#include "render/bitmaps/core/RefCountedBuffer.h"

#include "gc/collector/GC.h"
#include "gc/vmpi/VMPIAlloc.h"

namespace coreplayer {

RefCountedBuffer* RefCountedBuffer::create(uint8_t* data, int32_t length, bool ownsData)
{
    return new RefCountedBuffer { data, length, ownsData, nullptr, 1 };
}

void RefCountedBuffer::share(RefCountedBuffer*& holder, RefCountedBuffer* other)
{
    if (holder == other)
        return;
    release(holder);
    if (other)
        ++other->references;
    holder = other;
}

void RefCountedBuffer::attachCollector(RefCountedBuffer*& holder, KKgc::GC* collector)
{
    if (!holder)
        holder = create(nullptr, 0, false);
    if (!collector || holder->collector)
        return;
    holder->collector = collector;
    if (uint32_t bytes = holder->reportedBytes())
        collector->signalAllocWork(bytes, 1);
}

void RefCountedBuffer::release(RefCountedBuffer*& holder)
{
    RefCountedBuffer* record = holder;
    holder = nullptr;
    if (!record || --record->references > 0)
        return;
    if (record->ownsData) {
        if (record->collector)
            if (uint32_t bytes = record->reportedBytes())
                record->collector->signalFreeWork(bytes, 1);
        VMPI_free(record->data);
    }
    delete record;
}

} // namespace coreplayer
