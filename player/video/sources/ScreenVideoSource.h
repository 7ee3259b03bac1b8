#pragma once
// The frame source of a Video display node for screen video (codec ids 3
// and 6): each packet goes straight into the decoder's block grid, and the
// grid is painted straight into the node's bitmap. The grid, and so the
// picture, persists between packets; no decoded planes are published.

#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"
#include "player/video/decoder/VideoDecoderBase.h"

#include <cstddef>
#include <cstdint>

namespace coreplayer {

class ScreenVideoSource final : public VideoDecoderBase, public media::video::ScreenVideoDecoder {
public:
    static constexpr int32_t kCodecVersion1 = 3;
    static constexpr int32_t kCodecVersion2 = 6;
    static constexpr size_t kMinimumPacket = 7;

    explicit ScreenVideoSource(CorePlayer& player, int32_t codecId = kCodecVersion1);

    // 3 for variant 0, 6 for 1, -1 for any other.
    static int32_t codecIdFor(int32_t variant) { return variant == 0 ? kCodecVersion1 : variant == 1 ? kCodecVersion2 : -1; }
    // At least 5 bytes with frame type 1 in the high nibble of byte 0.
    static bool isKeyFrame(const uint8_t* data, size_t length);

    // One packet, its header byte first (codec id in the low nibble). With
    // a node its bitmap is sized to the picture and, unless decodeOnly (or
    // the bitmap takes its pixels from elsewhere), painted. False for short,
    // malformed or undecodable packets, which paint nothing.
    bool decodePacketInto(VideoNode* node, const uint8_t* data, size_t length, bool decodeOnly);
    bool decodeMessage(VideoNode* node, const uint8_t* payload, size_t length, bool decodeOnly)
    {
        return decodePacketInto(node, payload, length, decodeOnly);
    }
    bool decodeFrameData(VideoNode* node, const uint8_t* data, size_t length)
    {
        return decodePacketInto(node, data, length, false);
    }

    // VideoDecoderBase: a packet with no node.
    bool decodeFrame(const uint8_t* data, size_t length) override { return decodePacketInto(nullptr, data, length, true); }
    bool decodeTimelineFrame(VideoNode& node, const uint8_t* data, size_t length, bool decodeOnly) override
    {
        return decodePacketInto(&node, data, length, decodeOnly);
    }
    bool timelineKeyFrame(const uint8_t* data, size_t length) const override { return isKeyFrame(data, length); }

    int32_t decodedFrames() const { return m_decodedFrames; }

protected:
    ~ScreenVideoSource() override;

private:
    void paintInto(render::SBitmapCore& bitmap) const;

    int32_t m_decodedFrames = 0;
};

} // namespace coreplayer
