#pragma once
// The per-thread frame that every entry into runtime code makes on its stack
// (an RAII guard). The first frame of a thread registers with the heap and
// catches the out-of-memory abort; a frame made inside a live one stays inert
// and the abort passes through it to the outer frame. After an abort, entry
// is refused once the calling thread has no live frame.

#include "gc/heap/AbortUnwindObject.h"
#include "gc/heap/HeapAbort.h"

#include <utility>

namespace KKgc {

class GCBase;
class GCHeap;

class HeapEnterFrame {
public:
    HeapEnterFrame();    // enter, under the global heap spin lock
    ~HeapEnterFrame();   // leave
    HeapEnterFrame(const HeapEnterFrame&) = delete;
    HeapEnterFrame& operator=(const HeapEnterFrame&) = delete;

    // Registered: this frame is the thread's current one. Inert: nested in a
    // live frame. Refused: no heap, or the heap is aborting (the caller must
    // not run runtime code).
    bool isRegistered() const { return m_heap != nullptr; }
    bool isRefused() const { return m_refused; }
    bool isInert() const { return !m_heap && !m_refused; }

    // Runs 'work' under this frame. Returns false when an out-of-memory abort
    // ended it here; an inert frame lets the abort pass to the outer frame.
    template<typename Work>
    bool run(Work&& work)
    {
        try {
            std::forward<Work>(work)();
            return true;
        } catch (const HeapAbort&) {
            if (!isRegistered())
                throw;
            return false;
        }
    }

    // Clears the registration and tells the heap (idempotent).
    void leave();

    GCBase* currentGC() const { return m_currentGC; }
    void setCurrentGC(GCBase* gc) { m_currentGC = gc; }
    HeapEnterFrame* previous() const { return m_previous; }
    AbortUnwindObject* unwindList() const { return m_unwindList.first(); }
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }

    // The calling thread's current frame (null without heap or frame).
    static HeapEnterFrame* current();
    // Link at the head of / unlink from the current frame's unwind list.
    static void addAbortUnwindObject(AbortUnwindObject* object);
    static void removeAbortUnwindObject(AbortUnwindObject* object);

    // The abort's unwinding: unwinds every linked object, head first.
    void unwindAll();

private:
    GCHeap* m_heap = nullptr;
    GCBase* m_currentGC = nullptr;
    AbortUnwindObject::List m_unwindList;
    HeapEnterFrame* m_previous = nullptr;
    bool m_suspended = false;
    bool m_refused = false;
};

} // namespace KKgc
