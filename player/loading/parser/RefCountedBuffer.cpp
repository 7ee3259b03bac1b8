/*
 * Keeps the holder's life by a plain, non-atomic count that starts at one for the creator.
 */
#include "player/loading/parser/RefCountedBuffer.h"

#include "gc/vmpi/VMPIAlloc.h"

namespace coreplayer {

RefCountedBuffer* RefCountedBuffer::create(const uint8_t* data, int32_t length, KKgc::GC* collector)
{
    RefCountedBuffer* holder = new RefCountedBuffer;
    holder->data = data;
    holder->length = length;
    holder->collector = collector;
    return holder;
}

void RefCountedBuffer::addRef(RefCountedBuffer* holder) { ++holder->refCount; }

void RefCountedBuffer::release(RefCountedBuffer* holder)
{
    if (!holder || --holder->refCount > 0)
        return;
    // A new holder does not own its bytes, so they outlive it unless ownsData was set later.
    if (holder->ownsData)
        VMPI_free(const_cast<uint8_t*>(holder->data));
    delete holder;
}

} // namespace coreplayer
