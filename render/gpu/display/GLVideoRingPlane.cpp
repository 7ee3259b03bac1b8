/*
 * Keeps the frames in their slots and the index of the shown one, and feeds that frame to the
 * base's conversion. showFrame moves the index and flags a render; renderCurrentFrame then calls
 * renderToTexture, which calls back bindSources and unbindSources here for the current frame's
 * textures. The ring takes no lock of its own, so callers that share it between threads must hold
 * one.
 */
#include "render/gpu/display/GLVideoRingPlane.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render {

PlaneProgramSet::ColorMatrix planeProgramMatrix(const float* m)
{
    return { m[0], m[2], m[1], m[3], m[5], m[4], m[6], m[8], m[7] };
}

GLVideoRingPlane::GLVideoRingPlane(GLDisplayContext& context, bool padded)
    : GLVideoPlaneBase(padded)
    , m_context(context)
{
}

GLVideoRingPlane::~GLVideoRingPlane()
{
    const bool current = m_context.makeCurrent();
    if (current)
        releaseFrames();
    for (std::unique_ptr<GLVideoFrame>& frame : m_frames)
        frame.reset();
    m_overlay.forgetTextures(current);
}

GLVideoFrame* GLVideoRingPlane::createFrame(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kFrameSlots)
        return nullptr;
    auto frame = std::make_unique<GLVideoFrame>(m_context, width, height);
    // Tested before the slot is touched, so a failure leaves the old frame in place.
    if (!frame->initialize())
        return nullptr;
    // Deletes the slot's former frame at once; a caller whose frame may still be drawn takes it
    // out first with takeFrame.
    m_frames[index] = std::move(frame);
    return m_frames[index].get();
}

void GLVideoRingPlane::destroyFrame(int32_t index)
{
    if (index >= 0 && index < kFrameSlots)
        m_frames[index].reset();
}

std::unique_ptr<GLVideoFrame> GLVideoRingPlane::takeFrame(int32_t index)
{
    if (index < 0 || index >= kFrameSlots)
        return nullptr;
    // The slot is left null but the index stays, so taking the current frame leaves currentFrame
    // null.
    return std::move(m_frames[index]);
}

GLVideoFrame* GLVideoRingPlane::frameAt(int32_t index) const
{
    return index >= 0 && index < kFrameSlots ? m_frames[index].get() : nullptr;
}

int32_t GLVideoRingPlane::showFrame(const GLVideoFrame* frame)
{
    setNeedsRender();
    for (int32_t i = 0; i < kFrameSlots; ++i) {
        // Without the null test, a null frame would match the first empty slot.
        if (frame && m_frames[i].get() == frame) {
            m_currentIndex = i;
            m_newFrameShown = true;
            return 1;
        }
    }
    return 0;
}

int32_t GLVideoRingPlane::renderCurrentFrame(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset, bool& converted)
{
    GLVideoFrame* frame = currentFrame();
    if (!frame)
        return 0;
    if (frame->programType() == kUnconvertedType)
        return 1;
    // Set before rendering, so it is true even when renderToTexture finds nothing new or fails.
    converted = true;
    float scaleX = 0;
    float scaleY = 0;
    frame->texCoordScale(scaleX, scaleY);
    return renderToTexture(matrix, lumaOffset, frame->frameWidth(), frame->frameHeight(), scaleX, scaleY,
        frame->programType(), m_context);
}

void GLVideoRingPlane::bindSources()
{
    if (GLVideoFrame* frame = currentFrame())
        frame->bind(0);
}

void GLVideoRingPlane::unbindSources()
{
    if (GLVideoFrame* frame = currentFrame())
        frame->unbind(0);
}

void GLVideoRingPlane::releaseFrames()
{
    for (std::unique_ptr<GLVideoFrame>& frame : m_frames)
        if (frame)
            frame->release(false);
    releaseTexture();
    m_overlay.forgetTextures(true);
}

} // namespace render
