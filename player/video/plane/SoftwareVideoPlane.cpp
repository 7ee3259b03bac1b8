#include "player/video/plane/SoftwareVideoPlane.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>

namespace coreplayer {

SoftwareVideoPlane::SoftwareVideoPlane() = default;

SoftwareVideoPlane::~SoftwareVideoPlane()
{
    for (auto& frame : m_frames)
        frame.reset();
    m_shown = nullptr;
    m_releasePending.reset();
}

void SoftwareVideoPlane::setSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    markGeometryDirty();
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

SoftwareVideoFrame* SoftwareVideoPlane::createFrame(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kFrameSlots)
        return nullptr;
    deleteFrame(index);
    m_frames[index] = std::make_unique<SoftwareVideoFrame>(*this);
    m_frames[index]->resize(width, height);
    m_frameCount = std::max(m_frameCount, index + 1);
    return m_frames[index].get();
}

void SoftwareVideoPlane::deleteFrame(int32_t index)
{
    if (index < 0 || index >= kFrameSlots || !m_frames[index])
        return;
    m_frames[index].reset();
    while (m_frameCount > 0 && !m_frames[m_frameCount - 1])
        --m_frameCount;
    if (m_currentIndex == index)
        m_currentIndex = -1;
}

SoftwareVideoFrame* SoftwareVideoPlane::frame(int32_t index, int32_t width, int32_t height)
{
    SoftwareVideoFrame* existing = frameAt(index);
    if (!existing)
        return createFrame(index, width, height);
    if (existing->width() != width || existing->height() != height)
        existing->resize(width, height);
    if (existing->width() == width && existing->height() == height)
        return existing;
    return createFrame(index, width, height);
}

SoftwareVideoFrame* SoftwareVideoPlane::frameAt(int32_t index) const
{
    return index >= 0 && index < kFrameSlots ? m_frames[index].get() : nullptr;
}

bool SoftwareVideoPlane::selectFrame(SoftwareVideoFrame* frame)
{
    for (int32_t i = 0; i < kFrameSlots; ++i) {
        if (!frame || m_frames[i].get() != frame)
            continue;
        m_currentIndex = i;
        m_dirty = true;
        if (frame->width() != m_width || frame->height() != m_height) {
            setSize(frame->width(), frame->height());
            updateGeometry(false);
        }
        return true;
    }
    return false;
}

render::SBitmapCore* SoftwareVideoPlane::currentBitmap()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_releasePending.reset();
        m_shown = nullptr;
    }
    SoftwareVideoFrame* current = m_currentIndex < m_frameCount ? frameAt(m_currentIndex) : nullptr;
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

} // namespace coreplayer
