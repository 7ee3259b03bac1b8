/*
 * Finds a security context for a node by walking up its ancestors.
 */
#include "player/display/list/NodeScriptTimeline.h"

#include "player/display/list/SObject.h"
#include "player/display/timeline/NodeTimeline.h"

namespace coreplayer {

const void* NodeScriptTimeline::clipSecurityContext() const
{
    // An ancestor that merely points at another node's timeline is passed over; null when none
    // qualifies.
    for (const SObject* node = m_node->parent(); node; node = node->parent())
        if (NodeTimeline* timeline = node->timeline(); timeline && timeline->displayNode() == node)
            return timeline->securityContext();
    return nullptr;
}

} // namespace coreplayer
