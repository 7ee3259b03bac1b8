/*
 * Carries a byte array's contents between workers, either by sharing the counted storage record or
 * by copying the bytes. create() makes that choice once, from the source's isShareable(), and both
 * ways of materializing follow the stored flag. An unshareable array is thus copied twice: into
 * the item, then into the receiving buffer.
 */
#include "vm/builtins/bytes/ByteArrayTransfer.h"

#include "gc/heap/FixedMalloc.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"

#include <cstring>
#include <memory>

namespace qorex {

namespace {

// A record of its own holding a copy of 'source's bytes, charged to no collector.
ByteArrayStorageRef copyBytes(const ByteArrayBuffer& source)
{
    // An empty source yields a record with no array and length 0, which materializeInto() treats
    // as nothing to write.
    ByteArrayStorageRef copy(ByteArrayStorage::create());
    uint32_t length = source.getLength();
    if (length == 0)
        return copy;
    auto* array = static_cast<uint8_t*>(KKgc::FixedMalloc::slice(0)->alloc(length, base::kAllocCanFail));
    if (!array)
        CoreErrors::of(source.core()).throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
    // The array is filled before the record takes it over. Capacity equals length, so the copy has
    // no spare room, and setCapacity() is the step that adds these bytes to the process total.
    std::memcpy(array, source.getData(), length);
    copy->setArray(array);
    copy->setCapacity(length);
    copy->setLength(length);
    return copy;
}

} // namespace

ByteArrayTransfer* ByteArrayTransfer::create(ByteArrayBuffer& source)
{
    if (source.isShareable())
        return new ByteArrayTransfer(source.storage(), true);
    return new ByteArrayTransfer(copyBytes(source), false);
}

std::unique_ptr<ByteArrayBuffer> ByteArrayTransfer::materialize(OxmCore* core) const
{
    if (m_shareable)
        return std::make_unique<ByteArrayBuffer>(core, m_storage, true);
    auto buffer = std::make_unique<ByteArrayBuffer>(core);
    materializeInto(*buffer);
    return buffer;
}

void ByteArrayTransfer::materializeInto(ByteArrayBuffer& buffer) const
{
    if (m_shareable) {
        buffer.shareStorage(m_storage);
        return;
    }
    if (uint32_t length = m_storage->length()) {
        // Writing leaves the position after the bytes, so it is set back to 0 for the receiver to
        // read from the start.
        buffer.write(m_storage->array(), length);
        buffer.setPosition(0);
    }
}

} // namespace qorex
