#pragma once
// A display node of a video character as a frame source sees it: its pixel
// store (made empty when the node has none), its change marking and the
// facts of its placing. A view of the node for the length of one call. Its
// "renderState" is found while the tree is drawn (timeline video), so it is
// queued with the player's script hooks and sent after the paint; owners
// that decode outside the paint send it at once.

#include "player/video/decoder/VideoDecoderBase.h"

namespace coreplayer {

class SObject;

class SObjectVideoNode : public VideoNode {
public:
    explicit SObjectVideoNode(SObject& node) : m_node(node) { }

    render::SBitmapCore& bitmap() override;
    bool isVideoCharacter() const override;
    SoftwareVideoPlane* stageVideoPlane() override { return nullptr; }
    bool rotatedOrSkewed() const override;
    // The stage's pixels; the movie frame's while no view has sized it.
    int64_t stageArea() const override;
    void markChanged() override;
    void freeCache() override;
    // The root movie comes from the runtime maker's own site.
    bool rootMovieTrusted() const override;
    void dispatchRenderState(const char* status, const std::string* codecInfo) override;
    // The deblocking value of the character's display byte.
    int32_t deblocking() const override;

protected:
    SObject& node() const { return m_node; }

private:
    SObject& m_node;
};

} // namespace coreplayer
