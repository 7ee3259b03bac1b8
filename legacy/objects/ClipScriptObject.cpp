/*
 * Links a timeline and its clip object by two raw pointers, which the destructor of whichever side
 * goes first clears on the other.
 */
#include "legacy/objects/ClipScriptObject.h"

#include "legacy/objects/ScriptHeap.h"

namespace legacy {

ScriptTimeline::~ScriptTimeline()
{
    if (m_clipObject)
        m_clipObject->m_timeline = nullptr;
}

ClipScriptObject* ScriptTimeline::ensureClipObject(ScriptHeap& heap)
{
    if (!m_clipObject) {
        m_clipObject = heap.makeClipObject(*this);
        if (const void* context = clipSecurityContext())
            m_clipObject->setSecurityContext(context);
        // The root is what keeps the object alive; m_clipObject is a plain pointer and holds
        // nothing.
        m_clipRoot = m_clipObject;
    }
    return m_clipObject;
}

ClipScriptObject::ClipScriptObject(ScriptHeap& heap, ScriptTimeline& timeline)
    : ScriptObject(heap, kPlainKind, 4)
    , m_timeline(&timeline)
{
}

ClipScriptObject::~ClipScriptObject()
{
    if (m_timeline)
        m_timeline->m_clipObject = nullptr;
}

} // namespace legacy
