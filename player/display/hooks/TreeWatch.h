#pragma once
// Who hears the legacy nodes the display tree places and lets go (a
// connected debugger registers the clips among them). One per player
// (DisplayTreeState::treeWatch); without one nobody hears. A placement is
// told once the node's kind has set it up (a sprite has its timeline and
// its first frame's children); a removal before the node's children go,
// so the watch may walk the subtree. A watch must not edit the tree.

namespace coreplayer {

class SObject;

class TreeWatch {
public:
    virtual ~TreeWatch() = default;
    virtual void nodePlaced(SObject& node) = 0;
    virtual void nodeRemoved(SObject& node) = 0;
};

} // namespace coreplayer
