#pragma once
// The video plane a GL display context makes for a stage video: a ring of
// GL frames drawn by the context's plane programs at the plane's
// destination with the overlay over them, and a resource of the context,
// whose release drops every texture (the frames keep their pictures).

#include "player/display/context/SurfaceLink.h"
#include "render/gpu/display/GLVideoRingPlane.h"

namespace render {

class GLVideoPlane final : public GLVideoRingPlane, public coreplayer::SurfaceLink {
public:
    explicit GLVideoPlane(GLDisplayContext& context);
    ~GLVideoPlane() override;

    // Makes the frame current when it is the ring's; the answer is 0 either way.
    int32_t showFrame(const GLVideoFrame* frame) override;

    // The current frame's size (0 without one).
    int32_t width() const override;
    int32_t height() const override;

    // The matrix and luma offset of the conversion to RGB.
    void setColorMatrix(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset);
    const PlaneProgramSet::ColorMatrix& colorMatrix() const { return m_matrix; }
    float lumaOffset() const { return m_lumaOffset; }

    // Draws the current frame's whole picture over the destination, then
    // the overlay at the destination's origin. False when there is no
    // frame to draw or the programs fail.
    bool draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection);

    // SurfaceLink.
    void releaseGpuResources() override { releaseFrames(); }
    bool restoreOrTest() override { return true; }

private:
    PlaneProgramSet::ColorMatrix m_matrix {};
    float m_lumaOffset = 0;
};

} // namespace render
