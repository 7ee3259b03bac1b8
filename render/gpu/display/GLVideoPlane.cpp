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

bool GLVideoPlane::deliverDecodedFrame(const coreplayer::YuvFrameData& planes, int32_t width, int32_t height,
                                       const coreplayer::DecodedFrameColour& colour)
{
    if (width <= 0 || height <= 0 || !planes.planes[0] || !planes.planes[1] || !planes.planes[2])
        return false;
    const int32_t index = (currentIndex() + 1) % kDeliverySlots;
    GLVideoFrame* frame = frameAt(index);
    if (!frame || frame->frameWidth() != width || frame->frameHeight() != height)
        frame = createFrame(index, width, height);
    if (!frame)
        return false;
    YuvPlanes yuv;
    yuv.luma = planes.planes[0];
    yuv.chromaU = planes.planes[1];
    yuv.chromaV = planes.planes[2];
    yuv.alpha = planes.withAlpha ? planes.planes[3] : nullptr;
    yuv.lumaStride = planes.strides[0];
    yuv.chromaStride = planes.strides[1];
    yuv.alphaStride = planes.strides[3];
    frame->lock(0);
    const bool delivered = frame->deliverYuv(yuv, 0, height);
    frame->unlock();
    if (!delivered)
        return false;
    setColorMatrix(planeProgramMatrix(colour.matrix), colour.lumaOffset);
    showFrame(frame);
    return true;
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
