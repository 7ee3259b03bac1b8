/*
 * Links scope objects into immutable shared chains and searches them from the innermost node
 * outwards for a live timeline.
 */
#include "legacy/objects/ScopeChainNode.h"

#include "legacy/objects/ClipScriptObject.h"

namespace legacy {

// The depth reads m_next, since the parameter has been moved from by then; m_next must stay
// declared before m_depth. The object must not be null, which push() checks.
ScopeChainNode::ScopeChainNode(ScriptObject* object, Ptr next)
    : m_held(object), m_handle(object->getHandle()), m_next(std::move(next)), m_depth(m_next ? m_next->depth() + 1 : 1)
{
}

ScopeChainNode::Ptr ScopeChainNode::push(ScriptObject* object, Ptr next)
{
    if (!object || (next && next->depth() >= kMaxDepth))
        return next;
    return std::make_shared<const ScopeChainNode>(object, std::move(next));
}

ScriptObject* ScopeChainNode::object() const { return m_handle->resolve(); }

ScriptTimeline* ScopeChainNode::targetTimeline(const ScopeChainNode* node, bool (*parked)(ScriptTimeline&))
{
    for (; node; node = node->next().get()) {
        ScriptObject* object = node->object();
        ScriptTimeline* timeline = object ? object->scriptThread() : nullptr;
        if (timeline && !(parked && parked(*timeline)))
            return timeline;
    }
    return nullptr;
}

} // namespace legacy
