#pragma once
// Keeps the core's call stack sound across an out-of-memory abort: the abort
// unwinds the native stack without destructors, so every live guard puts
// back the call-stack top it saved. Linked into the unwind list of the
// thread's enter frame for its lifetime.

#include "gc/heap/AbortUnwindObject.h"

namespace KKgc { class GC; }

namespace qorex {

class CallStackEntry;
class OxmCore;

class CallStackGuard final : public KKgc::AbortUnwindObject {
public:
    explicit CallStackGuard(OxmCore* core);
    ~CallStackGuard() override = default;

    // The abort's unwind: the saved top becomes the core's again.
    void unwind() override { restore(); }
    void restore();

private:
    KKgc::GC* m_gc;
    OxmCore* m_core;
    CallStackEntry* m_savedTop;
};

} // namespace qorex
