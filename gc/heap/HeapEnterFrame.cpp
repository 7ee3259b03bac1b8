/*
 * Ties a stack frame to the heap as its thread's current one and keeps the objects to unwind when
 * an abort arrives. Construction ends refused, inert or registered, and only a registered frame
 * has m_heap set, which is what leave() acts on. Unwind objects record the frame they join, so
 * their destructor can unlink them from that same frame.
 */
#include "gc/heap/HeapEnterFrame.h"

#include "base/SpinLock.h"
#include "gc/heap/AbortUnwindObject.h"
#include "gc/heap/GCHeap.h"

namespace KKgc {

AbortUnwindObject::~AbortUnwindObject() noexcept(false)
{
    if (isLinked())
        HeapEnterFrame::removeAbortUnwindObject(this);
}

HeapEnterFrame::HeapEnterFrame()
{
    base::SpinLockHolder hold(GCHeap::globalLock());
    GCHeap* heap = GCHeap::instance();
    if (!heap || heap->status() == MemoryStatus::Aborting) {
        // An aborting heap still admits a thread that has a live frame (this
        // frame then stays inert below).
        HeapEnterFrame* current = heap ? heap->currentFrame() : nullptr;
        if (!current || current->isSuspended()) {
            m_refused = true;
            return;
        }
    }
    m_previous = heap->currentFrame();
    if (m_previous && !m_previous->isSuspended())
        return;   // inert: the outer frame takes the abort
    // A frame made over a suspended one carries on with that frame's collector.
    m_currentGC = m_previous ? m_previous->currentGC() : nullptr;
    m_heap = heap;
    heap->enterFrame(this);
}

HeapEnterFrame::~HeapEnterFrame()
{
    leave();
}

void HeapEnterFrame::leave()
{
    if (GCHeap* heap = m_heap) {
        // Cleared first, so the destructor does nothing after an explicit leave().
        m_heap = nullptr;
        heap->leaveFrame(this);
    }
}

HeapEnterFrame* HeapEnterFrame::current()
{
    GCHeap* heap = GCHeap::instance();
    return heap ? heap->currentFrame() : nullptr;
}

void HeapEnterFrame::addAbortUnwindObject(AbortUnwindObject* object)
{
    HeapEnterFrame* frame = current();
    if (!frame || object->isLinked())
        return;
    frame->m_unwindList.pushFront(object);
    object->m_frame = frame;
}

void HeapEnterFrame::removeAbortUnwindObject(AbortUnwindObject* object)
{
    HeapEnterFrame* frame = object->m_frame;
    if (!frame)
        return;
    frame->m_unwindList.remove(object);
    object->m_frame = nullptr;
}

void HeapEnterFrame::unwindAll()
{
    AbortUnwindObject* object = m_unwindList.first();
    while (object) {
        // Read before unwind(), which may unlink the object and lose the link. If the object is
        // still listed, the link is read again below, since unwind() may have removed the
        // neighbour.
        AbortUnwindObject* next = AbortUnwindObject::List::next(object);
        object->unwind();
        if (object->m_frame == this) {
            // It did not unlink itself: take it off so it is unwound once.
            next = AbortUnwindObject::List::next(object);
            removeAbortUnwindObject(object);
        }
        object = next;
    }
}

} // namespace KKgc
