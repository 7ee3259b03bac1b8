/*
 * Turns each screen-video sample into an update of the inherited block grid, then paints the whole
 * grid into a new bitmap when the sample is due for output. The header is read and checked first,
 * because its sizes configure the grid before the packet is decoded.
 */
#include "media/stream/decode/ScreenVideoMediaComponent.h"

#include "media/stream/decode/FrameAllocator.h"
#include "media/stream/decode/FrameSurfaces.h"
#include "media/stream/decode/MediaSample.h"

namespace media::stream {

namespace {
constexpr uint32_t kMinimumPayload = 7;
constexpr uint32_t kBitmapFlags = 256;
}

bool ScreenVideoMediaComponent::openDecoder()
{
    return format().codecId == kCodecScreenVideo || format().codecId == kCodecScreenVideo2;
}

bool ScreenVideoMediaComponent::decodePacket(MediaSample& sample, DecodedFrame& frame)
{
    video::ScreenVideoHeader header;
    if (sample.length < kMinimumPayload || !sample.data || !readHeader(sample.data, sample.length, header) || header.frameType == 0 ||
        header.imageWidth == 0 || header.imageHeight == 0)
        return false;
    // The qualified names pick the grid's methods; a plain decodePacket would name this class's
    // own override.
    if (video::ScreenVideoDecoder::configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight) != 1 ||
        video::ScreenVideoDecoder::decodePacket(sample.data, sample.length, format().codecId) < 0)
        return false;
    // Earlier samples still update the grid but leave the frame untouched. The sample counts as
    // decoded even when no bitmap is made.
    if (int32_t(sample.timestamp) >= outputStart() && format().allocator) {
        FrameBitmap* bitmap = format().allocator->createBitmap(header.imageWidth, header.imageHeight, 1, kBitmapFlags);
        if (bitmap) {
            compose(*bitmap);
            frame.bitmap = bitmap;
            frame.width = header.imageWidth;
            frame.height = header.imageHeight;
            frame.timestamp = int32_t(sample.timestamp);
        }
    }
    ++m_decodedFrames;
    return true;
}

void ScreenVideoMediaComponent::compose(FrameBitmap& bitmap) const
{
    // The lock is tried last, so no early return leaves the bitmap locked.
    if (bitmap.width() < imageWidth() || bitmap.height() < imageHeight() || !bitmap.lock())
        return;
    paint(bitmap.pixels(), bitmap.rowBytes(), bitmap.bottomUp());
    bitmap.unlock();
}

}
