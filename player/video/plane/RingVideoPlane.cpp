/*
 * Keeps the ring's bookkeeping: which slots hold frames, which are in use, which is current and
 * which was handed out. A decoder's frame goes through acquireFrame, presentFrame and
 * releaseFrame, and presenting does not release it. Frames are named by pointer outside and by
 * slot inside, with slotOf translating and -1 standing for none.
 */
#include "player/video/plane/RingVideoPlane.h"

namespace coreplayer {

RingVideoPlane::~RingVideoPlane() = default;

RingFrame* RingVideoPlane::acquireFrame(int32_t width, int32_t height)
{
    const int32_t start = m_current + 1 < m_ringSize ? m_current + 1 : 0;
    int32_t slot = start;
    // The probe reaches the current slot last. With two slots and 0 current it tries 1, then 0; if
    // both are taken it is back at 1, and the ring grows to three with slot 2 as the answer.
    while (m_inUse[slot] || slot == m_handed) {
        slot = (slot + 1) % m_ringSize;
        if (slot != start)
            continue;
        if (m_ringSize == kFrameSlots)
            return nullptr;
        slot = m_ringSize++;
        break;
    }
    RingFrame* frame = m_frames[slot] ? reuseFrame(slot, width, height) : createFrame(slot, width, height);
    if (frame)
        m_inUse[slot] = true;
    return frame;
}

void RingVideoPlane::setHandedFrame(const RingFrame* frame) { m_handed = slotOf(frame); }

void RingVideoPlane::releaseFrame(RingFrame* frame)
{
    const int32_t slot = slotOf(frame);
    if (slot >= 0)
        m_inUse[slot] = false;
}

bool RingVideoPlane::presentFrame(RingFrame* frame)
{
    const int32_t slot = slotOf(frame);
    if (slot < 0)
        return false;
    m_current = slot;
    m_hasFrame = true;
    if (frame->width() != sourceWidth() || frame->height() != sourceHeight()) {
        adoptSourceSize(frame->width(), frame->height());
        updateGeometry(false, 1);
    }
    return true;
}

RingFrame* RingVideoPlane::ringFrame(int32_t index) const
{
    if (index == -1)
        index = m_current + 1 < m_ringSize ? m_current + 1 : 0;
    return index >= 0 && index < kFrameSlots ? m_frames[index].get() : nullptr;
}

void RingVideoPlane::purgeFreeFrames()
{
    // The current frame goes too if it is neither in use nor handed. The ring keeps its size, and
    // acquireFrame refills emptied slots.
    for (int32_t i = 0; i < kFrameSlots; ++i) {
        if (!m_inUse[i] && i != m_handed)
            destroyFrame(i);
    }
}

void RingVideoPlane::resizeFrames(int32_t width, int32_t height)
{
    for (int32_t i = 0; i < m_ringSize; ++i)
        m_frames[i] ? reuseFrame(i, width, height) : createFrame(i, width, height);
    m_current = -1;
    adoptSourceSize(width, height);
}

RingFrame* RingVideoPlane::reuseFrame(int32_t index, int32_t width, int32_t height)
{
    RingFrame* existing = ringFrame(index);
    if (!existing)
        return createFrame(index, width, height);
    if (existing->width() != width || existing->height() != height)
        existing->resize(width, height);
    // The size is read again because resize may have left it unchanged; the frame is then
    // replaced.
    if (existing->width() == width && existing->height() == height)
        return existing;
    return createFrame(index, width, height);
}

RingFrame* RingVideoPlane::createFrame(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kFrameSlots)
        return nullptr;
    // The old frame dies here, along with its in-use mark and any current or handed index, so
    // pointers to it must not be used afterwards.
    destroyFrame(index);
    m_frames[index] = makeFrame(width, height);
    return m_frames[index].get();
}

void RingVideoPlane::destroyFrame(int32_t index)
{
    if (index < 0 || index >= kFrameSlots || !m_frames[index])
        return;
    m_frames[index].reset();
    m_inUse[index] = false;
    if (m_current == index)
        m_current = -1;
    if (m_handed == index)
        m_handed = -1;
}

int32_t RingVideoPlane::slotOf(const RingFrame* frame) const
{
    // Without the null test, a null frame would match the first empty slot.
    for (int32_t i = 0; frame && i < kFrameSlots; ++i) {
        if (m_frames[i].get() == frame)
            return i;
    }
    return -1;
}

void RingVideoPlane::destroyAllFrames()
{
    for (int32_t i = 0; i < kFrameSlots; ++i)
        destroyFrame(i);
}

} // namespace coreplayer
