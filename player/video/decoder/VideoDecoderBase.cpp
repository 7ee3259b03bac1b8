/*
 * Keeps the state that video decoders share and brings their decoded frames to a display node. A
 * decoder supplies its planes through decodedPlanes; present converts them into the node's bitmap,
 * while presentDecoded hands them to a stage-video plane. Both follow the matrix type and range
 * last given to setColourMatrix. Gate requests keep the player's count of active videos in step
 * with m_gateState, and gateDecode uses the same state to decide whether a draw has to decode.
 */
#include "player/video/decoder/VideoDecoderBase.h"

#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/player/CorePlayer.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/core/VideoFrame.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace coreplayer {

namespace {

// Types outside 1 to 3, negative ones included, fall back to Bt601.
render::YuvMatrixKind kindOf(int32_t type)
{
    switch (type) {
    case 1: return render::YuvMatrixKind::Bt709;
    case 2: return render::YuvMatrixKind::Smpte240M;
    case 3: return render::YuvMatrixKind::Fcc;
    default: return render::YuvMatrixKind::Bt601;
    }
}

render::YuvConversion conversionOf(const VideoYuvPlanes& frame, const render::YuvTable& table)
{
    render::YuvConversion c {};
    for (int i = 0; i < 4; ++i) {
        c.planes[i] = frame.planes[i];
        c.strides[i] = frame.strides[i];
    }
    c.width = frame.width;
    c.height = frame.height;
    // Alpha needs both the flag and a plane, so a flagged frame without plane 3 is converted as
    // one without alpha.
    c.withAlpha = frame.withAlpha && frame.planes[3];
    c.table = &table;
    return c;
}

// The first row's address and the step between rows: bottom-up for a
// non-positive stride.
uint8_t* firstRowOf(uint8_t* destination, int32_t& stride, int32_t width, int32_t height)
{
    if (stride > 0)
        return destination;
    // The stride is rewritten in place for the caller. For width 320, height 240 and stride 0, the
    // length is 1280, the stride becomes -1280 and the answer is destination + 305920, the last
    // row in memory.
    int32_t length = stride == 0 ? width * 4 : -stride;
    stride = -length;
    return destination + int64_t(height - 1) * length;
}

} // namespace

void yuvaRowsToRgbStrided(uint8_t* destination, int32_t stride, const VideoYuvPlanes& frame, const render::YuvTable& table,
                          int32_t firstRow, int32_t endRow)
{
    uint8_t* first = firstRowOf(destination, stride, frame.width, frame.height);
    render::YuvConversion c = conversionOf(frame, table);
    render::yuvaRowsToRgb(first, stride, frame.width, c, std::max(firstRow, 0), std::min(endRow, frame.height));
}

int32_t convertVideoFrame(uint8_t* destination, int32_t stride, const VideoYuvPlanes& frame, const render::YuvTable& table,
                          platform::BackgroundThreadManager* workers)
{
    uint8_t* first = firstRowOf(destination, stride, frame.width, frame.height);
    render::YuvConversion c = conversionOf(frame, table);
    platform::BackgroundThread* taken[render::kMaxVideoWorkers];
    int32_t n = 0;
    if (frame.height >= VideoDecoderBase::kParallelRows)
        n = render::acquireVideoWorkers(workers, render::kMaxVideoWorkers, taken);
    // With 1080 rows and 15 workers a band is 67 rows: the workers take 1005 and the calling
    // thread the last 75. With no worker, n is 0 and the single band is the whole frame.
    render::convertYuvBands(first, stride, c, 0, frame.height, taken, n, frame.height / (n + 1));
    return n;
}

// m_gateState starts as Decoded, a counted state, so the constructor has to add the video that a
// later request 2 or the destructor takes back.
VideoDecoderBase::VideoDecoderBase(CorePlayer& player, int32_t codecId) : m_player(player), m_codecId(codecId)
{
    m_player.addActiveVideos(1);
    media::video::displayColourMatrix(0, false, m_colourMatrix);
}

VideoDecoderBase::~VideoDecoderBase()
{
    // Request 2 runs directly and a pending request is dropped, so the player's count goes down
    // only if this source is still counted.
    m_gateDeferred = false;
    runGateRequest(2);
}

