/*
 * Turns camera frames into video tags, one frame a call. A new size or pixel format rebuilds the
 * codec and its output buffer, the settings choose a byte target or a fixed quality, and the coded
 * picture is copied behind a header byte. The key-frame counter, last score and rate window carry
 * over between frames without a lock, so calls of encode must not overlap.
 */
#include "media/stream/publish/CameraVideoEncoder.h"

#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"

#include <algorithm>
#include <new>

namespace media::stream {

namespace {

// The first byte of a message: the frame type (picture type + 1) over codec 2.
uint8_t videoHeaderByte(int32_t pictureType) { return pictureType >= 0 && pictureType <= 2 ? uint8_t((pictureType + 1) << 4 | 2) : 0x02; }

template<typename Work>
void underLock(std::mutex* lock, Work work)
{
    if (!lock) {
        work();
        return;
    }
    std::lock_guard<std::mutex> hold(*lock);
    work();
}

}

// Clearing the pixels makes encode return nothing until setPixels has run, so setPixels has to
// come second.
void CameraFrame::setFormat(const CameraEncodeSettings* s, int32_t w, int32_t h, float fps)
{
    settings = s;
    width = w;
    height = h;
    framesPerSecond = fps;
    pixels = nullptr;
    pixelFormat = 0;
}

void CameraFrame::setPixels(const uint8_t* p, int32_t format)
{
    pixels = p;
    pixelFormat = format;
}

CameraVideoEncoder::CameraVideoEncoder(void* owner, const base::Clock& playerClock, std::mutex* globalLock)
    : VideoEncoder(owner), m_clock(playerClock), m_globalLock(globalLock), m_rateWindow(playerClock)
{
}

CameraVideoEncoder::~CameraVideoEncoder()
{
    dropEncoder();
}

uint32_t CameraVideoEncoder::outputBufferBytes(int32_t width, int32_t height)
{
    // Adding 60 is enough to round up to 64, as a row is a multiple of 4. 322 x 242 gives 1344
    // bytes by 256 rows, 345088 in all; makeEncoder takes 0 as no buffer.
    const uint64_t rowBytes = (uint64_t(width) * 4 + 60) & ~uint64_t(63);
    const uint64_t rows = (uint64_t(height) + 15) & ~uint64_t(15);
    const uint64_t bytes = rowBytes * rows + 1024;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

void CameraVideoEncoder::dropEncoder()
{
    if (m_encoder) {
        // The encoder releases process-wide tables under plain counts.
        underLock(m_globalLock, [this] { video::sorensonEncoderDestroy(m_encoder); });
        m_encoder = nullptr;
    }
    m_output.reset();
    m_outputCapacity = 0;
}

void CameraVideoEncoder::makeEncoder(const CameraFrame& frame)
{
    // Stored before anything can fail, so that a failed setup is not repeated for further frames
    // of the same size and format.
    m_width = frame.width;
    m_height = frame.height;
    m_pixelFormat = frame.pixelFormat;
    dropEncoder();
    // The encoder takes process-wide tables under plain counts.
    underLock(m_globalLock, [this, &frame] { m_encoder = video::sorensonEncoderCreate(frame.width, frame.height); });
    m_frameCounter = 0;
    video::SorensonEncoderParams params;
    if (m_encoder && video::sorensonEncoderGetParams(m_encoder, params) == video::kSorensonOk) {
        params.disposablePeriod = 1;
        params.allowFrameSkip = 0;
        params.quality = 0;
        params.zeroMotionOnly = 1;
        params.deblockingFlag = 0;
        params.keyQuantFromInter = 1;
        video::sorensonEncoderSetParams(m_encoder, params);
    }
    const uint32_t capacity = outputBufferBytes(frame.width, frame.height);
    if (capacity > 0 && frame.width > 0 && frame.height > 0) {
        m_output.reset(new (std::nothrow) uint8_t[capacity]);
        m_outputCapacity = m_output ? capacity : 0;
    }
    // The camera's buffers hold their rows bottom-up.
    const bool wide = frame.pixelFormat == CameraFrame::kPixels32;
    m_picture = { wide ? video::kPixelFormat32 : video::kPixelFormat24, frame.width, frame.height, 1, frame.width * (wide ? 4 : 3), nullptr };
}

std::unique_ptr<KmxTag> CameraVideoEncoder::encode(const CameraFrame& frame, uint32_t& score)
{
    if (!frame.pixels)
        return nullptr;
    if (frame.width != m_width || frame.height != m_height || frame.pixelFormat != m_pixelFormat)
        makeEncoder(frame);
    if (!m_output) {
        score = 0;
        return nullptr;
    }
    const CameraEncodeSettings settings = frame.settings ? *frame.settings : CameraEncodeSettings {};
    // Worked out again when bandwidth or quality changes. At quality 0, 16384 bytes a second and
    // 15 frames a second give a target of 1092 bytes.
    if (settings.bandwidth != m_bandwidth || settings.quality != m_quality) {
        m_bandwidth = settings.bandwidth;
        m_quality = settings.quality;
        if (settings.quality >= 1) {
            m_targetBytes = 0;
            m_encoderQuality = settings.quality;
        } else {
            m_targetBytes = frame.framesPerSecond > 0 ? int32_t(float(settings.bandwidth) / frame.framesPerSecond) : 0;
            m_encoderQuality = 0;
        }
    }
    // Counter 0 asks for a key frame: an interval of 15 gives frames 0, 15 and 30, and one below 2
    // keeps the counter at 0.
    const bool keyFrame = m_frameCounter == 0;
    m_frameCounter = (m_frameCounter + 1) % std::max(1, settings.keyFrameInterval);

    m_picture.pixels = const_cast<uint8_t*>(frame.pixels);
    uint32_t length = m_outputCapacity;
    uint32_t coderScore = 0;
    int32_t pictureType = 0;
    const int32_t result = video::sorensonEncodeFrame(m_encoder, m_picture, keyFrame, m_targetBytes, m_encoderQuality, frame.framesPerSecond,
                                                      m_output.get(), length, &coderScore, pictureType);
    // A failed or empty picture keeps the previous score and, unless the rate check below drops
    // it, goes out as a lone header byte.
    if (result != video::kSorensonOk) {
        length = 0;
        pictureType = 0;
    } else if (length != 0) {
        m_lastScore = coderScore;
    }
    score = m_lastScore;

    if (settings.bandwidth >= 1 && settings.quality >= 1) {
        // A fixed quality sets no byte target, so the measured rate decides. The 0 sample lets
        // time pass in the window so that the rate can fall. The dropped picture has already been
        // through the encoder, so the next must be a key frame that does not build on it.
        if (m_rateWindow.bytesPerSecond() > double(settings.bandwidth)) {
            m_rateWindow.add(0, frame.framesPerSecond);
            m_frameCounter = 0;
            return nullptr;
        }
        m_rateWindow.add(length, frame.framesPerSecond);
    } else {
        m_rateWindow.clear();
    }

    auto tag = std::make_unique<KmxTag>(length + 1);
    tag->setKind(KmxTag::kVideo);
    if (!tag->resize(length + 1))
        return nullptr;
    tag->setTimestamp(uint32_t(m_clock.nowMillis()));
    tag->data()[0] = videoHeaderByte(pictureType);
    std::copy(m_output.get(), m_output.get() + length, tag->data() + 1);
    return tag;
}

}
