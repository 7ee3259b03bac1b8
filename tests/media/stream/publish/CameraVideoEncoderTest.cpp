// The camera's video encoder: key-frame intervals, the bandwidth's target
// and frame drops, the output buffer, the message bytes, and pictures the
// decoder reads back the right way up.

#include "media/stream/publish/CameraVideoEncoder.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace media::stream {
namespace {

// A bottom-up 32-bit camera buffer: a gradient that moves a little each
// frame, bright in the picture's top rows (the buffer's last rows).
std::vector<uint8_t> cameraBuffer(int32_t w, int32_t h, int frame)
{
    // Widening to size_t before multiplying keeps a large frame's byte count out of 32-bit signed
    // arithmetic.
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
    for (int32_t row = 0; row < h; ++row) {
        // Buffer row 0 is the bottom of the picture: with h = 48, buffer row 47 becomes picture
        // row 0. The brightness below is chosen by picture row, so a flipped result shows up as a
        // dark top.
        const int32_t pictureRow = h - 1 - row;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = bytes.data() + (size_t(row) * size_t(w) + size_t(x)) * 4;
            // With h = 48 the top 12 picture rows are 235. Elsewhere the value stays between 60 -
            // 40 + 0 = 20 and 60 + 40 + 45 = 145, so the two bands cannot be confused after lossy
            // coding. The sine moves with the frame number, which gives inter frames something to
            // encode. At h = 1, h / 4 is 0 and there is no bright band.
            const int v = pictureRow < h / 4 ? 235 : int(60 + 40 * std::sin((x + 3 * frame) * 0.2) + (pictureRow % 16) * 3);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v);
            p[2] = uint8_t(v);
            p[3] = 0xFF;
        }
    }
    return bytes;
}

// Drives one encoder as a live camera would, on a clock that moves when next() is called. Members
// are destroyed in reverse order, so the encoder goes before the clock it was given and the
// settings that frames point to.
struct Camera {
    base::ManualClock clock;
    CameraEncodeSettings settings;
    // The encoder is given up through release() rather than delete, hence the custom deleter.
    std::unique_ptr<CameraVideoEncoder, void (*)(CameraVideoEncoder*)> encoder { new CameraVideoEncoder(nullptr, clock),
                                                                                 [](CameraVideoEncoder* e) { e->release(); } };
    int frame = 0;
    float fps = 15;

    // Encodes one generated picture and returns its message, or null when the encoder drops the
    // frame. The pixels live just for this call, and a frame number is used up even when the frame
    // is dropped.
    std::unique_ptr<KmxTag> next(int32_t w = 64, int32_t h = 48, uint32_t* score = nullptr)
    {
        const std::vector<uint8_t> pixels = cameraBuffer(w, h, frame++);
        CameraFrame f;
        f.setFormat(&settings, w, h, fps);
        f.setPixels(pixels.data(), CameraFrame::kPixels32);
        uint32_t s = 0;
        std::unique_ptr<KmxTag> tag = encoder->encode(f, s);
        if (score)
            *score = s;
        // The clock moves after encoding, so a message carries the time read before the call. The
        // step is cut to whole milliseconds: 1000 / 15 gives 66, and 8 fps gives 125.
        clock.advanceMillis(uint64_t(1000 / fps));
        return tag;
    }
};

// The first byte holds the frame type in its high four bits and the codec in its low four: 0x12 is
// a key frame, 0x22 an inter frame and 0x32 a disposable inter frame, each with codec 2. An
// interval of 15 puts keys at frames 1, 16 and 31, so 33 frames are enough to see two full
// intervals.
TEST(CameraVideoEncoder, KeyFrameIntervalAndMessageBytes)
{
    Camera camera;
    camera.settings.keyFrameInterval = 15;
    camera.settings.quality = 80;
    camera.settings.bandwidth = 0;
    std::vector<int> keys;
    std::vector<uint8_t> firstBytes;
    for (int i = 1; i <= 33; ++i) {
        const uint32_t before = uint32_t(camera.clock.nowMillis());
        const std::unique_ptr<KmxTag> tag = camera.next();
        ASSERT_NE(tag, nullptr) << "frame " << i;
        EXPECT_EQ(tag->kind(), KmxTag::kVideo);
        EXPECT_EQ(tag->timestamp(), before);
        EXPECT_EQ(tag->codecId(), 2);
        firstBytes.push_back(tag->data()[0]);
        if (tag->data()[0] == 0x12)
            keys.push_back(i);
    }
    EXPECT_EQ(keys, (std::vector<int> { 1, 16, 31 }));
    EXPECT_EQ(firstBytes[1], 0x32) << "a disposable inter frame follows each key";
    EXPECT_EQ(firstBytes[2], 0x22);
    EXPECT_EQ(firstBytes[3], 0x32);
    EXPECT_EQ(camera.encoder->codecId(), 2);
    EXPECT_EQ(camera.encoder->flag(0), 0);
    EXPECT_EQ(camera.encoder->flag(1), 1);
}