void VideoDecoderBase::release()
{
    // The count starts at 1 for the creator; the test sees the value before the decrement, so 1
    // means that the last reference goes.
    if (m_refCount-- == 1)
        delete this;
}

// ---- The activity gate ----

void VideoDecoderBase::gateRequest(bool active, bool stopped)
{
    // Requests are numbered like the GateState they lead to: active and stopped gives 0 (Counted),
    // active and not stopped gives 1 (Decoded), and inactive gives 2 (Uncounted) whatever
    // 'stopped' says.
    int32_t request = active ? (stopped ? 0 : 1) : 2;
    if (m_gateDeferred) {
        m_pendingRequest = request;
        return;
    }
    runGateRequest(request);
}

void VideoDecoderBase::runGateRequest(int32_t request)
{
    // While the source is counted, requests 0 and 1 change nothing, not even Counted to Decoded.
    // This keeps a repeated active request from counting the video twice.
    bool counted = m_gateState == GateState::Counted || m_gateState == GateState::Decoded;
    if (counted) {
        if (request == 2) {
            m_player.addActiveVideos(-1);
            m_gateState = GateState::Uncounted;
        }
        return;
    }
    if (request == 2) {
        m_gateState = GateState::Uncounted;
        return;
    }
    m_player.addActiveVideos(1);
    m_gateState = GateState(request);
}

void VideoDecoderBase::setGateDeferred(bool deferred)
{
    m_gateDeferred = deferred;
    if (!deferred && m_pendingRequest >= 0) {
        int32_t request = m_pendingRequest;
        m_pendingRequest = -1;
        runGateRequest(request);
    }
}

int32_t VideoDecoderBase::gateDecode(const uint8_t* data, size_t length)
{
    // Counted is the state that owes one decode: success moves it to Decoded, and failure leaves
    // it, so the next call tries again. Rearmed decodes at each call while the player is scrubbing
    // and keeps its state.
    switch (m_gateState) {
    case GateState::Counted:
        if (!decodeFrame(data, length))
            return 0;
        m_gateState = GateState::Decoded;
        return 1;
    case GateState::Rearmed:
        if (!m_player.scrubbing())
            return 1;
        return decodeFrame(data, length) ? 1 : 0;
    case GateState::Decoded:
    case GateState::Uncounted: break;
    }
    return 1;
}

void VideoDecoderBase::gateRearm(bool rearm)
{
    if (rearm && m_gateState == GateState::Uncounted)
        m_gateState = GateState::Rearmed;
}

// ---- Colour ----

void VideoDecoderBase::setColourMatrix(int32_t type, bool fullRange)
{
    media::video::displayColourMatrix(type, fullRange, m_colourMatrix);
    m_matrixType = type;
    m_fullRange = fullRange;
    m_lumaOffset = fullRange ? 0 : 16;
}

VideoColourMatrix VideoDecoderBase::planeColour() const
{
    VideoColourMatrix out {};
    memcpy(out.matrix, m_colourMatrix, sizeof out.matrix);
    out.lumaOffset = m_lumaOffset;
    // Type 2 in full range gives 18; type 7 in full range gives 16, as an unknown type counts as
    // 0.
    out.typeAndRange = (m_matrixType >= 0 && m_matrixType <= 3 ? m_matrixType : 0) | (m_fullRange ? 16 : 0);
    return out;
}

const render::YuvTable& VideoDecoderBase::conversionTable()
{
    // Brought up to date at each use, so setColourMatrix need not touch the converter.
    m_converter.update(kindOf(m_matrixType), m_fullRange);
    return m_converter.table();
}

// ---- Decoder choice ----

void VideoDecoderBase::selectDecoder(VideoNode* node, int32_t codec)
{
    if (!node)
        return;
    // No display context of this platform offers a platform decoder.
    if (logCategoryEnabled(1))
        logCategoryMessage(1, "INFO: SW decoder(%d) has been enabled\r\n", codec);
}

