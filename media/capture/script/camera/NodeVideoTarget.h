#pragma once
// A display node of a video character as the camera's frame source sees
// it: the node's view, with the "renderState" event sent to the node's
// Video object. A view of the node for the length of one call.

#include "player/display/nodevideo/SObjectVideoNode.h"

namespace coreplayer {

class NodeVideoTarget final : public SObjectVideoNode {
public:
    explicit NodeVideoTarget(SObject& node) : SObjectVideoNode(node) { }

    // A VideoEvent "renderState" on the node's Video, when it has one.
    void dispatchRenderState(const char* status, const std::string* codecInfo) override;
};

} // namespace coreplayer
