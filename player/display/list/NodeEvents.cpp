/*
 * Delivers added and removed events to the script objects of display nodes through the node's
 * script hooks. Nodes without a script object are passed over. The dispatch functions return false
 * once the player's content has been aborted, and callers must then stop, as dispatchRemoval does
 * between its two events.
 */
#include "player/display/list/NodeEvents.h"

#include "gc/containers/GCList.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"

namespace coreplayer {

const char* nodeEventName(NodeEvent event)
{
    switch (event) {
    case NodeEvent::Added:
        return "added";
    case NodeEvent::AddedToStage:
        return "addedToStage";
    case NodeEvent::Removed:
        return "removed";
    case NodeEvent::RemovedFromStage:
        return "removedFromStage";
    }
    return "";
}

NodeScriptHooks* scriptHooksOf(const SObject* node) { return node ? node->scriptHooks() : nullptr; }

bool hasScriptObject(const SObject* node)
{
    NodeScriptHooks* hooks = scriptHooksOf(node);
    return hooks && hooks->scriptObject(node);
}

namespace {

bool aborted(const SObject* node) { return node->player() && isContentAborted(*node->player()); }

void collectSubtree(SObject* node, KKgc::GCList<SObject>& out)
{
    out.add(node);
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        collectSubtree(c, out);
}

}

bool dispatchNodeEvent(SObject* node, NodeEvent event, bool bubbles)
{
    NodeScriptHooks* hooks = scriptHooksOf(node);
    if (!hooks || !hooks->scriptObject(node))
        return !aborted(node);
    hooks->dispatch(node, event, bubbles);
    return !aborted(node);
}

bool dispatchToSubtree(SObject* node, NodeEvent event)
{
    NodeScriptHooks* hooks = scriptHooksOf(node);
    if (!hooks || !node->collector())
        return !aborted(node);
    // The list lives on this frame, which the collector scans; its block
    // holds the nodes while listeners run.
    KKgc::GCList<SObject> nodes(node->collector(), 0);
    // The subtree is listed in full before the first listener runs, so listeners that add or
    // remove nodes do not disturb the walk.
    collectSubtree(node, nodes);
    for (uint32_t i = 0; i < nodes.length(); ++i) {
        SObject* target = nodes.get(i);
        // Asked just before each dispatch, so a script object made by an earlier listener counts.
        if (!hooks->scriptObject(target))
            continue;
        hooks->dispatch(target, event, false);
        if (aborted(node))
            return false;
    }
    return true;
}

bool dispatchRemoval(SObject* node)
{
    // Without a script object on the node itself, its descendants are not told either.
    if (!hasScriptObject(node))
        return !aborted(node);
    if (!dispatchNodeEvent(node, NodeEvent::Removed, true))
        return false;
    // Checked after the Removed listeners have run, so it reflects what they did to the node.
    if (node->isOnStage())
        return dispatchToSubtree(node, NodeEvent::RemovedFromStage);
    return true;
}

} // namespace coreplayer
