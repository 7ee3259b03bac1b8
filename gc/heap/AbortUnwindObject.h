#pragma once
// An object that an out-of-memory abort must release before the stack is
// unwound (held locks, collector entries). It links itself into the unwind
// list of the thread's current enter frame while it holds something, and
// unlinks itself again; the abort calls unwind() on every linked object,
// most recently linked first, each exactly once.

#include "base/IntrusiveList.h"

namespace KKgc {

class HeapEnterFrame;

class AbortUnwindObject {
public:
    AbortUnwindObject() = default;
    AbortUnwindObject(const AbortUnwindObject&) = delete;
    AbortUnwindObject& operator=(const AbortUnwindObject&) = delete;
    // Not noexcept: leaving a collector (GCAutoEnter) may run pending
    // collection work, which can end in the out-of-memory abort.
    virtual ~AbortUnwindObject() noexcept(false);

    // Releases what the object holds; normally it also unlinks itself.
    virtual void unwind() = 0;

    bool isLinked() const { return m_frame != nullptr; }

private:
    friend class HeapEnterFrame;
    AbortUnwindObject* m_next = nullptr;
    AbortUnwindObject* m_prev = nullptr;
    HeapEnterFrame* m_frame = nullptr;   // the frame whose list holds it

    using List = base::IntrusiveList<AbortUnwindObject, &AbortUnwindObject::m_next, &AbortUnwindObject::m_prev>;
};

} // namespace KKgc
