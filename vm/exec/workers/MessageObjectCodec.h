#pragma once
// The object model's part of moving values between workers: recognising the
// objects shared by reference and serialising the others in the sender, and
// giving the receiving core its object for an item. Filled by the script
// host; a bare aggregate has none and carries primitives only.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class MessageItem;
class OxmCore;

class MessageObjectCodec {
public:
    virtual ~MessageObjectCodec() = default;
    // The item of an object value (not undefined, a number or a boolean).
    // Serialisation errors are raised in 'core'.
    virtual MessageItem encode(OxmCore* core, Atom value) = 0;
    // The receiving core's value of a shared item.
    virtual Atom decode(OxmCore* core, const MessageItem& item) = 0;
};

} // namespace qorex