// With quality 0 the bandwidth is shared among the frames: 16000 / 8 fps = 2000 bytes. Once a
// quality is set, the target becomes 0 and the quality itself steers the encoder.
TEST(CameraVideoEncoder, TargetsOutputBufferAndSizeChanges)
{
    Camera camera;
    camera.fps = 8;
    camera.settings.bandwidth = 16000;
    camera.settings.quality = 0;
    ASSERT_NE(camera.next(176, 144), nullptr);
    EXPECT_EQ(camera.encoder->targetBytes(), 2000);
    EXPECT_EQ(camera.encoder->encoderQuality(), 0);
    EXPECT_EQ(camera.encoder->outputCapacity(), 102400u);
    // Both sides are rounded up to a multiple of 16, then taken at 4 bytes a pixel plus 1024. For
    // 176x144 that is 704 * 144 + 1024 = 102400, and 100x50 counts as 112x64, which gives 448 * 64
    // + 1024.
    EXPECT_EQ(CameraVideoEncoder::outputBufferBytes(176, 144), 102400u);
    EXPECT_EQ(CameraVideoEncoder::outputBufferBytes(320, 240), 1280u * 240 + 1024);
    EXPECT_EQ(CameraVideoEncoder::outputBufferBytes(100, 50), 448u * 64 + 1024);

    camera.settings.quality = 60;
    ASSERT_NE(camera.next(176, 144), nullptr);
    EXPECT_EQ(camera.encoder->targetBytes(), 0);
    EXPECT_EQ(camera.encoder->encoderQuality(), 60);

    // Another size makes a new encoder whose first frame is a key frame.
    const std::unique_ptr<KmxTag> resized = camera.next(96, 64);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->data()[0], 0x12);
    ASSERT_NE(camera.encoder->encoder(), nullptr);
    EXPECT_EQ(camera.encoder->encoder()->width, 96);
    // The buffer follows the new size downwards too: 96x64 needs 384 * 64 + 1024 = 25600 bytes,
    // less than the 102400 held before.
    EXPECT_EQ(camera.encoder->outputCapacity(), CameraVideoEncoder::outputBufferBytes(96, 64));

    CameraFrame empty;
    empty.setFormat(&camera.settings, 96, 64, 15);
    uint32_t score = 7;
    EXPECT_EQ(camera.encoder->encode(empty, score), nullptr) << "no pixels";
}

TEST(CameraVideoEncoder, AnOverRateFrameIsDroppedAndTheNextIsAKey)
{
    Camera camera;
    // An interval longer than the 30 frames sent means that a key frame after the first one must
    // come from a drop, not from the regular schedule.
    camera.settings.keyFrameInterval = 100;
    camera.settings.quality = 90;
    camera.settings.bandwidth = 3000;   // far below what quality 90 makes at 15 fps
    std::vector<int> dropped;
    std::vector<std::unique_ptr<KmxTag>> sent;
    for (int i = 0; i < 30; ++i) {
        std::unique_ptr<KmxTag> tag = camera.next();
        if (!tag) {
            dropped.push_back(i);
            continue;
        }
        // Inter frames after a gap would refer to a picture that was never sent, so the first
        // message after a drop has to stand alone as a key frame.
        if (!dropped.empty() && dropped.back() == i - 1) {
            EXPECT_EQ(tag->data()[0], 0x12) << "frame " << i << " follows a drop";
        }
        sent.push_back(std::move(tag));
    }
    ASSERT_FALSE(dropped.empty());
    EXPECT_GT(dropped.front(), 0) << "the first frame has no rate to exceed";
    EXPECT_LT(sent.size(), 30u);

    // Without a quality the bandwidth goes to the encoder's rate control
    // and no frame is dropped.
    Camera steered;
    steered.settings.quality = 0;
    steered.settings.bandwidth = 3000;
    for (int i = 0; i < 30; ++i)
        EXPECT_NE(steered.next(), nullptr) << "frame " << i;
}

