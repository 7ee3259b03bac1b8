#pragma once
// A render target that takes a decoded picture's Y, U and V planes as
// three GL textures and draws them through the three-plane YUV program
// into the framebuffer bound when the upload ends: how a stream's frames
// reach the screen without a conversion on the CPU.

#include "media/stream/decode/FrameSurfaces.h"

#include <cstdint>
#include <vector>

namespace render {

class PlaneProgramSet;

class GLPlanarTarget final : public media::stream::VideoRenderTarget {
public:
    // The program type of three luminance planes.
    static constexpr int32_t kThreePlaneProgram = 12;

    explicit GLPlanarTarget(PlaneProgramSet& programs) : m_programs(programs) {}
    ~GLPlanarTarget() override;

    // The colour type (1 BT.709, 2 SMPTE 240M, 3 FCC, else BT.601) and
    // range (1 full) the next frames are drawn with.
    void setConversion(int32_t type, bool fullRange);

    int begin(const void* codec) override;
    void uploadPlanes(const uint8_t* const planes[4], int32_t firstRow, int32_t rows, int32_t yStride, int32_t chromaStride,
                      int32_t alphaStride) override;
    // Draws the picture over the bound framebuffer's width x height pixels.
    void end() override;
    void resize(int32_t width, int32_t height) override;
    void releaseEntry(VideoRenderTarget*) override {}
    void dropContents() override { m_uploaded = false; }
    void release() override {}

private:
    void upload(int index, const uint8_t* plane, int32_t stride, int32_t width, int32_t rows);

    PlaneProgramSet& m_programs;
    uint32_t m_textures[3] = {};
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_type = 0;
    bool m_fullRange = false;
    bool m_uploaded = false;
    std::vector<uint8_t> m_rows;   // a plane's rows without their padding
};

}
