/*
 * Draws the pictures of an attached stream into the 32-bit bitmap of a video node. showFrame sends
 * a composed bitmap to showBitmap, which copies rows, and converts a planar picture itself. Both
 * paths ask m_node for the node anew, size its bitmap through updateDisplay, write between
 * lockBits and unlockBits, then mark the node changed and drop its cache. attach and detach keep
 * at most one stream registered.
 */
#include "player/video/script/StreamVideoDisplay.h"

#include "media/capture/script/camera/NodeVideoTarget.h"
#include "media/stream/decode/FrameSurfaces.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "player/display/list/SObject.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace coreplayer {

StreamVideoDisplay::StreamVideoDisplay(CorePlayer& player, NodeOf node)
    : VideoDecoderBase(player, media::stream::kCodecSorenson), m_node(std::move(node))
{
}

StreamVideoDisplay::~StreamVideoDisplay() { detach(); }

void StreamVideoDisplay::attach(media::stream::PlayingStream& stream)
{
    // Attaching the same stream again must not register this display twice.
    if (m_stream == &stream)
        return;
    detach();
    m_stream = &stream;
    stream.attachDisplay(this);
}

void StreamVideoDisplay::detach()
{
    // Skipped once streamGone has cleared m_stream, so a stream that went first is not called.
    if (m_stream)
        m_stream->detachDisplay(this);
    m_stream = nullptr;
}

bool StreamVideoDisplay::showBitmap(media::stream::FrameBitmap& picture, int32_t width, int32_t height)
{
    SObject* n = m_node();
    // The source may be larger than the part shown but not smaller, or the row copy would read
    // past its pixels.
    if (!n || width <= 0 || height <= 0 || picture.width() < width || picture.height() < height)
        return false;
    NodeVideoTarget node(*n);
    updateDisplay(node, width, height, false, false, render::kBitmap32);
    render::SBitmapCore& bitmap = node.bitmap();
    // The lock is tried last, so a failure of an earlier test leaves no lock to release.
    if (bitmap.format() != render::kBitmap32 || bitmap.width() != width || bitmap.height() != height || !bitmap.hasBits()
        || !picture.lock())
        return false;
    bitmap.lockBits(true);
    bool copied = false;
    if (uint8_t* bits = bitmap.getBits()) {
        const size_t rowBytes = size_t(width) * 4;
        for (int32_t y = 0; y < height; ++y) {
            // A bottom-up source is read from its last stored row: with 256 rows stored and 240
            // shown, y = 0 reads row 255 and y = 239 reads row 16.
            const int32_t from = picture.bottomUp() ? picture.height() - 1 - y : y;
            // Source and target each step by their own row length, which may exceed the width * 4
            // bytes copied.
            std::memcpy(bits + size_t(y) * size_t(bitmap.rowBytes()), picture.pixels() + size_t(from) * size_t(picture.rowBytes()), rowBytes);
        }
        bitmap.invalidateMips(0, width, 0, height);
        copied = true;
    }
    bitmap.unlockBits();
    picture.unlock();
    node.markChanged();
    node.freeCache();
    return copied;
}

bool StreamVideoDisplay::showFrame(const media::stream::DecodedFrame& frame)
{
    // A screen-video picture is a composed bitmap: its words are the
    // Video's own.
    if (frame.bitmap && !frame.planar)
        return showBitmap(*frame.bitmap, frame.width, frame.height);
    media::stream::PlanarVideoFrame* planar = frame.planar;
    SObject* n = m_node();
    if (!planar || planar->planeSet() == 0 || !n)
        return false;
    NodeVideoTarget node(*n);
    const int32_t width = planar->width();
    const int32_t height = planar->height();
    updateDisplay(node, width, height, false, false, render::kBitmap32);
    render::SBitmapCore& bitmap = node.bitmap();
    // The bitmap is checked again after updateDisplay, since the conversion writes width x height
    // pixels of 32 bits and relies on exactly that layout.
    if (bitmap.format() != render::kBitmap32 || bitmap.width() != width || bitmap.height() != height || !bitmap.hasBits())
        return false;
    // The fourth plane is taken just for plane set 2; otherwise its pointer is null and its stride
    // 0.
    uint8_t* planes[4] = {planar->plane(0), planar->plane(1), planar->plane(2), planar->planeSet() == 2 ? planar->plane(3) : nullptr};
    media::video::VideoDecoderHead head;
    head.colorConverter = planar->converter();
    head.width = width;
    head.height = height;
    head.planes = planes;
    head.yStride = planar->stride(0);
    head.uvStride = planar->stride(1);
    head.alphaStride = planes[3] ? planar->stride(3) : 0;
    bitmap.lockBits(true);
    bool converted = false;
    if (uint8_t* bits = bitmap.getBits()) {
        media::video::PixelImage target;
        target.format = media::video::kPixelFormat32;
        target.width = width;
        target.height = height;
        target.stride = bitmap.rowBytes();
        target.pixels = bits;
        // Zero from the converter means success, hence the comparison.
        converted = media::video::yuvConvertRows(head, width, height, planes, head.yStride, head.uvStride, head.alphaStride, target) == 0;
        bitmap.invalidateMips(0, width, 0, height);
    }
    bitmap.unlockBits();
    node.markChanged();
    node.freeCache();
    return converted;
}

} // namespace coreplayer
