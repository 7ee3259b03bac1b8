#pragma once
// Sending the tree events through the player's script hooks. Each answers
// false when the content was aborted by a listener (the caller returns at
// once); listeners may have edited the tree in any other way.

#include "player/display/hooks/NodeScriptHooks.h"

namespace coreplayer {

class CorePlayer;

// The hooks of the node's player; null without a player or hooks.
NodeScriptHooks* scriptHooksOf(const SObject* node);
bool hasScriptObject(const SObject* node);

// One event to the node's script object.
bool dispatchNodeEvent(SObject* node, NodeEvent event, bool bubbles);
// The event (not bubbling) to every node of the subtree with a script
// object, the node first, in tree order. The nodes are taken before the
// first dispatch: a listener's edits change who is visited next only by
// aborting.
bool dispatchToSubtree(SObject* node, NodeEvent event);
// "removed" (bubbling) and, when the node is on the stage, "removedFromStage"
// to the subtree; nothing without a script object.
bool dispatchRemoval(SObject* node);

} // namespace coreplayer