bool VideoDecoderBase::mayDecodeReduced(int32_t width, int32_t height, VideoNode& node)
{
    if (node.feedsStageVideo())
        return true;
    int64_t area = node.stageArea();
    // The frame must have over a tenth more pixels than the stage: a 550 x 400 stage gives 242000,
    // so a 640 x 480 frame with 307200 may be reduced.
    m_mayDownscale = area + area / 10 < int64_t(width) * int64_t(height);
    return m_mayDownscale;
}

// ---- Showing frames ----

void VideoDecoderBase::updateDisplay(VideoNode& node, int32_t width, int32_t height, bool useMatrix, bool external,
                                     int32_t format)
{
    render::SBitmapCore& bitmap = node.bitmap();
    // A size the player refuses for any bitmap is never allocated: a stream's
    // 32766 x 32766 frame would ask for 4 GiB.
    if (width >= kMaxFrameSide || height >= kMaxFrameSide || width < 0 || height < 0
        || !m_player.isBitmapSizeValid(width, height)) {
        bitmap.freeBits(true);
        return;
    }
    // No GPU display context exists on this platform: the software way.
    int32_t wanted = (!useMatrix || ((node.rotatedOrSkewed() || external) && !node.feedsStageVideo()))
        ? format
        : render::kBitmapExternal;
    bool empty = int64_t(width) * height == 0;
    // An empty size has no bits to miss, so it is left out of the hasBits test; otherwise each
    // call with 0 x 0 would rebuild the bitmap.
    bool rebuild = bitmap.width() != width || bitmap.height() != height || bitmap.format() != wanted
        || (wanted != render::kBitmapExternal && !empty && !bitmap.hasBits())
        || (wanted == render::kBitmapExternal && bitmap.externalSource() != this);
    if (rebuild) {
        node.freeCache();
        bitmap.freeBits(true);
        bitmap.setup(wanted, width, height, nullptr, false, false);
        if (wanted == render::kBitmapExternal)
            bitmap.setExternalSource(this);
        bitmap.setSizedForVideo(true);
    }
    // m_renderStatePending starts true, so the first accepted size sends the event even when the
    // bitmap needed no rebuild.
    if (rebuild || m_renderStatePending)
        dispatchRenderState(node, false);
}

void VideoDecoderBase::present(VideoNode& node)
{
    if (m_player.mustShutdown() || node.feedsStageVideo())
        return;
    const VideoYuvPlanes* frame = decodedPlanes();
    int32_t w = frame ? frame->width : 0;
    int32_t h = frame ? frame->height : 0;
    updateDisplay(node, w, h, false, false, render::kBitmap32);
    if (w <= 0 || h <= 0)
        return;
    render::SBitmapCore& bitmap = node.bitmap();
    bool converted = false;
    // updateDisplay may have refused the size or got no bits, so the bitmap is checked against the
    // frame before rows are written into it.
    if (bitmap.format() == render::kBitmap32 && bitmap.width() == w && bitmap.height() == h && bitmap.hasBits()) {
        bitmap.lockBits(true);
        if (uint8_t* bits = bitmap.getBits()) {
            convertVideoFrame(bits, bitmap.rowBytes(), *frame, conversionTable(), m_player.globals().backgroundThreads());
            bitmap.invalidateMips(0, w, 0, h);
            converted = true;
        }
        bitmap.unlockBits();
    }
    if (!converted) {
        // A frame that could not be converted shrinks the bitmap to 0 x 0, so the previous picture
        // does not stay on show.
        node.markChanged();
        updateDisplay(node, 0, 0, false, false, render::kBitmap32);
    }
    node.freeCache();
    m_needsRedraw = false;
}

namespace {

// A decoded frame's planes as the video planes take them.
YuvFrameData frameData(const VideoYuvPlanes& frame)
{
    YuvFrameData data;
    for (int i = 0; i < 4; ++i) {
        data.planes[i] = frame.planes[i];
        data.strides[i] = frame.strides[i];
    }
    data.withAlpha = frame.withAlpha;
    return data;
}

} // namespace

