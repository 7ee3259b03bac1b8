#pragma once
// The frame source of a Video display node for H.263-style video (codec
// id 2): a timeline video frame or a stream's video message decoded on the
// caller's thread, converted straight into the node's bitmap, or, when the
// picture is much larger than the stage and no GPU context draws it, left in
// the decoder for the bitmap to pull scaled (the bitmap's external source).
// A picture of a new size makes the decoder again at that size. While the
// collector's heap aborts for lack of memory the codec's shared code tables
// are let go, as a stream's H.263-style component lets them go.

#include "media/stream/decode/SorensonTableListener.h"
#include "player/video/decoder/VideoDecoderBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace media::video { struct SorensonVideoDecoder; }

namespace coreplayer {

class SorensonVideoSource final : public VideoDecoderBase {
public:
    static constexpr int32_t kCodecId = 2;
    static constexpr int32_t kLargestSide = 32766;
    static constexpr int32_t kInitialWidth = 320;
    static constexpr int32_t kInitialHeight = 240;

    explicit SorensonVideoSource(CorePlayer& player);

    static int32_t codecIdFor(bool withAlpha) { return withAlpha ? -1 : kCodecId; }

    // A stream message's payload: byte 0 the frame and codec byte (below 16
    // refused), the picture after it.
    bool decodeMessage(VideoNode* node, const uint8_t* payload, size_t length, bool checkSize, bool decodeOnly);
    // A timeline video frame: the picture alone, its size checked.
    bool decodeFrameData(VideoNode* node, const uint8_t* data, size_t length);
    // True with no decoder; else whether the picture is an intra one.
    bool isKeyFrame(const uint8_t* data, size_t length) const;
    // The picture; checkSize asks for the scaled path when it grows past
    // the stage (never with a GPU context); decodeOnly leaves the node's
    // bitmap alone.
    bool decode(VideoNode* node, const uint8_t* data, size_t length, bool checkSize, bool decodeOnly);

    // VideoDecoderBase: a frame with no node.
    bool decodeFrame(const uint8_t* data, size_t length) override { return decode(nullptr, data, length, false, true); }
    const VideoYuvPlanes* decodedPlanes() override;
    bool describe(std::string& out) const override;
    bool decodeTimelineFrame(VideoNode& node, const uint8_t* data, size_t length, bool decodeOnly) override
    {
        return decode(&node, data, length, true, decodeOnly);
    }

    int32_t decodedFrames() const { return m_decodedFrames; }
    bool hasDecoder() const { return m_decoder != nullptr; }
    const media::video::SorensonVideoDecoder* decoder() const { return m_decoder; }
    media::stream::SorensonTableListener& tableListener() { return m_tableListener; }

protected:
    ~SorensonVideoSource() override;

private:
    void destroyDecoder();

    media::stream::SorensonTableListener m_tableListener;
    media::video::SorensonVideoDecoder* m_decoder = nullptr;
    VideoYuvPlanes m_planes;
    int32_t m_decodedFrames = 0;
};

} // namespace coreplayer
