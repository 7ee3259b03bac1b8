/*
 * Passes decoded YUV pictures from any thread to the player thread's draw through a ring of three
 * slots. A delivery fills the slot after the shown one, then sets the conversion and the current
 * index together; draw copies that state out and does its GL work unlocked. One non-recursive
 * mutex guards it all, so code that holds it must not call this class's own locking methods.
 */
#include "render/gpu/display/GLVideoPlane.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render {

GLVideoPlane::GLVideoPlane(GLDisplayContext& context)
    : GLVideoRingPlane(context)
    , coreplayer::SurfaceLink(&context)
{
    // The diagonal of the 3x3 matrix: identity until a delivery or setColorMatrix sets another.
    m_matrix[0] = m_matrix[4] = m_matrix[8] = 1;
}

GLVideoPlane::~GLVideoPlane() = default;

int32_t GLVideoPlane::showFrame(const GLVideoFrame* frame)
{
    std::lock_guard hold(m_deliveryLock);
    GLVideoRingPlane::showFrame(frame);
    return 0;
}

int32_t GLVideoPlane::width() const
{
    std::lock_guard hold(m_deliveryLock);
    const GLVideoFrame* frame = currentFrame();
    return frame ? frame->frameWidth() : 0;
}

int32_t GLVideoPlane::height() const
{
    std::lock_guard hold(m_deliveryLock);
    const GLVideoFrame* frame = currentFrame();
    return frame ? frame->frameHeight() : 0;
}

void GLVideoPlane::setDrawFilter(int32_t filter)
{
    std::lock_guard hold(m_deliveryLock);
    m_drawFilter = filter;
}

void GLVideoPlane::setColorMatrix(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset)
{
    std::lock_guard hold(m_deliveryLock);
    m_matrix = matrix;
    m_lumaOffset = lumaOffset;
}

PlaneProgramSet::ColorMatrix GLVideoPlane::colorMatrix() const
{
    std::lock_guard hold(m_deliveryLock);
    return m_matrix;
}

float GLVideoPlane::lumaOffset() const
{
    std::lock_guard hold(m_deliveryLock);
    return m_lumaOffset;
}

size_t GLVideoPlane::retiredFrames() const
{
    std::lock_guard hold(m_deliveryLock);
    return m_retired.size();
}

void GLVideoPlane::deleteRetired()
{
    std::vector<std::unique_ptr<GLVideoFrame>> gone;
    {
        std::lock_guard hold(m_deliveryLock);
        // Only the swap is locked; the frames die with 'gone' after the inner block, so deliveries
        // do not wait for their destruction.
        gone.swap(m_retired);
    }
    // Their textures go here, on the player thread.
}

void GLVideoPlane::releaseGpuResources()
{
    // Comes before the lock because deleteRetired takes the same mutex.
    deleteRetired();
    std::lock_guard hold(m_deliveryLock);
    releaseFrames();
}

bool GLVideoPlane::deliverDecodedFrame(const coreplayer::YuvFrameData& planes, int32_t width, int32_t height,
                                       const coreplayer::DecodedFrameColour& colour)
{
    if (width <= 0 || height <= 0 || !planes.planes[0] || !planes.planes[1] || !planes.planes[2])
        return false;
    std::lock_guard hold(m_deliveryLock);
    // From -1, no frame yet, the first delivery gets slot 0, then 1, 2 and 0 again; the shown slot
    // is not the one written.
    const int32_t index = (currentIndex() + 1) % kDeliverySlots;
    GLVideoFrame* frame = frameAt(index);
    if (!frame || frame->frameWidth() != width || frame->frameHeight() != height) {
        // The frame of another size may be the one the player thread draws:
        // it leaves the ring whole and goes on that thread.
        if (std::unique_ptr<GLVideoFrame> replaced = takeFrame(index))
            m_retired.push_back(std::move(replaced));
        frame = createFrame(index, width, height);
    }
    // A failed createFrame leaves the slot empty and the shown frame current; the next delivery
    // tries the slot again.
    if (!frame)
        return false;
    YuvPlanes yuv;
    yuv.luma = planes.planes[0];
    yuv.chromaU = planes.planes[1];
    yuv.chromaV = planes.planes[2];
    yuv.alpha = planes.withAlpha ? planes.planes[3] : nullptr;
    yuv.lumaStride = planes.strides[0];
    // One stride serves both chroma planes; strides[2] is not read.
    yuv.chromaStride = planes.strides[1];
    yuv.alphaStride = planes.strides[3];
    frame->lock(0);
    const bool delivered = frame->deliverYuv(yuv, 0, height);
    frame->unlock();
    if (!delivered)
        return false;
    // Set only after a successful delivery and under the same lock as the index, so a draw does
    // not pair the new picture with the old conversion.
    m_matrix = planeProgramMatrix(colour.matrix);
    m_lumaOffset = colour.lumaOffset;
    // The base version is named because this class's override would lock the mutex a second time.
    GLVideoRingPlane::showFrame(frame);
    return true;
}

bool GLVideoPlane::draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection, int32_t subsamples)
{
    deleteRetired();
    PlaneProgramSet::Plane plane;
    GLVideoFrame* frame = nullptr;
    {
        // A delivery after this may replace the frame in its slot; the
        // frame then waits in the retired list until the next draw.
        std::lock_guard hold(m_deliveryLock);
        frame = currentFrame();
        if (!frame)
            return false;
        if (m_drawFilter >= 0)
            frame->setFilter(m_drawFilter);
        plane.source = { 0, frame->frameWidth(), 0, frame->frameHeight() };
        plane.matrix = m_matrix;
        plane.lumaOffset = m_lumaOffset;
    }
    // A copy, so dividing it leaves the plane's destination as it was.
    render::SRECT d = destination();
    if (subsamples > 1)
        render::SRECT::divideBySubsamples(d, subsamples);
    plane.destination = { d.xmin, d.xmax, d.ymin, d.ymax };
    plane.binding = frame;
    const bool drawn = programs.drawPlane(plane, projection);
    frame->unbind(0);
    if (drawn)
        overlay().drawOverlay(d.xmin, d.ymin, programs, projection);
    return drawn;
}

} // namespace render
