#pragma once
// The video plane a GL display context makes for a stage video: a ring of
// GL frames drawn by the context's plane programs at the plane's
// destination with the overlay over them, and a resource of the context,
// whose release drops every texture (the frames keep their pictures).
// Decoders deliver into it through DecodedFrameTarget.

#include "player/display/context/SurfaceLink.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "render/gpu/display/GLVideoRingPlane.h"

namespace render {

class GLVideoPlane final : public GLVideoRingPlane, public coreplayer::SurfaceLink, public coreplayer::DecodedFrameTarget {
public:
    // Delivered frames take turns in this many slots: one shown, one being
    // filled, one spare.
    static constexpr int32_t kDeliverySlots = 3;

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

    // The ring slot after the current one takes the frame (made anew when
    // its size differs), filled under its lock and shown; the conversion
    // becomes the plane's.
    bool deliverDecodedFrame(const coreplayer::YuvFrameData& planes, int32_t width, int32_t height,
                             const coreplayer::DecodedFrameColour& colour) override;

    // SurfaceLink.
    void releaseGpuResources() override { releaseFrames(); }
    bool restoreOrTest() override { return true; }

private:
    PlaneProgramSet::ColorMatrix m_matrix {};
    float m_lumaOffset = 0;
};

} // namespace render
