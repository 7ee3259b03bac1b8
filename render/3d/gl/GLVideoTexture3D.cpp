/*
 * Passes video frames from a feeder thread to the draws through a plane that either side may find
 * gone. The frame lock guards m_plane, m_newFrame and m_gl; FrameInput holds it across a whole
 * delivery, the other methods for one step. A delivery raises m_newFrame, takeNewestFrame() lowers
 * it and has the plane convert the frame, and prepareForSampling() then reads the resulting GL
 * name. The lock is a plain std::mutex, so a thread inside a delivery must not call the texture's
 * own locking methods.
 */
#include "render/3d/gl/GLVideoTexture3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"

namespace render {

// With the null from here attachPlane() answers false and the texture stays without a plane.
std::unique_ptr<GLVideoSource3D> GLStage3DHost::createVideoSource() { return nullptr; }

GLVideoTexture3D::GLVideoTexture3D(GLRenderContext3D* context) : VideoTextureCore3D(context)
{
    m_gl.target = GL_TEXTURE_2D;
    m_gl.invalidateToken();
}

// Destroying m_plane as a plain member would skip the resource scope that detachPlane() opens for
// its GL objects.
GLVideoTexture3D::~GLVideoTexture3D() { detachPlane(); }

GLRenderContext3D* GLVideoTexture3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

void GLVideoTexture3D::detach()
{
    // The plane goes first, since detachPlane() asks glContext() for the scope it releases in.
    detachPlane();
    VideoTextureCore3D::detach();
}

bool GLVideoTexture3D::hasPlane() const
{
    std::lock_guard<std::mutex> hold(const_cast<GLVideoTexture3D*>(this)->frameLock());
    return m_plane != nullptr;
}

bool GLVideoTexture3D::isValid() const
{
    if (!VideoTextureCore3D::isValid())
        return false;
    std::lock_guard<std::mutex> hold(const_cast<GLVideoTexture3D*>(this)->frameLock());
    return m_plane && m_plane->hasFrame();
}

bool GLVideoTexture3D::setVideoSize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(frameLock());
    // The comparison needs the old size, so it has to run before the base class takes the new one.
    if (m_plane && (width != videoWidth() || height != videoHeight()))
        m_plane->resizeVideo(width, height);
    return VideoTextureCore3D::setVideoSize(width, height);
}

bool GLVideoTexture3D::attachPlane()
{
    std::lock_guard<std::mutex> hold(frameLock());
    GLRenderContext3D* context = glContext();
    if (context && !m_plane) {
        // An existing plane is kept, so a repeated attach does not lose its frames.
        m_plane = context->host().createVideoSource();
        if (m_plane)
            setUsableBaseLevel(0);
    }
    return m_plane != nullptr;
}

void GLVideoTexture3D::detachPlane()
{
    std::unique_ptr<GLVideoSource3D> plane;
    {
        std::lock_guard<std::mutex> hold(frameLock());
        // Taking the lock waits for a delivery in progress to end. Once the pointer is moved out,
        // later sink calls find no plane and do nothing, so the plane can be destroyed after the
        // lock is released.
        plane = std::move(m_plane);
        m_newFrame = false;
        m_gl.main = m_gl.current = 0;
        m_gl.invalidateToken();
    }
    if (!plane)
        return;
    // The plane's GL objects go on the shared context, which a resource
    // scope makes current; without one (a lost context) it goes as it can.
    GLRenderContext3D* context = glContext();
    if (context) {
        GLContextScope scope = context->resourceScope(false);
        // Must happen before the scope closes, while the context is current.
        plane.reset();
        // The plane's release rebinds texture units behind the caches.
        context->stateCache().setTextureUnit(0, 0);
    }
    plane.reset();
}

