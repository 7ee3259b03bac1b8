/*
 * A picture takes one of two routes into the frame: a render target is tried first, and a planar
 * frame is made only when there is no target. Both routes end in hasContent, so true can also come
 * from a bitmap the frame held before the call. The caller sets colorType and fullRange
 * beforehand, because the planar route reads them.
 */
#include "media/stream/decode/FrameOutput.h"

#include "media/stream/decode/FrameAllocator.h"
#include "media/stream/decode/FrameSurfaces.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/video/codecs/DecoderHead.h"

namespace media::stream {

VideoRenderTarget* frameRenderTarget(DecodedFrame& frame, FrameAllocator& allocator, int32_t width, int32_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    if (frame.bitmap)
        if (VideoRenderTarget* target = frame.bitmap->renderTarget())
            return target;
    // The result is stored even when it is null, replacing the target the frame held; null then
    // sends fillFrame to the planar route.
    frame.renderTarget = allocator.getRenderTarget(width, height);
    return frame.renderTarget;
}

bool fillFrame(DecodedFrame& frame, const video::VideoDecoderHead& picture, FrameAllocator& allocator, int32_t width, int32_t height,
               bool copy)
{
    if (width == 0)
        width = picture.width;
    if (height == 0)
        height = picture.height;
    if (VideoRenderTarget* target = frameRenderTarget(frame, allocator, width, height)) {
        // Only an answer of 1 opens the upload, so end is called just for a begin that succeeded.
        if (target->begin(&picture) == 1) {
            const uint8_t* const planes[4] = { picture.planes[0], picture.planes[1], picture.planes[2], picture.planes[3] };
            target->uploadPlanes(planes, 0, picture.height, picture.yStride, picture.uvStride, picture.alphaStride);
            target->end();
        }
        return frame.hasContent();
    }
    PlanarVideoFrame* planar = allocator.createPlanarFrame(width, height, 3);
    if (!planar)
        return frame.hasContent();
    frame.planar = planar;
    planar->setConversion(frame.colorType, frame.fullRange);
    if (copy) {
        if (!planar->copyPlanes(picture, width, height)) {
            // A frame without planes is no content: give it back.
            allocator.recyclePlanarFrame(planar);
            frame.planar = nullptr;
        }
    } else {
        planar->referencePlanes(picture, width, height);
    }
    return frame.hasContent();
}

}
