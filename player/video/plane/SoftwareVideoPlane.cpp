/*
 * Runs the CPU video path: keeps the colour settings that the frames read while converting, and
 * passes the current frame's bitmap to the compositor. A picture goes from showDecodedPicture into
 * a free frame, is converted there, becomes current through selectFrame and leaves through
 * currentBitmap. m_shown and m_releasePending, guarded by m_mutex, keep a bitmap alive while the
 * compositor may still read it, even if its frame is resized or destroyed meanwhile.
 */
#include "player/video/plane/SoftwareVideoPlane.h"

#include "player/video/plane/DecodedFrameTarget.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>

namespace coreplayer {

SoftwareVideoPlane::SoftwareVideoPlane() = default;

SoftwareVideoPlane::~SoftwareVideoPlane()
{
    // The frames hand their bitmaps back to this plane as they go.
    destroyAllFrames();
    // The frames have to go first, while m_mutex and m_releasePending still exist: members are
    // gone before the base destructor runs. A shown bitmap has by now been parked in
    // m_releasePending, and is freed here.
    m_shown = nullptr;
    m_releasePending.reset();
}

void SoftwareVideoPlane::setColour(float coefficient, bool videoRange)
{
    m_coefficient = coefficient;
    m_videoRange = videoRange;
    m_kind = render::yuvMatrixKindForCoefficient(coefficient, videoRange);
}

void SoftwareVideoPlane::colourChanged()
{
    int32_t code = 0;
    bool fullRange = false;
    getColorInfo(code, fullRange);
    // Codes such as -1 (none yet) or 255 (unknown) leave the matrix and range as they were.
    if (code < 0 || code > 3)
        return;
    m_kind = render::YuvMatrixKind(code);
    m_videoRange = !fullRange;
}

void SoftwareVideoPlane::setRegions(const render::SRECT* sources, const render::SRECT* destinations, int32_t count)
{
    // A count of 6 keeps the first 4 regions, a negative one keeps none.
    m_regionCount = std::clamp(count, 0, kMaxRegions);
    for (int32_t i = 0; i < m_regionCount; ++i)
        m_regions[i] = { sources[i], destinations[i] };
}

int32_t SoftwareVideoPlane::regions(Region* out) const
{
    std::copy(m_regions, m_regions + m_regionCount, out);
    return m_regionCount;
}

std::unique_ptr<RingFrame> SoftwareVideoPlane::makeFrame(int32_t width, int32_t height)
{
    auto frame = std::make_unique<SoftwareVideoFrame>(*this);
    frame->resize(width, height);
    return frame;
}

SoftwareVideoFrame* SoftwareVideoPlane::createFrame(int32_t index, int32_t width, int32_t height)
{
    // The cast relies on the ring holding only what makeFrame returns.
    return static_cast<SoftwareVideoFrame*>(RingVideoPlane::createFrame(index, width, height));
}

void SoftwareVideoPlane::deleteFrame(int32_t index) { destroyFrame(index); }

SoftwareVideoFrame* SoftwareVideoPlane::frame(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kFrameSlots)
        return nullptr;
    return static_cast<SoftwareVideoFrame*>(reuseFrame(index, width, height));
}

SoftwareVideoFrame* SoftwareVideoPlane::frameAt(int32_t index) const
{
    return index >= 0 ? static_cast<SoftwareVideoFrame*>(ringFrame(index)) : nullptr;
}

int32_t SoftwareVideoPlane::frameCount() const
{
    // Gaps count: with frames in slots 0 and 5 alone the result is 6.
    for (int32_t count = kFrameSlots; count > 0; --count) {
        if (ringFrame(count - 1))
            return count;
    }
    return 0;
}

bool SoftwareVideoPlane::selectFrame(SoftwareVideoFrame* frame)
{
    if (!presentFrame(frame))
        return false;
    m_dirty = true;
    return true;
}

render::SBitmapCore* SoftwareVideoPlane::currentBitmap()
{
    {
        // The lock ends with this block because takeBitmap takes the same mutex. Asking again
        // means the compositor is done with the previous bitmap, so a parked one can go.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_releasePending.reset();
        m_shown = nullptr;
    }
    SoftwareVideoFrame* current = frameAt(currentIndex());
    render::SBitmapCore* bitmap = current ? current->takeBitmap() : nullptr;
    // Until the next request no decoder writes into the frame whose pixels
    // the compositor now reads.
    setHandedFrame(bitmap ? current : nullptr);
    std::lock_guard<std::mutex> hold(m_mutex);
    m_shown = bitmap;
    m_dirty = false;
    return bitmap;
}

void SoftwareVideoPlane::releaseBitmap(std::unique_ptr<render::SBitmapCore> bitmap)
{
    if (!bitmap)
        return;
    // The caller holds the mutex. A bitmap that is not on show is freed when the parameter goes
    // out of scope.
    if (bitmap.get() == m_shown)
        m_releasePending = std::move(bitmap);
}

bool showDecodedPicture(SoftwareVideoPlane& plane, const YuvFrameData& picture, int32_t width, int32_t height,
                        int32_t matrixCode, bool fullRange, platform::BackgroundThreadManager* workers)
{
    // Matrix codes past 3 are BT.601, as the decoders' weights take them.
    const int32_t space = matrixCode >= 1 && matrixCode <= 3 ? matrixCode : 0;
    // The colour must be set before convertRows, which reads the plane's matrix and range. Matrix
    // code 1 in full range gives type 17, code 5 in video range type 0.
    const DecodedFrameColour colour = DecodedFrameColour::forMatrix(space, fullRange);
    // The plane and its frames take the plane's mutex themselves.
    plane.setFrameSource(colour.matrix, colour.lumaOffset, space + (fullRange ? VideoPlane::kFullRangeType : 0));
    // Noted before selectFrame changes the current index; the old frame is released only once the
    // new one has replaced it.
    RingFrame* shown = plane.hasFrame() ? plane.ringFrame(plane.currentIndex()) : nullptr;
    auto* frame = static_cast<SoftwareVideoFrame*>(plane.acquireFrame(width, height));
    if (!frame)
        return false;
    frame->setSource(picture);
    frame->convertRows(0, height, workers);
    plane.selectFrame(frame);
    if (shown && shown != frame)
        plane.releaseFrame(shown);
    return true;
}

} // namespace coreplayer
