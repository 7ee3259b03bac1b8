/*
 * Decodes each sample with a decoder built for one picture size and copies the result into a
 * planar frame. openDecoder makes the first decoder from the format's size hints; decodePacket
 * replaces it when the decoder reports a size mismatch. The shared dequantisation table is
 * acquired before any decoder exists and released after the last one is destroyed.
 */
#include "media/stream/decode/SorensonMediaComponent.h"

#include "media/stream/decode/FrameOutput.h"
#include "media/stream/decode/MediaSample.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"

namespace media::stream {

using namespace media::video;

namespace {
constexpr uint8_t kLowestFirstByte = 16;
}

std::mutex& SorensonMediaComponent::tableLock()
{
    // A function-local static is made on first use, and C++ guarantees that concurrent first calls
    // construct it once.
    static std::mutex lock;
    return lock;
}

SorensonMediaComponent::SorensonMediaComponent(void* owner)
    : VideoMediaComponent(owner)
{
    std::lock_guard<std::mutex> guard(tableLock());
    sorensonAcquireDequantTable();
}

SorensonMediaComponent::~SorensonMediaComponent()
{
    std::lock_guard<std::mutex> guard(tableLock());
    // The decoder goes before the table hold it depends on. The listener member is destroyed after
    // this body, when the guard has already let go of the lock.
    if (m_decoder)
        sorensonDestroy(m_decoder);
    sorensonReleaseDequantTable();
}

bool SorensonMediaComponent::describeDecoder(std::string* out)
{
    *out = "Software,Sorenson,Sorenson,,";
    return true;
}

bool SorensonMediaComponent::openDecoder()
{
    if (format().codecId != kCodecSorenson)
        return false;
    // Both hints are needed: 640 by 0 falls back to 320 by 240, not to a mix.
    const bool hinted = format().widthHint != 0 && format().heightHint != 0;
    if (m_decoder)
        sorensonDestroy(m_decoder);
    m_decoder = sorensonCreate(hinted ? format().widthHint : kDefaultWidth, hinted ? format().heightHint : kDefaultHeight);
    return m_decoder != nullptr;
}

bool SorensonMediaComponent::decodePacket(MediaSample& sample, DecodedFrame& frame)
{
    if (!sample.data || sample.length == 0 || sample.data[0] < kLowestFirstByte || !m_decoder)
        return false;
    // 1 and 0 pass through unchanged; any other setting becomes 2.
    const int32_t d = format().deblocking();
    if (sorensonSetOption(m_decoder, { kSorensonOptionDeblocking, d == 1 ? 1 : d == 0 ? 0 : 2 }) != kSorensonOk)
        return false;
    // The codec field serves here as the count of leading bytes to skip. Checking it first keeps
    // the unsigned subtraction below from wrapping.
    if (sample.codec > sample.length)
        return false;
    const uint8_t* data = sample.data + sample.codec;
    const uint32_t length = sample.length - sample.codec;
    int32_t type = 0, width = 0, height = 0;
    // Probed before decoding because the mismatch branch needs the picture's size.
    sorensonProbeHeader(m_decoder, data, length, &type, &width, &height);
    const int32_t result = sorensonDecodeFrame(m_decoder, data, length, nullptr);
    if (result == kSorensonSizeMismatch) {
        // A picture of another size: a decoder of that size decodes it, or none is left.
        sorensonDestroy(m_decoder);
        m_decoder = nullptr;
        if (width <= 0 || height <= 0 || width > kLargestSize || height > kLargestSize)
            return false;
        // Once: a decoder made at the probed size that still disagrees fails the sample.
        if (m_retrying)
            return false;
        m_decoder = sorensonCreate(width, height);
        // Bounds the recursion to one level. A 640 by 480 picture met by a 320 by 240 decoder is
        // decoded by the nested call, which also fills the frame and counts it. If that call
        // mismatches too, it destroys the new decoder, and later samples fail until openDecoder
        // makes another.
        m_retrying = true;
        const bool decoded = m_decoder && decodePacket(sample, frame);
        m_retrying = false;
        return decoded;
    }
    if (result != kSorensonOk)
        return false;
    if (int32_t(sample.timestamp) >= outputStart() && format().allocator) {
        fillFrame(frame, *m_decoder, *format().allocator, m_decoder->width, m_decoder->height, true);
        frame.width = m_decoder->width;
        frame.height = m_decoder->height;
        frame.timestamp = int32_t(sample.timestamp);
    }
    ++m_decodedFrames;
    return true;
}

}
