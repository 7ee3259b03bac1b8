#pragma once
// The object model's part of moving values between workers: recognising the
// objects shared by reference and serialising the others in the sender, and
// giving the receiving Toplevel its object for an item. Filled by the
// script host; a bare aggregate has none and carries primitives only.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class MessageItem;
class OxmCore;
class Toplevel;

class MessageObjectCodec {
public:
    virtual ~MessageObjectCodec() = default;
    // The item of an object value (not undefined, a number or a boolean)
    // of 'toplevel' (null when the caller has none). Serialisation errors
    // are raised in 'core'.
    virtual MessageItem encode(OxmCore* core, Toplevel* toplevel, Atom value) = 0;
    // The receiving Toplevel's value of a shared item.
    virtual Atom decode(OxmCore* core, Toplevel* toplevel, const MessageItem& item) = 0;
};

} // namespace qorex