TEST(CameraVideoEncoder, TheMessagesDecodeTheRightWayUp)
{
    Camera camera;
    camera.settings.quality = 90;
    camera.settings.bandwidth = 0;
    // The shared dequantization table is acquired before the decoder is made and released after it
    // is destroyed.
    video::sorensonAcquireDequantTable();
    video::SorensonVideoDecoder* decoder = video::sorensonCreate(64, 48);
    uint32_t score = 0;
    for (int i = 0; i < 6; ++i) {
        const std::unique_ptr<KmxTag> tag = camera.next(64, 48, &score);
        ASSERT_NE(tag, nullptr);
        // The first message byte states frame type and codec and is not part of the coded picture,
        // so the decoder starts one byte later. One decoder takes the messages in order, because
        // inter pictures build on the ones before.
        ASSERT_EQ(video::sorensonDecodeFrame(decoder, tag->data() + 1, tag->dataSize() - 1, nullptr), video::kSorensonOk) << "frame " << i;
        EXPECT_LE(score, 100u);
        // Luma of 235 grey is 217 in video range; the picture's top rows are bright.
        EXPECT_NEAR(decoder->planes[0][2 * decoder->yStride + 10], 217, 3);
        EXPECT_LT(decoder->planes[0][40 * decoder->yStride + 10], 150);
    }
    video::sorensonDestroy(decoder);
    video::sorensonReleaseDequantTable();
}

TEST(CameraVideoEncoder, APixelFormatChangeMakesANewEncoder)
{
    Camera camera;
    camera.settings.quality = 70;
    camera.settings.bandwidth = 0;
    // The second frame being an inter frame shows that no key is due next. Size and rate then stay
    // the same, so the key frame expected below can come from the pixel format alone.
    ASSERT_EQ(camera.next()->data()[0], 0x12);
    ASSERT_EQ(camera.next()->data()[0], 0x32);
    // The same picture in 24-bit pixels.
    const std::vector<uint8_t> wide = cameraBuffer(64, 48, 9);
    std::vector<uint8_t> packed;
    // Dropping the fourth byte of each pixel turns 64 * 48 * 4 = 12288 bytes into 9216, with the
    // rows still bottom-up.
    for (size_t i = 0; i < wide.size(); i += 4)
        packed.insert(packed.end(), { wide[i], wide[i + 1], wide[i + 2] });
    CameraFrame f;
    f.setFormat(&camera.settings, 64, 48, 15);
    f.setPixels(packed.data(), 2);
    uint32_t score = 0;
    const std::unique_ptr<KmxTag> tag = camera.encoder->encode(f, score);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->data()[0], 0x12) << "a new encoder starts with a key frame";
}

// The message byte is written even though no picture data follows it. The second message is marked
// as a key frame as well, since no picture has been encoded that an inter frame could refer to.
TEST(CameraVideoEncoder, AnEncoderFailureStillSendsTheOneByteMessage)
{
    // Wider than the picture header can state: the encoder has no core and
    // every picture fails, while the output buffer is made.
    Camera camera;
    camera.settings.quality = 50;
    camera.settings.bandwidth = 0;
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<KmxTag> tag = camera.next(65536, 1);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->dataSize(), 1u);
        EXPECT_EQ(tag->data()[0], 0x12);
    }
    EXPECT_EQ(camera.encoder->encoder()->core, nullptr);
}

// The rate is the sum of the kept bytes over the time they span. A 500 at 0 ms and nine samples of
// 1000 up to 900 ms give 9500 * 1000 / 900. With no time elapsed the result is 0 instead of a
// division by zero.
TEST(ByteRateWindow, RatesOverTheKeptSamples)
{
    base::ManualClock clock;
    ByteRateWindow window(clock);
    double fps = -1, bytes = -1;
    window.rates(fps, bytes);
    EXPECT_EQ(bytes, 0) << "no time has passed";
    window.add(500, 10);
    for (int i = 0; i < 9; ++i) {
        clock.advanceMillis(100);
        window.add(1000, 10);
    }
    window.rates(fps, bytes);
    EXPECT_DOUBLE_EQ(bytes, 9500.0 * 1000 / 900);
    EXPECT_DOUBLE_EQ(fps, 10.0 * 1000 / 900);
    // Past ten non-empty samples the oldest go: the 500 leaves.
    clock.advanceMillis(100);
    window.add(1000, 10);
    window.rates(fps, bytes);
    // The 500 no longer counts, yet the span is still 1000 ms: it runs from 0, when the 500 was
    // added, not from the oldest kept sample at 100 ms.
    EXPECT_DOUBLE_EQ(bytes, 10000.0 * 1000 / 1000);
    // Empty samples count their time and no bytes.
    clock.advanceMillis(1000);
    window.add(0, 10);
    // The empty sample pushes out none of the ten others, so the 10000 bytes stay and are now
    // spread over 2000 ms.
    EXPECT_DOUBLE_EQ(window.bytesPerSecond(), 10000.0 * 1000 / 2000);
    window.clear();
    EXPECT_EQ(window.bytesPerSecond(), 0);
}

}
}
