#pragma once
// The video plane that converts frames on the CPU when no hardware plane
// exists: a ring of up to 24 frame slots, the frame shown now, the colour coefficient and
// range that choose the conversion matrix, up to four dirty regions, and
// the bitmap last handed to the compositor (freed only once the compositor
// has asked for the next one).

#include "player/video/plane/SoftwareVideoFrame.h"
#include "player/video/plane/RingVideoPlane.h"

#include <memory>
#include <mutex>

namespace coreplayer {

class SoftwareVideoPlane final : public RingVideoPlane {
public:
    static constexpr int32_t kMaxRegions = 4;

    struct Region {
        render::SRECT source;
        render::SRECT destination;
    };

    SoftwareVideoPlane();
    ~SoftwareVideoPlane() override;

    void setSize(int32_t width, int32_t height) { adoptSourceSize(width, height); }
    int32_t width() const override { return sourceWidth(); }
    int32_t height() const override { return sourceHeight(); }

    // The coefficient of the blue term; with 'videoRange' it is scaled by
    // 224/255 before the matrix is chosen. A frame source's colour code
    // (setFrameSource, setColorSpace) chooses it too: the later call wins.
    void setColour(float coefficient, bool videoRange);
    float coefficient() const { return m_coefficient; }
    bool videoRange() const { return m_videoRange; }
    render::YuvMatrixKind matrixKind() const { return m_kind; }

    // At most kMaxRegions are kept.
    void setRegions(const render::SRECT* sources, const render::SRECT* destinations, int32_t count);
    void clearRegions() { m_regionCount = 0; }
    int32_t regions(Region* out) const;

    // Slot 'index' (0-23) gets a new frame of that size; null outside.
    SoftwareVideoFrame* createFrame(int32_t index, int32_t width, int32_t height);
    void deleteFrame(int32_t index);
    // The slot's frame when it has that size or is resized to it.
    SoftwareVideoFrame* frame(int32_t index, int32_t width, int32_t height);
    SoftwareVideoFrame* frameAt(int32_t index) const;
    // One past the highest slot holding a frame.
    int32_t frameCount() const;
    // Makes 'frame' (one of the slots) current; a size change resizes the
    // plane and updates its geometry. False when the frame is not a slot's.
    bool selectFrame(SoftwareVideoFrame* frame);
    bool dirty() const override { return m_dirty; }

    // Frees a bitmap still waiting for release, then hands out the current
    // frame's bitmap (null without one) and remembers it as shown; its
    // frame is the ring's handed frame until the next request.
    render::SBitmapCore* currentBitmap() override;
    render::SBitmapCore* shownBitmap() const { return m_shown; }

    std::mutex& mutex() { return m_mutex; }

private:
    friend class SoftwareVideoFrame;
    std::unique_ptr<RingFrame> makeFrame(int32_t width, int32_t height) override;
    // A colour code of 0-3 names the matrix; the black level the range.
    void colourChanged() override;
    // Called by a frame resizing under the mutex: a shown bitmap is kept
    // until the next currentBitmap.
    void releaseBitmap(std::unique_ptr<render::SBitmapCore> bitmap);

    std::mutex m_mutex;
    float m_coefficient = 1.772f;
    bool m_videoRange = true;
    render::YuvMatrixKind m_kind = render::yuvMatrixKindForCoefficient(1.772f, true);
    bool m_dirty = false;
    Region m_regions[kMaxRegions];
    int32_t m_regionCount = 0;
    render::SBitmapCore* m_shown = nullptr;
    std::unique_ptr<render::SBitmapCore> m_releasePending;
};

// A decoded 4:2:0 picture shown on 'plane' as a decoder shows it: the
// plane's frame source set for the stream's matrix code and range, a free
// frame of the ring acquired at the picture's size and converted (on
// 'workers' when given), then presented; it stays acquired while it is
// shown, and the frame it replaces is released. False when every frame of
// the ring is in use: the frame shown stays.
bool showDecodedPicture(SoftwareVideoPlane& plane, const YuvFrameData& picture, int32_t width, int32_t height,
                        int32_t matrixCode, bool fullRange, platform::BackgroundThreadManager* workers);

} // namespace coreplayer
