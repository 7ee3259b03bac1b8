#pragma once
// The camera's video encoder for publishing: it turns each captured frame
// into a video message through the H.263-style encoder, makes a key frame
// at every key-frame interval, and keeps the output within the camera's
// bandwidth by dropping frames.

#include "media/stream/publish/ByteRateWindow.h"
#include "media/stream/tags/KmxTag.h"
#include "media/video/codecs/PixelImage.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace media::video {
struct SorensonVideoEncoder;
}

namespace media::stream {

// What the camera's settings say about encoding.
struct CameraEncodeSettings {
    int32_t keyFrameInterval = 15;   // frames; below 1 every frame is a key frame
    int32_t bandwidth = 16384;   // bytes a second; 0: unlimited
    int32_t quality = 0;   // 1..100, or 0: the bandwidth decides
};

// One captured frame as the camera hands it over.
struct CameraFrame {
    static constexpr int32_t kPixels32 = 4;   // any other format: 24-bit pixels

    const CameraEncodeSettings* settings = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float framesPerSecond = 0;
    const uint8_t* pixels = nullptr;   // B, G, R (, A) bytes; rows bottom-up, as the camera's buffers hold them, without padding
    int32_t pixelFormat = 0;

    // Clears the pixel fields.
    void setFormat(const CameraEncodeSettings* s, int32_t w, int32_t h, float fps);
    void setPixels(const uint8_t* p, int32_t format);
};

// The encoder interface of the camera: reference-counted, two flag bytes.
class VideoEncoder {
public:
    explicit VideoEncoder(void* owner) : m_owner(owner) {}
    virtual ~VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    virtual int32_t codecId() const = 0;
    // A new video message for the frame, or none; 'score' gets how much the
    // scene changed (0..100).
    virtual std::unique_ptr<KmxTag> encode(const CameraFrame& frame, uint32_t& score) = 0;
    virtual int32_t acceptsFrames() const { return 1; }
    virtual void setSecondFlag(uint8_t value) { m_flags[1] = value; }
    virtual int32_t framesHeld() const { return 0; }

    void retain() { ++m_references; }
    // Deletes the encoder with its last reference.
    void release()
    {
        if (--m_references == 0)
            delete this;
    }

    uint8_t flag(int i) const { return m_flags[i]; }
    void* owner() const { return m_owner; }

private:
    int32_t m_references = 1;
    uint8_t m_flags[2] = { 0, 1 };
    void* m_owner;   // the camera's player object, not owned
};

class CameraVideoEncoder final : public VideoEncoder {
public:
    // 'playerClock' stamps the messages and times the rate window;
    // 'globalLock', when given, is held while the codec's shared tables are
    // taken and given back.
    CameraVideoEncoder(void* owner, const base::Clock& playerClock, std::mutex* globalLock = nullptr);
    ~CameraVideoEncoder() override;

    static constexpr int32_t kCodecId = 2;

    int32_t codecId() const override { return kCodecId; }
    std::unique_ptr<KmxTag> encode(const CameraFrame& frame, uint32_t& score) override;

    // The output buffer a size needs: (4 w + 60) down to a multiple of 64,
    // times h up to a multiple of 16, plus 1024.
    static uint32_t outputBufferBytes(int32_t width, int32_t height);

    uint32_t outputCapacity() const { return m_outputCapacity; }
    int32_t targetBytes() const { return m_targetBytes; }
    int32_t encoderQuality() const { return m_encoderQuality; }
    const video::SorensonVideoEncoder* encoder() const { return m_encoder; }

private:
    void makeEncoder(const CameraFrame& frame);
    void dropEncoder();

    const base::Clock& m_clock;
    std::mutex* m_globalLock;
    int32_t m_width = -1;
    int32_t m_height = -1;
    int32_t m_pixelFormat = -1;
    video::SorensonVideoEncoder* m_encoder = nullptr;
    video::PixelImage m_picture;
    std::unique_ptr<uint8_t[]> m_output;
    uint32_t m_outputCapacity = 0;
    int32_t m_frameCounter = 0;
    int32_t m_bandwidth = -1;
    int32_t m_quality = -1;
    int32_t m_targetBytes = 0;
    int32_t m_encoderQuality = 0;
    uint32_t m_lastScore = 0;
    ByteRateWindow m_rateWindow;
};

}
