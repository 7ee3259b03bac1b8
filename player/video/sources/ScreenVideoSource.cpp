/*
 * Decodes screen video packets and copies the resulting picture into a display node's bitmap. Each
 * packet passes header checks, then sizes the block grid, then updates it; only after that is the
 * node touched. A rejected packet therefore leaves the node's display and the frame count as they
 * were.
 */
#include "player/video/sources/ScreenVideoSource.h"

#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer {

namespace {
constexpr uint8_t kLowestFirstByte = 16;
}

ScreenVideoSource::ScreenVideoSource(CorePlayer& player, int32_t codecId) : VideoDecoderBase(player, codecId) { }

ScreenVideoSource::~ScreenVideoSource() = default;

bool ScreenVideoSource::isKeyFrame(const uint8_t* data, size_t length)
{
    // The high nibble is the frame type: 0x13 gives 1, a key frame, while 0x23 gives 2 and is
    // refused.
    return data && length >= 5 && (data[0] >> 4) == 1;
}

bool ScreenVideoSource::decodePacketInto(VideoNode* node, const uint8_t* data, size_t length, bool decodeOnly)
{
    media::video::ScreenVideoHeader header;
    if (!data || length < kMinimumPacket || data[0] < kLowestFirstByte || !readHeader(data, length, header)
        || header.imageWidth == 0 || header.imageHeight == 0)
        return false;
    // The grid must match the header's picture and block sizes before block data is decoded into
    // it.
    if (configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight) != 1
        || ScreenVideoDecoder::decodePacket(data, length, header.codecId) < 0)
        return false;
    if (node) {
        // Sizes the node's bitmap first, since paintInto refuses one smaller than the picture.
        updateDisplay(*node, header.imageWidth, header.imageHeight, false, false, render::kBitmap32);
        if (!decodeOnly) {
            paintInto(node->bitmap());
            node->markChanged();
        }
    }
    ++m_decodedFrames;
    return true;
}

void ScreenVideoSource::paintInto(render::SBitmapCore& bitmap) const
{
    // Painting writes the whole picture, so a smaller bitmap would be overrun; one with an
    // external source has no pixels of its own to fill.
    if (bitmap.format() == render::kBitmapExternal || bitmap.externalSource() || bitmap.width() < imageWidth()
        || bitmap.height() < imageHeight())
        return;
    bitmap.lockBits(true);
    if (uint8_t* bits = bitmap.getBits()) {
        paint(bits, bitmap.rowBytes(), false);
        bitmap.invalidateMips(0, imageWidth(), 0, imageHeight());
    }
    bitmap.unlockBits();
}

} // namespace coreplayer
