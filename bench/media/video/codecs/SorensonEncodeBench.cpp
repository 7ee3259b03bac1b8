// H.263-style encoding of 320 x 240 camera pictures (the synthetic camera's
// bars and moving square): milliseconds a picture for the system's encoder
// (from RGB, its colour conversion included) against the 66 ms a picture of
// 15 frames a second, beside libavcodec's encoder of this variant on the
// same pictures already in YUV, in alternated runs of processor time. Two
// settings: the camera's (no motion search, a byte budget a picture, a
// disposable picture after each reference) and a motion search at quality
// 80 (libavcodec at the same quantiser, 7).

#include "bench/media/video/codecs/LibavEncode.h"
#include "bench/vm/core/PairedRatio.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"
#include "media/video/codecs/yuv/RgbToYuv420.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace media::video;
using qorex::bench::alternatePairs;
using qorex::bench::processCpuNanos;
using qorex::bench::reportPairs;

// The camera pictures are drawn once and kept both as RGB and as YUV planes, because the two
// encoders take different input. Each timed function encodes the whole sequence with a new encoder
// under the given setting, reports the bytes it made through a reference and returns its processor
// time, or 0 on failure. The runner alternates the two and divides medians and byte totals by the
// number of pictures. Both encoders are asked for a key picture every 15 pictures, which keeps the
// sizes comparable.
constexpr int kWidth = 320, kHeight = 240, kFrames = 45, kKeyInterval = 15;
constexpr double kFrameBudgetMs = 1000.0 / 15;

// Entry i of both lists is the same picture, so the encoders see the same sequence.
struct Pictures {
    std::vector<std::vector<uint8_t>> rgb;   // 32-bit, top-down
    std::vector<std::vector<uint8_t>> yuv;   // the same in 4:2:0 planes
};

Pictures makePictures()
{
    Pictures p;
    for (int i = 0; i < kFrames; ++i) {
        const platform::CameraFrameRef frame = platform::SyntheticCameraSource::drawFrame(kWidth, kHeight, uint32_t(i));
        p.rgb.emplace_back(frame->bytes);
        // One full plane and two quarter planes: 76,800 + 19,200 + 19,200 = 115,200 bytes.
        std::vector<uint8_t> yuv(size_t(kWidth) * kHeight * 3 / 2);
        // The planes lie one after another with no padding, at offsets 0, 76,800 and 96,000.
        // anchorOnce computes the same offsets again, so the two places must change together.
        uint8_t* planes[3] = { yuv.data(), yuv.data() + kWidth * kHeight, yuv.data() + kWidth * kHeight * 5 / 4 };
        const PixelImage image { kPixelFormat32, kWidth, kHeight, 0, kWidth * 4, p.rgb.back().data() };
        rgb32ToYuv420(nullptr, image, kWidth, kHeight, planes);
        p.yuv.push_back(std::move(yuv));
    }
    return p;
}

// A nonzero targetBytes also selects bit rate control for libavcodec, while 0 selects its fixed
// quantiser. The other two fields reach the system's encoder alone, so a changed quality needs the
// quantiser in anchorOnce matched by hand.
struct Setting {
    bool cameraSettings;
    int32_t targetBytes;
    int32_t quality;
};

double oursOnce(const Pictures& pictures, const Setting& s, std::vector<uint8_t>& out, size_t& bytes)
{
    const double start = processCpuNanos();
    SorensonVideoEncoder* e = sorensonEncoderCreate(kWidth, kHeight);
    SorensonEncoderParams params;
    params.disposablePeriod = s.cameraSettings ? 1 : 0;
    params.zeroMotionOnly = s.cameraSettings ? 1 : 0;
    sorensonEncoderSetParams(e, params);
    // Reset on each run, so after the pairs the caller holds the total of one run and not a sum
    // over them.
    bytes = 0;
    for (int i = 0; i < kFrames; ++i) {
        const PixelImage image { kPixelFormat32, kWidth, kHeight, 0, kWidth * 4, const_cast<uint8_t*>(pictures.rgb[size_t(i)].data()) };
        // Starts as the room in the output buffer and is added up after the call as the size of
        // the picture. It is set again for each picture, and each picture overwrites the last
        // one's bytes.
        uint32_t length = uint32_t(out.size()), score = 0;
        int32_t type = 0;
        // The remainder makes pictures 0, 15 and 30 key pictures.
        if (sorensonEncodeFrame(e, image, i % kKeyInterval == 0, s.targetBytes, s.quality, 15, out.data(), length, &score, type) != kSorensonOk)
            return 0;
        bytes += length;
    }
    sorensonEncoderDestroy(e);
    benchmark::DoNotOptimize(out.data());
    return processCpuNanos() - start;
}

