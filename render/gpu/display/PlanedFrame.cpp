/*
 * Carries a video picture from a decoder's planes to bound textures. A delivery fills the planes
 * and only marks the picture as new; prepareAndBind later builds missing textures, uploads once
 * and binds. GL work waits for a current context, so a delivery itself makes no GL call here.
 */
#include "render/gpu/display/PlanedFrame.h"

#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"

namespace render {

PlanedFrame::PlanedFrame(GLDisplayContext& context, int32_t width, int32_t height, bool alpha, bool texturesFromBuffers)
    : m_context(context)
    , m_planes(width, height, alpha)
    , m_texturesFromBuffers(texturesFromBuffers)
{
}

bool PlanedFrame::buildBuffers()
{
    const GlPlatformContext* platform = m_context.platformContext();
    return m_planes.build(platform && platform->caps().powerOfTwoTextures);
}

bool PlanedFrame::buildTextures()
{
    return m_context.makeCurrent() && m_planes.buildTextures(m_context, m_texturesFromBuffers, kTextureFilterLinear);
}

void PlanedFrame::release(bool keepTextures)
{
    const bool current = m_context.makeCurrent();
    // Without a current context the names can only be forgotten, not deleted.
    m_planes.forgetTextures(!keepTextures && current);
    m_consumed = true;
}

void PlanedFrame::pictureArrived()
{
    m_consumed = false;
    m_hasFrame = true;
    m_needsUpload = true;
}

bool PlanedFrame::deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows)
{
    // An empty band succeeds but does not count as a new picture.
    if (rows <= 0)
        return true;
    if (!m_planes.deliverYuv(planes, firstRow, rows))
        return false;
    pictureArrived();
    return true;
}

bool PlanedFrame::deliverRgb(const uint8_t* source, int32_t stride, bool source24)
{
    if (!m_planes.deliverRgb(source, stride, source24))
        return false;
    pictureArrived();
    return true;
}

void PlanedFrame::useRgba()
{
    if (!m_planes.setMode(FramePlanes::kModeRgba))
        return;
    // Freed first, because buildBuffers starts from an empty state.
    m_planes.free(m_context.makeCurrent());
    buildBuffers();
}

int32_t PlanedFrame::programType() const
{
    switch (m_planes.mode()) {
    case FramePlanes::kModeRgba:
        return kProgramRgba;
    case FramePlanes::kModeYuv:
        return kProgramYuv;
    default:
        return kProgramOther;
    }
}

void PlanedFrame::texCoordScale(float& x, float& y) const
{
    x = m_planes.inverseWidth();
    y = m_planes.inverseHeight();
}

bool PlanedFrame::upload()
{
    if (!m_hasFrame)
        return false;
    // Only a mark: the pixels go up at the next bind.
    m_needsUpload = true;
    return m_planes.texturesBuilt() || buildTextures();
}

bool PlanedFrame::prepareAndBind(int32_t unit, int32_t filter)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_hasFrame || !m_planes.hasBuffers())
        return false;
    if (!m_planes.texturesBuilt() && !buildTextures())
        return false;
    if (m_needsUpload) {
        const bool uploaded = m_planes.upload(m_context);
        // Cleared after a failure too, so the same picture is not tried again until a delivery or
        // upload() sets the mark.
        m_needsUpload = false;
        if (!uploaded)
            return false;
    }
    m_planes.bind(unit, filter);
    return true;
}

} // namespace render
