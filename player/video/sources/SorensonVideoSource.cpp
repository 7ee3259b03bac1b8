/*
 * Decodes H.263-style pictures for a display node, from stream messages or timeline frames,
 * through one private decoder that is replaced when the picture size changes. All entry points
 * meet in decode(), which probes the header, prepares the node's display, decodes either into the
 * bitmap or into the decoder's planes, and then tells the node. Creating and destroying decoders,
 * and taking or dropping the shared dequantisation table, happen under a process-wide lock;
 * decoding itself does not take it.
 */
#include "player/video/sources/SorensonVideoSource.h"

#include "media/stream/decode/SorensonMediaComponent.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <mutex>

namespace coreplayer {

using namespace media::video;

namespace {
constexpr uint8_t kLowestFirstByte = 16;

// The table the stream components share.
std::mutex& tableLock() { return media::stream::SorensonMediaComponent::tableLock(); }
}

SorensonVideoSource::SorensonVideoSource(CorePlayer& player) : VideoDecoderBase(player, kCodecId)
{
    std::lock_guard<std::mutex> guard(tableLock());
    // The table is acquired before the decoder is made and released after it is destroyed, so it
    // outlives the decoder. The initial size is only a starting guess; the first picture of
    // another size replaces the decoder.
    sorensonAcquireDequantTable();
    m_decoder = sorensonCreate(kInitialWidth, kInitialHeight);
}

SorensonVideoSource::~SorensonVideoSource()
{
    std::lock_guard<std::mutex> guard(tableLock());
    destroyDecoder();
    sorensonReleaseDequantTable();
}

// Callers hold tableLock(). The plane record is cleared along with the decoder because its
// pointers lead into the decoder's own buffers.
void SorensonVideoSource::destroyDecoder()
{
    if (m_decoder)
        sorensonDestroy(m_decoder);
    m_decoder = nullptr;
    m_planes = {};
}

bool SorensonVideoSource::decodeMessage(VideoNode* node, const uint8_t* payload, size_t length, bool checkSize,
                                        bool decodeOnly)
{
    // The leading byte is only checked and stripped here; decode() expects data that starts at the
    // picture itself.
    if (!payload || length < 1 || payload[0] < kLowestFirstByte)
        return false;
    return decode(node, payload + 1, length - 1, checkSize, decodeOnly);
}

bool SorensonVideoSource::decodeFrameData(VideoNode* node, const uint8_t* data, size_t length)
{
    return decode(node, data, length, true, false);
}

bool SorensonVideoSource::isKeyFrame(const uint8_t* data, size_t length) const
{
    if (!m_decoder)
        return true;
    // Stays -1 unless the probe fills it in, so only a type reported as 0, an intra picture,
    // counts as a key frame.
    int32_t type = -1;
    if (!data || sorensonProbeHeader(m_decoder, data, uint32_t(length), &type, nullptr, nullptr) != kSorensonOk)
        return false;
    return type == 0;
}

bool SorensonVideoSource::decode(VideoNode* node, const uint8_t* data, size_t length, bool checkSize, bool decodeOnly)
{
    // The codec calls take a 32-bit length, so a longer buffer is refused rather than silently
    // truncated by the casts below.
    if (!m_decoder || !data || length > UINT32_MAX)
        return false;
    if (node) {
        const int32_t d = node->deblocking();
        // The node's setting 0 or 1 passes through unchanged, and any other value becomes 2. It is
        // set for each picture, as the node may have changed it since the last.
        if (sorensonSetOption(m_decoder, { kSorensonOptionDeblocking, d == 1 ? 1 : d == 0 ? 0 : 2 }) != kSorensonOk)
            return false;
    }
    // True when no bitmap is to be written, either because the caller asked for decoding alone or
    // because there is no node.
    const bool direct = decodeOnly || !node;
    const bool askedCheck = checkSize;
    // At most two passes: a size mismatch on the first rebuilds the decoder and tries the same
    // data again, and a mismatch on the second is an ordinary failure.
    for (bool retried = false;; retried = true) {
        int32_t width = 0, height = 0;
        if (sorensonProbeHeader(m_decoder, data, uint32_t(length), nullptr, &width, &height) != kSorensonOk)
            return false;
        // Restored on each pass, since the line below may have cleared it for the previous one.
        checkSize = askedCheck;
        if (node && !node->hasGpuContext() && checkSize)
            checkSize = mayDecodeReduced(width, height, *node);
        if (node)
            updateDisplay(*node, width, height, node->feedsStageVideo() || checkSize, false, render::kBitmap32);

        render::SBitmapCore* bitmap = node ? &node->bitmap() : nullptr;
        // Conversion needs a 32-bit bitmap that holds its own pixels. In all other cases the
        // picture stays in the decoder's planes. This is asked after updateDisplay, which may have
        // changed the bitmap.
        const bool convert = !direct && bitmap && bitmap->format() == render::kBitmap32 && bitmap->hasBits()
            && !node->feedsStageVideo();
        int32_t result;
        if (convert) {
            bitmap->lockBits(true);
            PixelImage target;
            target.format = kPixelFormat32;
            target.width = bitmap->width();
            target.height = bitmap->height();
            target.stride = bitmap->rowBytes();
            target.pixels = bitmap->getBits();
            result = sorensonDecodeFrame(m_decoder, data, uint32_t(length), target.pixels ? &target : nullptr);
            if (result == kSorensonOk)
                bitmap->invalidateMips(0, target.width, 0, target.height);
            // Unlocked on success and failure alike, so a retry reaches updateDisplay with the
            // bitmap unlocked.
            bitmap->unlockBits();
        } else {
            result = sorensonDecodeFrame(m_decoder, data, uint32_t(length), nullptr);
        }
        if (result == kSorensonSizeMismatch && !retried) {
            std::lock_guard<std::mutex> guard(tableLock());
            destroyDecoder();
            // The size comes from the stream, so it is bounded before anything is allocated: 32766
            // on a side is accepted, 32767 is not.
            if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
                return false;
            m_decoder = sorensonCreate(width, height);
            if (!m_decoder)
                return false;
            continue;
        }
        if (result != kSorensonOk)
            return false;
        break;
    }
    // Stage video gets its picture through presentDecoded, because conversion into the bitmap was
    // skipped for such a node.
    if (node && !decodeOnly && node->feedsStageVideo())
        presentDecoded(*node);
    if (node && !direct)
        node->markChanged();
    ++m_decodedFrames;
    return true;
}

// The result points into this object and the decoder's buffers, so it must not be kept across a
// later decode, which may rebuild the decoder. Null means there is no decoder or no picture planes
// yet. The alpha plane is fetched but not passed on.
const VideoYuvPlanes* SorensonVideoSource::decodedPlanes()
{
    if (!m_decoder)
        return nullptr;
    uint8_t* planes[4] = {};
    int32_t yStride = 0, uvStride = 0, alphaStride = 0;
    sorensonGetPlanes(m_decoder, planes, &yStride, &uvStride, &alphaStride);
    if (!planes[0] || m_decoder->width <= 0 || m_decoder->height <= 0)
        return nullptr;
    m_planes = {};
    for (int i = 0; i < 3; ++i)
        m_planes.planes[i] = planes[i];
    m_planes.strides[0] = yStride;
    m_planes.strides[1] = m_planes.strides[2] = uvStride;
    m_planes.width = m_decoder->width;
    m_planes.height = m_decoder->height;
    return &m_planes;
}

bool SorensonVideoSource::describe(std::string& out) const
{
    out = "Software,Sorenson,Sorenson,,";
    return true;
}

} // namespace coreplayer