double anchorOnce(const Pictures& pictures, const Setting& s, size_t& bytes)
{
    const double start = processCpuNanos();
    bytes = 0;
    int packets = 0;
    const bool made = bench::encodeWithLibav(
        AV_CODEC_ID_FLV1, AV_PIX_FMT_YUV420P, kWidth, kHeight, kFrames,
        [&](AVCodecContext& enc) {
            enc.time_base = { 1, 15 };
            enc.gop_size = kKeyInterval;
            enc.max_b_frames = 0;
            if (s.targetBytes) {
                // Turns bytes a picture into bits a second: 2000 x 8 x 15 = 240,000.
                enc.bit_rate = int64_t(s.targetBytes) * 8 * 15;
            } else {
                // The flag makes the encoder hold a constant quantiser, and global_quality carries
                // it in lambda units, hence the factor.
                enc.flags |= AV_CODEC_FLAG_QSCALE;
                enc.global_quality = FF_QP2LAMBDA * 7;
            }
        },
        [&](AVFrame& frame, int i) {
            const uint8_t* yuv = pictures.yuv[size_t(i)].data();
            for (int plane = 0; plane < 3; ++plane) {
                // Luma is 320 x 240 and each chroma plane 160 x 120.
                const int w = plane ? kWidth / 2 : kWidth, h = plane ? kHeight / 2 : kHeight;
                const uint8_t* from = yuv + (plane == 0 ? 0 : plane == 1 ? kWidth * kHeight : kWidth * kHeight * 5 / 4);
                // Copied row by row because the frame's linesize may be wider than the picture,
                // while the stored planes are packed.
                for (int y = 0; y < h; ++y)
                    std::memcpy(frame.data[plane] + y * frame.linesize[plane], from + y * w, size_t(w));
            }
        },
        [&](const AVPacket& packet) {
            bytes += size_t(packet.size);
            ++packets;
        });
    if (!made)
        return 0;
    // The count includes the packets flushed at the end, so a dropped picture makes the run return
    // 0.
    return packets == kFrames ? processCpuNanos() - start : 0;
}

void run(benchmark::State& state, const Setting& setting, const char* what)
{
    const Pictures pictures = makePictures();
    // Six bytes a pixel, 460,800 in all, half as much again as the 32-bit picture.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 6);
    size_t ourBytes = 0, theirBytes = 0;
    for (auto _ : state) {
        const qorex::bench::PairedFigures f = alternatePairs(
            8, [&] { return oursOnce(pictures, setting, out, ourBytes); }, [&] { return anchorOnce(pictures, setting, theirBytes); });
        reportPairs(state, what, "libavcodec", f);
        if (f.pairs) {
            // A median of 450 ms over 45 pictures is 10 ms a picture, a share of 0.15 of the
            // budget.
            const double oursMs = f.oursMedianNs / 1e6 / kFrames, theirsMs = f.anchorMedianNs / 1e6 / kFrames;
            state.counters["ms_per_frame"] = oursMs;
            state.counters["ms_per_frame_libavcodec"] = theirsMs;
            state.counters["share_of_66ms"] = oursMs / kFrameBudgetMs;
            state.counters["bytes_per_frame"] = double(ourBytes) / kFrames;
            state.counters["bytes_per_frame_libavcodec"] = double(theirBytes) / kFrames;
            std::printf("%s: %.3f ms a picture (%.1f%% of the %.1f ms of 15 fps), libavcodec %.3f ms; %.0f and %.0f bytes a picture\n", what, oursMs,
                        100 * oursMs / kFrameBudgetMs, kFrameBudgetMs, theirsMs, double(ourBytes) / kFrames, double(theirBytes) / kFrames);
        }
    }
}

void BM_SorensonEncodeCameraSettings320x240(benchmark::State& state) { run(state, { true, 2000, 0 }, "encode 320x240 camera settings"); }
void BM_SorensonEncodeMotionSearch320x240(benchmark::State& state) { run(state, { false, 0, 80 }, "encode 320x240 motion search q80"); }

BENCHMARK(BM_SorensonEncodeCameraSettings320x240)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SorensonEncodeMotionSearch320x240)->Iterations(1)->Unit(benchmark::kMillisecond);

}
