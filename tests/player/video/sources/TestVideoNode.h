#pragma once
// A video node for frame sources outside a display tree: a real bitmap,
// the stage area and GPU context a test sets, and a count of the changes
// the source marks.

#include "player/video/decoder/VideoDecoderBase.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdint>
#include <string>

namespace coreplayer::test {

class TestVideoNode final : public VideoNode {
public:
    render::SBitmapCore& bitmap() override { return m_bitmap; }
    bool isVideoCharacter() const override { return true; }
    SoftwareVideoPlane* stageVideoPlane() override { return nullptr; }
    bool rotatedOrSkewed() const override { return false; }
    int64_t stageArea() const override { return stage; }
    void markChanged() override { ++changes; }
    void freeCache() override { }
    bool rootMovieTrusted() const override { return false; }
    void dispatchRenderState(const char*, const std::string*) override { }
    bool hasGpuContext() const override { return gpu; }
    int64_t stage = 550 * 400;
    bool gpu = false;
    int changes = 0;

private:
    render::SBitmapCore m_bitmap;
};

} // namespace coreplayer::test
