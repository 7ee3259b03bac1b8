#pragma once
// The object model's codec for values sent between workers. Byte arrays
// travel as their transfer item (a shareable array's storage, any other
// array's copy); Mutex, Condition, MessageChannel and Worker objects as a
// counted reference to their native object, which the receiving Toplevel
// wraps in its one object for it; every other value (strings, null, other
// objects) as its AMF3 bytes outside the collected heap, read back in the
// receiver as a deep copy.

#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/MessageItem.h"
#include "vm/exec/workers/MessageObjectCodec.h"

#include <cstdint>
#include <vector>

namespace qorex {

// The AMF3 bytes of a copied value.
class SerializedMessage final : public FixedHeapRCObject {
public:
    explicit SerializedMessage(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) { }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class ScriptMessageCodec final : public MessageObjectCodec {
public:
    // Stateless: one serves every aggregate.
    static ScriptMessageCodec& instance();

    // Error 1001 naming "MessageItem" without a Toplevel; AMF3 errors as the writer raises them.
    MessageItem encode(OxmCore* core, Toplevel* toplevel, Atom value) override;
    // Error 1001 naming "MessageItem" without a Toplevel.
    Atom decode(OxmCore* core, Toplevel* toplevel, const MessageItem& item) override;
};

} // namespace qorex
