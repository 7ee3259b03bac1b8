/*
 * Lends a node's script object the security context of the nearest ancestor that owns a
 * ScriptThread, and gives null when the walk finds none.
 */
#include "player/display/legacyclip/NodeScriptTimeline.h"

#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

const void* NodeScriptTimeline::clipSecurityContext() const
{
    for (const SObject* node = m_node->parent(); node; node = node->parent())
        if (ScriptThread* timeline = LegacyClips::timelineOf(node))
            return timeline->clipSecurityContext();
    return nullptr;
}

} // namespace coreplayer