bool GLVideoTexture3D::takeNewestFrame(bool& stateTouched)
{
    stateTouched = false;
    std::lock_guard<std::mutex> hold(frameLock());
    if (!m_plane || !m_newFrame)
        return false;
    // Lowered under the same lock as the conversion, so a frame delivered meanwhile raises it
    // again afterwards and is not lost.
    m_newFrame = false;
    return m_plane->prepareNewestFrame(colourMatrix(), lumaOffset(), colourType(), stateTouched);
}

void GLVideoTexture3D::frameArrived()
{
    // Would deadlock if called between the sink's lock() and unlock() on the same thread.
    std::lock_guard<std::mutex> hold(frameLock());
    m_newFrame = true;
}

// The sink belongs to the texture, not the plane: a feeder that keeps the pointer past
// detachPlane() gets calls that do nothing, as long as the texture lives.
VideoFrameSink* GLVideoTexture3D::frameInput() { return hasPlane() ? &m_input : nullptr; }

GLTextureTarget* GLVideoTexture3D::prepareForSampling()
{
    std::lock_guard<std::mutex> hold(frameLock());
    if (!active() || !m_plane)
        return nullptr;
    const uint32_t name = m_plane->currentName();
    const uint32_t target = m_plane->currentTarget();
    // A new GL texture has its own filter and wrap parameters.
    if (name != m_gl.current || (target && target != m_gl.target))
        m_gl.invalidateToken();
    // A plane that reports target 0 falls back to GL_TEXTURE_2D, so m_gl keeps a bindable target.
    m_gl.target = target ? target : uint32_t(GL_TEXTURE_2D);
    m_gl.main = m_gl.current = name;
    return name ? &m_gl : nullptr;
}

// ---- The feeders' sink ----

void GLVideoTexture3D::FrameInput::lock(int32_t value)
{
    // The lock outlives this call in m_held. A second lock() before unlock() on the same thread
    // would wait on itself.
    m_held = std::unique_lock<std::mutex>(m_texture.frameLock());
    m_delivered = false;
    if (m_texture.m_plane)
        m_texture.m_plane->frameInput().lock(value);
}

void GLVideoTexture3D::FrameInput::unlock()
{
    if (!m_held.owns_lock())
        return;
    if (m_texture.m_plane) {
        // The plane finishes its delivery before the flag goes up, and the frame lock is released
        // last, so a draw that sees the flag sees the whole frame.
        m_texture.m_plane->frameInput().unlock();
        if (m_delivered)
            m_texture.m_newFrame = true;
    }
    m_delivered = false;
    m_held.unlock();
}

bool GLVideoTexture3D::FrameInput::resize(int32_t width, int32_t height)
{
    return m_held.owns_lock() && m_texture.m_plane && m_texture.m_plane->frameInput().resize(width, height);
}

bool GLVideoTexture3D::FrameInput::deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows)
{
    if (!m_held.owns_lock() || !m_texture.m_plane || !m_texture.m_plane->frameInput().deliverYuv(planes, firstRow, rows))
        return false;
    // The flag for draws waits until unlock(), because a frame may come in several bands of rows.
    m_delivered = true;
    return true;
}

void GLVideoTexture3D::FrameInput::useRgba()
{
    if (m_held.owns_lock() && m_texture.m_plane)
        m_texture.m_plane->frameInput().useRgba();
}

bool GLVideoTexture3D::FrameInput::deliverRgb(const uint8_t* source, int32_t stride, bool source24)
{
    if (!m_held.owns_lock() || !m_texture.m_plane || !m_texture.m_plane->frameInput().deliverRgb(source, stride, source24))
        return false;
    m_delivered = true;
    return true;
}

int32_t GLVideoTexture3D::FrameInput::frameWidth() const
{
    // Outside lock() and unlock() the size reads as 0, as it does without a plane.
    return m_held.owns_lock() && m_texture.m_plane ? m_texture.m_plane->frameInput().frameWidth() : 0;
}

int32_t GLVideoTexture3D::FrameInput::frameHeight() const
{
    return m_held.owns_lock() && m_texture.m_plane ? m_texture.m_plane->frameInput().frameHeight() : 0;
}

} // namespace render
