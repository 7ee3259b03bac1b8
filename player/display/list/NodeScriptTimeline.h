#pragma once
// The legacy script side of a display node that runs no timeline of its
// own (an edit text): a ScriptTimeline whose clip object is the node's
// script object, so that values name the node the way they name clips
// (movie-clip references through the object's handle). The node owns it
// and drops it when it is released; the object then names no node and its
// natives do nothing.

#include "legacy/objects/ClipScriptObject.h"

namespace coreplayer {

class SObject;

class NodeScriptTimeline final : public legacy::ScriptTimeline {
public:
    explicit NodeScriptTimeline(SObject& node) : m_node(&node) { }
    ~NodeScriptTimeline() override = default;

    SObject* node() const { return m_node; }
    // The context of the nearest clip above the node.
    const void* clipSecurityContext() const override;

private:
    SObject* m_node;
};

} // namespace coreplayer
