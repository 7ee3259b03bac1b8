#pragma once
// The video plane a GL display context makes for a stage video: a ring of
// GL frames drawn by the context's plane programs at the plane's
// destination with the overlay over them, and a resource of the context,
// whose release drops every texture (the frames keep their pictures).
// Decoders deliver into it through DecodedFrameTarget, from any thread:
// a delivery fills a ring slot under the plane's delivery lock (a slot's
// frame of another size leaves the ring then and waits, its textures
// untouched, until the player thread deletes it at its next draw or
// release), and the player thread takes the shown frame and its conversion
// under the same lock. Everything that touches GL runs on the player thread.

#include "player/display/context/SurfaceLink.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "render/gpu/display/GLVideoRingPlane.h"

#include <memory>
#include <mutex>
#include <vector>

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
    // The sampling filter of the frames drawn (0 nearest), set as each
    // frame is drawn.
    void setDrawFilter(int32_t filter);

    // The matrix and luma offset of the conversion to RGB.
    void setColorMatrix(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset);
    PlaneProgramSet::ColorMatrix colorMatrix() const;
    float lumaOffset() const;

    // Player thread: deletes the frames deliveries replaced, then draws the
    // current frame's whole picture over the destination and the overlay
    // at the destination's origin, the destination taken in 'subsamples'
    // per pixel (a view sets it in the display list's sub-samples). False
    // when there is no frame to draw or the programs fail.
    bool draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection, int32_t subsamples = 1);

    // Any thread: the ring slot after the current one takes the frame
    // (made anew, without GL, when its size differs), filled under its
    // lock and shown; the conversion becomes the plane's.
    bool deliverDecodedFrame(const coreplayer::YuvFrameData& planes, int32_t width, int32_t height,
                             const coreplayer::DecodedFrameColour& colour) override;
    // Frames replaced by deliveries that the player thread has not deleted yet.
    size_t retiredFrames() const;

    // SurfaceLink (player thread).
    void releaseGpuResources() override;
    bool restoreOrTest() override { return true; }

private:
    // Player thread: the replaced frames go, with their textures.
    void deleteRetired();

    // Held by deliveries and by the player thread while it reads what they
    // change (the ring's slots and current index, the conversion, the
    // replaced frames).
    mutable std::mutex m_deliveryLock;
    std::vector<std::unique_ptr<GLVideoFrame>> m_retired;
    PlaneProgramSet::ColorMatrix m_matrix {};
    float m_lumaOffset = 0;
    int32_t m_drawFilter = -1;
};

} // namespace render
