#pragma once
// The part both GL video planes share: a ring of 24 GL video frames the
// video code creates and fills, the frame shown now, the overlay drawn over
// it, and the conversion of the shown frame into the plane's RGBA texture.
// Frames are filled on decoder threads under their own mutex; everything
// that touches GL runs on the player thread.

#include "player/video/plane/VideoPlane.h"
#include "render/gpu/display/GLOverlay.h"
#include "render/gpu/display/GLVideoFrame.h"
#include "render/gpu/display/GLVideoPlaneBase.h"

#include <memory>

namespace render {

// The plane programs' form of a conversion whose matrix has rows red,
// green, blue and columns Y, U, V: they take the columns as Y, V, U.
PlaneProgramSet::ColorMatrix planeProgramMatrix(const float* yuvColumns);

class GLVideoRingPlane : public coreplayer::VideoPlane, public GLVideoPlaneBase {
public:
    static constexpr int32_t kFrameSlots = 24;
    static constexpr int32_t kPlaneKind = 2;
    // Frames of this program type have no conversion.
    static constexpr int32_t kUnconvertedType = PlanedFrame::kProgramOther;

    explicit GLVideoRingPlane(GLDisplayContext& context, bool padded = true);
    ~GLVideoRingPlane() override;

    int32_t planeKind() const { return kPlaneKind; }
    // A frame of that size in slot 'index' (0-23), replacing the slot's;
    // null outside the ring or when its buffers cannot be made.
    GLVideoFrame* createFrame(int32_t index, int32_t width, int32_t height);
    void destroyFrame(int32_t index);
    // The frame of slot 'index' leaves the ring unharmed (its textures go
    // when the caller deletes it, on the player thread); null outside it.
    std::unique_ptr<GLVideoFrame> takeFrame(int32_t index);
    GLVideoFrame* frameAt(int32_t index) const;
    GLVideoFrame* currentFrame() const { return frameAt(m_currentIndex); }
    int32_t currentIndex() const { return m_currentIndex; }
    // The current frame's planes as the plane programs bind them; null
    // without one.
    PlaneTextureBinding* currentTextureSource() const { return currentFrame(); }

    // Asks for a new conversion, then makes 'frame' current when it is one
    // of the ring's: 1 then, else 0 and the current frame stays.
    virtual int32_t showFrame(const GLVideoFrame* frame);
    bool newFrameShown() const { return m_newFrameShown; }

    // Converts the current frame into the texture: 0 without one; 1 for a
    // frame without a conversion (nothing drawn) and after converting,
    // which sets 'converted'.
    int32_t renderCurrentFrame(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset, bool& converted);

    GLOverlay& overlay() { return m_overlay; }
    GLDisplayContext& displayContext() const { return m_context; }

    // Every frame's textures and the plane's go (a context loss or the
    // end); the frames keep their pictures and build them again.
    void releaseFrames();

protected:
    void bindSources() override;
    void unbindSources() override;

private:
    GLDisplayContext& m_context;
    GLOverlay m_overlay;
    std::unique_ptr<GLVideoFrame> m_frames[kFrameSlots];
    int32_t m_currentIndex = -1;
    bool m_newFrameShown = false;
};

} // namespace render
