#pragma once
// A video plane that receives decoded frames into a ring of frame surfaces:
// two slots at first, grown on demand up to 24. A decoder acquires a free
// frame (the probe starts after the frame shown now), fills it, presents it
// and releases it once it is no longer needed; the subclass makes the
// frames.

#include "player/video/plane/VideoPlane.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

// One frame surface of a ring.
class RingFrame {
public:
    virtual ~RingFrame() = default;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Resizes in place; a frame that cannot keeps its old size.
    virtual void resize(int32_t width, int32_t height) = 0;
};

class RingVideoPlane : public VideoPlane {
public:
    static constexpr int32_t kFrameSlots = 24;
    static constexpr int32_t kInitialRing = 2;

    ~RingVideoPlane() override;

    // A free frame of that size, marked in use; null when all 24 are. The
    // frame last handed to the compositor is not free.
    RingFrame* acquireFrame(int32_t width, int32_t height);
    void releaseFrame(RingFrame* frame);
    // Makes one of the ring's frames current; a size unlike the plane's
    // source size is adopted and the geometry updated. False for a frame
    // that is not the ring's.
    bool presentFrame(RingFrame* frame);
    // The slot's frame; -1 is the one after the current (0 after the last).
    RingFrame* ringFrame(int32_t index) const;
    // Destroys every frame not in use.
    void purgeFreeFrames();
    // Every slot of the ring at the new size; no current frame.
    void resizeFrames(int32_t width, int32_t height);

    int32_t ringSize() const { return m_ringSize; }
    int32_t currentIndex() const { return m_current; }
    bool inUse(int32_t index) const { return index >= 0 && index < kFrameSlots && m_inUse[index]; }
    // The frame whose pixels the compositor was last handed (null: none):
    // kept from decoders until the compositor asks again.
    void setHandedFrame(const RingFrame* frame);
    int32_t handedIndex() const { return m_handed; }
    bool hasFrame() const { return m_hasFrame; }

protected:
    virtual std::unique_ptr<RingFrame> makeFrame(int32_t width, int32_t height) = 0;
    // The slot's frame kept when its size matches or it resizes to it,
    // else made anew.
    RingFrame* reuseFrame(int32_t index, int32_t width, int32_t height);
    // A new frame in the slot (null outside 0-23), replacing any.
    RingFrame* createFrame(int32_t index, int32_t width, int32_t height);
    void destroyFrame(int32_t index);
    int32_t slotOf(const RingFrame* frame) const;
    // Frees every frame; subclasses whose frames refer to them call it first.
    void destroyAllFrames();

private:
    std::unique_ptr<RingFrame> m_frames[kFrameSlots];
    bool m_inUse[kFrameSlots] = {};
    int32_t m_ringSize = kInitialRing;
    int32_t m_current = -1;
    int32_t m_handed = -1;
    bool m_hasFrame = false;
};

} // namespace coreplayer
