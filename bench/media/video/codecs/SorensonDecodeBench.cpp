// H.263-style decoding with conversion to 32-bit pixels, 640 x 480: the
// system's decoder and converter against libavcodec's decoder with
// libswscale's conversion on the same stream (made by libavcodec's encoder),
// in alternated runs of processor time; frames per second for both.

#include "bench/media/video/codecs/LibavEncode.h"
#include "bench/vm/core/PairedRatio.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace media::video;
using qorex::bench::alternatePairs;
using qorex::bench::processCpuNanos;
using qorex::bench::reportPairs;

// A moving pattern is encoded once by libavcodec, and the resulting packets are decoded
// alternately by the two sides into one shared pixel buffer. Both sides include creating and
// destroying their decoder in the measured processor time, and both convert each decoded picture
// to 32-bit pixels. A run that can't decode the stream returns 0 in place of a time. The benchmark
// divides the number of packets by the median times to get frame rates.
constexpr int kWidth = 640, kHeight = 480, kFrames = 60;

std::vector<std::vector<uint8_t>> makeStream()
{
    std::vector<std::vector<uint8_t>> packets;
    bench::encodeWithLibav(
        AV_CODEC_ID_FLV1, AV_PIX_FMT_YUV420P, kWidth, kHeight, kFrames,
        [](AVCodecContext& enc) {
            enc.time_base = { 1, 25 };
            // Over 60 pictures this asks for key pictures at 0 and 30, so most of the stream is
            // predicted pictures.
            enc.gop_size = 30;
            enc.bit_rate = 1500000;
        },
        [](AVFrame& frame, int i) {
            // The waves shift 3 pixels sideways and 2 down a picture, which gives the encoder
            // motion to code. Luma stays within 28 to 228, so the cast to a byte can't wrap.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    frame.data[0][y * frame.linesize[0] + x] = uint8_t(128 + 100 * std::sin((x + 3 * i) * 0.05) * std::cos((y - 2 * i) * 0.04));
            // The chroma planes are half as wide and half as high, 320 x 240, and stay within 78
            // to 178.
            for (int p = 1; p <= 2; ++p)
                for (int y = 0; y < kHeight / 2; ++y)
                    for (int x = 0; x < kWidth / 2; ++x)
                        frame.data[p][y * frame.linesize[p] + x] = uint8_t(128 + 50 * std::sin((x * p + y + i) * 0.03));
        },
        [&](const AVPacket& packet) { packets.emplace_back(packet.data, packet.data + packet.size); });
    return packets;
}

// The table is acquired before the decoder is created and released after it is destroyed, so it is
// held for the decoder's whole life. Packets go in stream order to one decoder, since predicted
// pictures need the ones before them, and each call also writes the converted picture to the
// target.
double oursOnce(const std::vector<std::vector<uint8_t>>& packets, std::vector<uint32_t>& pixels)
{
    const double start = processCpuNanos();
    sorensonAcquireDequantTable();
    SorensonVideoDecoder* d = sorensonCreate(kWidth, kHeight);
    PixelImage target { kPixelFormat32, kWidth, kHeight, 0, kWidth * 4, reinterpret_cast<uint8_t*>(pixels.data()) };
    for (const auto& p : packets)
        if (sorensonDecodeFrame(d, p.data(), uint32_t(p.size()), &target) != kSorensonOk)
            return 0;
    sorensonDestroy(d);
    sorensonReleaseDequantTable();
    benchmark::DoNotOptimize(pixels.data());
    return processCpuNanos() - start;
}

double anchorOnce(const std::vector<std::vector<uint8_t>>& packets, std::vector<uint32_t>& pixels)
{
    const double start = processCpuNanos();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    if (avcodec_open2(dec, codec, nullptr) < 0)
        return 0;
    // Source and target have the same size, so this converts colour without scaling, and the point
    // filter adds no smoothing.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    uint8_t* out[1] = { reinterpret_cast<uint8_t*>(pixels.data()) };
    // Four bytes a pixel, 2560 a row, the same stride as the system decoder's target.
    const int outStride[1] = { kWidth * 4 };
    int frames = 0;
    for (const auto& p : packets) {
        // The packet borrows the vector's memory and owns nothing. The cast is needed because
        // AVPacket has a non-const pointer, not because the data is to be changed.
        packet->data = const_cast<uint8_t*>(p.data());
        packet->size = int(p.size());
        avcodec_send_packet(dec, packet);
        while (avcodec_receive_frame(dec, frame) == 0) {
            sws_scale(sws, frame->data, frame->linesize, 0, kHeight, out, outStride);
            ++frames;
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avcodec_free_context(&dec);
    benchmark::DoNotOptimize(pixels.data());
    // The time is valid only with a picture for each packet; a decoder that rejected one or held
    // one back gives 0.
    return frames == int(packets.size()) ? processCpuNanos() - start : 0;
}

void BM_SorensonDecodeAndConvert640x480(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> packets = makeStream();
    if (packets.empty()) {
        state.SkipWithError("libavcodec cannot encode the stream");
        return;
    }
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        const qorex::bench::PairedFigures f = alternatePairs(
            10, [&] { return oursOnce(packets, pixels); }, [&] { return anchorOnce(packets, pixels); });
        reportPairs(state, "decode+convert 640x480", "libavcodec", f);
        if (f.pairs) {
            // The median is for the whole stream: 60 frames in 0.12 s would be 500 a second.
            state.counters["fps"] = double(packets.size()) / (f.oursMedianNs / 1e9);
            state.counters["fps_libavcodec"] = double(packets.size()) / (f.anchorMedianNs / 1e9);
        }
    }
}

BENCHMARK(BM_SorensonDecodeAndConvert640x480)->Iterations(1)->Unit(benchmark::kMillisecond);

}
