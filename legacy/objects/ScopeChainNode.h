#pragma once
// One link of a running activation's scope chain: the scope object, named
// by its handle and held (a counted root) while the node lives, and the
// rest of the chain. Nodes are shared: a chain is extended by putting a new
// node in front of an existing one, which several chains may share. A
// chain is at most kMaxDepth nodes deep; pushing onto a full chain gives
// the chain back unchanged.

#include "legacy/objects/ScriptObjectRoot.h"

#include <memory>

namespace legacy {

class ScriptObject;
class ScriptTimeline;
struct ScriptObjectHandle;

class ScopeChainNode {
public:
    using Ptr = std::shared_ptr<const ScopeChainNode>;
    static constexpr int kMaxDepth = 16;

    // A new node of 'object' in front of 'next'; 'next' itself when it is
    // already kMaxDepth deep (or 'object' is null).
    static Ptr push(ScriptObject* object, Ptr next);

    // The scope object; null once it has gone.
    ScriptObject* object() const;
    const Ptr& next() const { return m_next; }
    // The nodes from this one to the end of the chain.
    int depth() const { return m_depth; }

    // The timeline of the first clip object on the chain whose timeline
    // still lives and is not parked, as 'parked' tells (a removed clip
    // waiting at its removed depth for its unload code); null when none.
    static ScriptTimeline* targetTimeline(const ScopeChainNode* node, bool (*parked)(ScriptTimeline&) = nullptr);

    ScopeChainNode(ScriptObject* object, Ptr next);

private:
    ScriptObjectRoot m_held;
    ScriptObjectHandle* m_handle;
    Ptr m_next;
    int m_depth;
};

} // namespace legacy
