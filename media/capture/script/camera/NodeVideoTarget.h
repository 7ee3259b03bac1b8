#pragma once
// A display node of a video character as a frame source sees it: its pixel
// store (made empty when the node has none), its change marking and the
// facts of its placing. A view of the node for the length of one call.

#include "player/video/decoder/VideoDecoderBase.h"

namespace coreplayer {

class SObject;

class NodeVideoTarget final : public VideoNode {
public:
    explicit NodeVideoTarget(SObject& node) : m_node(node) { }

    render::SBitmapCore& bitmap() override;
    bool isVideoCharacter() const override;
    SoftwareVideoPlane* stageVideoPlane() override { return nullptr; }
    bool rotatedOrSkewed() const override;
    int64_t stageArea() const override;
    void markChanged() override;
    void freeCache() override;
    bool rootMovieTrusted() const override { return false; }
    // The deblocking value of the character's display byte.
    int32_t deblocking() const override;
    // A VideoEvent "renderState" on the node's Video, when it has one.
    void dispatchRenderState(const char* status, const std::string* codecInfo) override;

private:
    SObject& m_node;
};

} // namespace coreplayer
