#pragma once
// The screen-video component (codec ids 3 and 6): the grid of blocks
// decoded per sample and composed into a bitmap from the frame allocator.

#include "media/stream/decode/VideoMediaComponent.h"
#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"

namespace media::stream {

class FrameBitmap;

class ScreenVideoMediaComponent final : public VideoMediaComponent, public video::ScreenVideoDecoder {
public:
    explicit ScreenVideoMediaComponent(void* owner) : VideoMediaComponent(owner) {}

    // The component's configure; the grid's is reached through grid().
    using VideoMediaComponent::configure;
    const video::ScreenVideoDecoder& grid() const { return *this; }

    int32_t decodedFrames() const { return m_decodedFrames; }

protected:
    bool openDecoder() override;
    // Fails below 7 bytes, for frame type 0 or a width or height of 0.
    bool decodePacket(MediaSample& sample, DecodedFrame& frame) override;

private:
    ~ScreenVideoMediaComponent() override = default;
    // Bytes 0-2 of each 4-byte pixel from the block, byte 3 255; a block
    // without data opaque black. Nothing when the store cannot be locked.
    void compose(FrameBitmap& bitmap) const;

    int32_t m_decodedFrames = 0;
};

}
