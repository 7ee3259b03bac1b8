#include "player/video/plane/SoftwareVideoPlane.h"

#include "media/video/codecs/yuv/YuvMatrixWeights.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>

namespace coreplayer {

SoftwareVideoPlane::SoftwareVideoPlane() = default;

SoftwareVideoPlane::~SoftwareVideoPlane()
{
    // The frames hand their bitmaps back to this plane as they go.
    destroyAllFrames();
    m_shown = nullptr;
    m_releasePending.reset();
}

void SoftwareVideoPlane::setColour(float coefficient, bool videoRange)
{
    m_coefficient = coefficient;
    m_videoRange = videoRange;
}

void SoftwareVideoPlane::setRegions(const render::SRECT* sources, const render::SRECT* destinations, int32_t count)
{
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
        std::lock_guard<std::mutex> hold(m_mutex);
        m_releasePending.reset();
        m_shown = nullptr;
    }
    SoftwareVideoFrame* current = frameAt(currentIndex());
    render::SBitmapCore* bitmap = current ? current->takeBitmap() : nullptr;
    std::lock_guard<std::mutex> hold(m_mutex);
    m_shown = bitmap;
    m_dirty = false;
    return bitmap;
}

void SoftwareVideoPlane::releaseBitmap(std::unique_ptr<render::SBitmapCore> bitmap)
{
    if (!bitmap)
        return;
    if (bitmap.get() == m_shown)
        m_releasePending = std::move(bitmap);
}

bool showDecodedPicture(SoftwareVideoPlane& plane, const YuvFrameData& picture, int32_t width, int32_t height,
                        int32_t matrixCode, bool fullRange, platform::BackgroundThreadManager* workers)
{
    const media::video::LumaWeights k = media::video::lumaWeightsFor(matrixCode);
    const double chroma = fullRange ? 1.0 : media::video::kVideoRangeChromaScale;
    // The plane and its frames take the plane's mutex themselves.
    plane.setColour(float(chroma * (2 - 2 * k.kb)), !fullRange);
    const int32_t index = (plane.currentIndex() + 1) % SoftwareVideoPlane::kFrameSlots;
    SoftwareVideoFrame* slot = plane.frame(index, width, height);
    if (!slot)
        return false;
    slot->setSource(picture);
    slot->convertRows(0, height, workers);
    plane.selectFrame(slot);
    return true;
}

} // namespace coreplayer
