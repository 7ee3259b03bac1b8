#pragma once
// A byte array on its way to another worker (the native object of its
// message item). A shareable array travels as its storage record, so both
// workers see the same bytes; any other array travels as a private copy
// of its bytes taken when the item is made, and every materialization gets
// a copy of that, so no later change on either side is seen by the other.

#include "vm/builtins/bytes/ByteArrayStorage.h"
#include "vm/exec/workers/FixedHeapRCObject.h"

#include <memory>

namespace qorex {

class ByteArrayBuffer;
class OxmCore;

class ByteArrayTransfer final : public FixedHeapRCObject {
public:
    // MemoryError 1000 in the source's core when the copy cannot be made.
    static ByteArrayTransfer* create(ByteArrayBuffer& source);

    bool isShareable() const { return m_shareable; }
    // A buffer of 'core' on the shared record, or on a copy of the bytes.
    std::unique_ptr<ByteArrayBuffer> materialize(OxmCore* core) const;
    // The same into an empty 'buffer' of the receiving core, at position 0.
    void materializeInto(ByteArrayBuffer& buffer) const;

private:
    ByteArrayTransfer(ByteArrayStorageRef storage, bool shareable) : m_storage(std::move(storage)), m_shareable(shareable) { }

    ByteArrayStorageRef m_storage;
    bool m_shareable;
};

} // namespace qorex