void VideoDecoderBase::presentDecoded(VideoNode& node)
{
    if (DecodedFrameTarget* target = node.stageVideoFrameTarget()) {
        const VideoYuvPlanes* frame = decodedPlanes();
        if (!frame || frame->width <= 0 || frame->height <= 0)
            return;
        // The same conversion the software plane chooses for the stream.
        target->deliverDecodedFrame(frameData(*frame), frame->width, frame->height, DecodedFrameColour::forMatrix(m_matrixType, m_fullRange));
        return;
    }
    SoftwareVideoPlane* plane = node.stageVideoPlane();
    if (!plane)
        return;
    render::SBitmapCore& bitmap = node.bitmap();
    // The bitmap's own size is passed, so nothing is resized; the call makes this decoder the
    // bitmap's external source and sends a pending "renderState".
    updateDisplay(node, bitmap.width(), bitmap.height(), true, false, render::kBitmap32);
    const VideoYuvPlanes* frame = decodedPlanes();
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return;
    showDecodedPicture(*plane, frameData(*frame), frame->width, frame->height, m_matrixType, m_fullRange,
                       m_player.globals().backgroundThreads());
}

void VideoDecoderBase::dispatchRenderState(VideoNode& node, bool entry)
{
    if (!node.isVideoCharacter())
        return;
    // Sources here never show a plane of their own, so an entry never skips.
    (void)entry;
    m_renderStatePending = false;
    std::string info;
    bool described = node.rootMovieTrusted() && describe(info);
    // The pointer is to a local string, so the node may use it only during the call.
    node.dispatchRenderState("software", described ? &info : nullptr);
}

// ---- Converted copies ----

uint8_t* VideoDecoderBase::getCopyBuffer(size_t length, int32_t index)
{
    // The index is clamped, so 20 shares slot 15 and -1 shares slot 0.
    CopyEntry& entry = m_copyCache[std::clamp(index, 0, kCopyCacheEntries - 1)];
    if (entry.buffer && entry.capacity >= length)
        return entry.buffer.get();
    // Frees the slot's old buffer, so pointers handed out earlier for this index are dead. The id
    // of -1 makes the next copyIsStale answer true.
    entry.buffer.reset(new uint8_t[std::max<size_t>(length, 1)]);
    entry.capacity = length;
    entry.frameId = -1;
    entry.size = 0;
    return entry.buffer.get();
}

bool VideoDecoderBase::copyIsStale(int32_t frameId, size_t size, int32_t index)
{
    CopyEntry& entry = m_copyCache[std::clamp(index, 0, kCopyCacheEntries - 1)];
    if (frameId != -1 && entry.frameId == frameId && entry.size >= size)
        return false;
    // The new id and size are recorded before the copy exists, so a caller answered true must fill
    // the buffer. Call getCopyBuffer first, since a new buffer there resets the slot to stale.
    entry.frameId = frameId;
    entry.size = size;
    return true;
}

uint32_t VideoDecoderBase::copyFrameRgb(int32_t x, int32_t y)
{
    const VideoYuvPlanes* frame = decodedPlanes();
    if (!frame || x < 0 || y < 0 || x >= frame->width || y >= frame->height)
        return 0;
    // One pixel: the planes moved to (x, y) and converted as a frame of one.
    VideoYuvPlanes one = *frame;
    // U and V are half size both ways: for (5, 3) the Y plane moves 3 rows and 5 bytes, and U and
    // V move 1 row and 2 bytes.
    one.planes[0] += int64_t(y) * frame->strides[0] + x;
    one.planes[1] += int64_t(y / 2) * frame->strides[1] + x / 2;
    one.planes[2] += int64_t(y / 2) * frame->strides[2] + x / 2;
    if (one.withAlpha && one.planes[3])
        one.planes[3] += int64_t(y) * frame->strides[3] + x;
    one.width = 1;
    one.height = 1;
    uint32_t word = 0;
    yuvaRowsToRgbStrided(reinterpret_cast<uint8_t*>(&word), 4, one, conversionTable(), 0, 1);
    return word;
}

void VideoDecoderBase::currentFrameSize(int32_t& width, int32_t& height)
{
    const VideoYuvPlanes* frame = decodedPlanes();
    width = frame ? frame->width : 0;
    height = frame ? frame->height : 0;
}

} // namespace coreplayer
