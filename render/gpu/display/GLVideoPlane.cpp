#include "render/gpu/display/GLVideoPlane.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render {

GLVideoPlane::GLVideoPlane(GLDisplayContext& context)
    : GLVideoRingPlane(context)
    , coreplayer::SurfaceLink(&context)
{
    m_matrix[0] = m_matrix[4] = m_matrix[8] = 1;
}

GLVideoPlane::~GLVideoPlane() = default;

int32_t GLVideoPlane::showFrame(const GLVideoFrame* frame)
{
    GLVideoRingPlane::showFrame(frame);
    return 0;
}

int32_t GLVideoPlane::width() const
{
    const GLVideoFrame* frame = currentFrame();
    return frame ? frame->frameWidth() : 0;
}

int32_t GLVideoPlane::height() const
{
    const GLVideoFrame* frame = currentFrame();
    return frame ? frame->frameHeight() : 0;
}

void GLVideoPlane::setColorMatrix(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset)
{
    m_matrix = matrix;
    m_lumaOffset = lumaOffset;
}

bool GLVideoPlane::draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection)
{
    GLVideoFrame* frame = currentFrame();
    if (!frame)
        return false;
    const render::SRECT& d = destination();
    PlaneProgramSet::Plane plane;
    plane.destination = { d.xmin, d.xmax, d.ymin, d.ymax };
    plane.source = { 0, frame->frameWidth(), 0, frame->frameHeight() };
    plane.matrix = m_matrix;
    plane.lumaOffset = m_lumaOffset;
    plane.binding = frame;
    const bool drawn = programs.drawPlane(plane, projection);
    frame->unbind(0);
    if (drawn)
        overlay().drawOverlay(d.xmin, d.ymin, programs, projection);
    return drawn;
}

} // namespace render
