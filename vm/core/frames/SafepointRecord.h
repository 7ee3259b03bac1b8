#pragma once
// A thread's part in the safepoint handshake, as the VM-thread machinery
// keeps it. The core asks its lookup for the calling thread's record when it
// handles a safepoint request.

namespace qorex {

class SafepointRecord {
public:
    virtual ~SafepointRecord() = default;
    virtual bool isSafepointRequested() const = 0;
    // The handshake: 'savedRegisters' is the top of the caller's stack with
    // its callee-saved registers spilled there for the conservative scan;
    // blocks while the requester holds the record.
    virtual void parkAtSafepoint(void* savedRegisters) = 0;
};

// The calling thread's record, or null when the thread has none.
using SafepointRecordLookup = SafepointRecord* (*)(void* context);

} // namespace qorex
