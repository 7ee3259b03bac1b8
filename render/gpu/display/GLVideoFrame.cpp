/*
 * Ties a frame's planes to its GL context and mutex: the planes are freed with the context made
 * current, and rebuilt only when setSize reports a change.
 */
#include "render/gpu/display/GLVideoFrame.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render {

GLVideoFrame::GLVideoFrame(GLDisplayContext& context, int32_t width, int32_t height)
    : PlanedFrame(context, width, height, false, true)
{
}

GLVideoFrame::~GLVideoFrame()
{
    std::lock_guard<std::mutex> hold(frameMutex());
    planesToChange().free(context().makeCurrent());
}

bool GLVideoFrame::resize(int32_t width, int32_t height)
{
    FramePlanes& planes = planesToChange();
    if (!planes.setSize(width, height))
        return true;
    planes.free(context().makeCurrent());
    return buildBuffers();
}

void GLVideoFrame::lock(int32_t value)
{
    m_lockedValue = value;
    frameMutex().lock();
    m_locked = true;
}

void GLVideoFrame::unlock()
{
    if (m_locked) {
        // Cleared while the mutex is still held, since another thread may lock and set it once the
        // mutex goes.
        m_locked = false;
        frameMutex().unlock();
    }
    m_lockedValue = 0;
    setConsumed(false);
}

} // namespace render
