#include "render/gpu/display/GLVideoTextureSource.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render {

GLVideoTextureSource::GLVideoTextureSource(GLDisplayContext& context)
    : coreplayer::SurfaceLink(&context)
    , m_plane(std::make_unique<GLVideoTexturePlane>(context, false))
{
}

GLVideoTextureSource::~GLVideoTextureSource()
{
    if (owner())
        return;
    // The display went first, and its GL objects with it: the plane would
    // reach it to delete them. The frames' pictures are left behind.
    for (std::unique_ptr<GLVideoFrame>& frame : m_retired)
        (void)frame.release();
    for (int32_t slot = 0; slot < kDeliverySlots; ++slot)
        (void)m_plane->takeFrame(slot).release();
    (void)m_plane.release();
}

void GLVideoTextureSource::releaseGpuResources()
{
    m_retired.clear();
    m_plane->releaseFrames();
}

bool GLVideoTextureSource::hasFrame() const
{
    const GLVideoFrame* frame = m_plane->currentFrame();
    return frame && frame->hasFrame();
}

bool GLVideoTextureSource::prepareNewestFrame(const float* matrix, float lumaOffset, int32_t, bool& touched)
{
    touched = false;
    m_retired.clear();
    GLVideoFrame* frame = m_plane->currentFrame();
    if (!frame)
        return false;
    bool converted = false;
    const int32_t rendered = m_plane->renderCurrentFrame(planeProgramMatrix(matrix), lumaOffset, converted);
    // A frame without a conversion is sampled as it is: its first plane is
    // built or uploaded now, on unit 0, rather than while the draw binds.
    if (!converted)
        m_plane->textureName(0);
    // Either way the plane bound its own units (and for a conversion its
    // framebuffer, programs and viewport) behind the 3D context's caches.
    touched = true;
    return rendered != 0;
}

uint32_t GLVideoTextureSource::currentTarget() const { return m_plane->textureTarget(); }

uint32_t GLVideoTextureSource::currentName() const
{
    if (m_plane->texture())
        return m_plane->texture();
    const GLVideoFrame* frame = m_plane->currentFrame();
    return frame ? frame->planes().plane(0).texture : 0;
}

// Chroma is read nearest, as the software plane reads it, so a texture
// shows what a software-drawn video shows.
GLVideoFrame* GLVideoTextureSource::makeFrame(int32_t width, int32_t height)
{
    if (std::unique_ptr<GLVideoFrame> replaced = m_plane->takeFrame(m_slot))
        m_retired.push_back(std::move(replaced));
    GLVideoFrame* frame = m_plane->createFrame(m_slot, width, height);
    if (frame)
        frame->setFilter(0);
    return frame;
}

void GLVideoTextureSource::lock(int32_t)
{
    m_slot = (m_plane->currentIndex() + 1) % kDeliverySlots;
    m_filling = m_plane->frameAt(m_slot);
    m_delivered = false;
}

void GLVideoTextureSource::unlock()
{
    if (m_delivered && m_filling)
        m_plane->showFrame(m_filling);
    m_filling = nullptr;
    m_delivered = false;
}

bool GLVideoTextureSource::resize(int32_t width, int32_t height)
{
    if (m_slot < 0 || width <= 0 || height <= 0)
        return false;
    if (m_filling && m_filling->frameWidth() == width && m_filling->frameHeight() == height)
        return true;
    m_filling = makeFrame(width, height);
    if (m_filling && m_rgba)
        m_filling->useRgba();
    return m_filling != nullptr;
}

void GLVideoTextureSource::useRgba()
{
    m_rgba = true;
    if (m_filling && m_filling->programType() != PlanedFrame::kProgramRgba)
        m_filling->useRgba();
}

bool GLVideoTextureSource::deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows)
{
    if (!m_filling)
        return false;
    if (m_filling->programType() != PlanedFrame::kProgramYuv) {
        // An RGB frame in this slot before: it is made again for YUV.
        m_rgba = false;
        m_filling = makeFrame(m_filling->frameWidth(), m_filling->frameHeight());
        if (!m_filling)
            return false;
    }
    m_filling->lock(0);
    const bool delivered = m_filling->deliverYuv(planes, firstRow, rows);
    m_filling->unlock();
    m_delivered = m_delivered || delivered;
    return delivered;
}

bool GLVideoTextureSource::deliverRgb(const uint8_t* source, int32_t stride, bool source24)
{
    if (!m_filling)
        return false;
    m_filling->lock(0);
    const bool delivered = m_filling->deliverRgb(source, stride, source24);
    m_filling->unlock();
    m_delivered = m_delivered || delivered;
    return delivered;
}

int32_t GLVideoTextureSource::frameWidth() const { return m_filling ? m_filling->frameWidth() : 0; }

int32_t GLVideoTextureSource::frameHeight() const { return m_filling ? m_filling->frameHeight() : 0; }

} // namespace render
