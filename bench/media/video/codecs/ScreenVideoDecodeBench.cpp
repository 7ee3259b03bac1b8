// Screen-video decoding of 1024 x 768 packets of both versions: the
// system's decoder (decode, then paint to 32-bit pixels) against
// libavcodec's decoder (to its BGR24 picture) on the same stream, made by
// libavcodec's encoders: a still desktop with a moving window, a text-like
// area rewritten now and then, and a key image every 20 packets. Alternated
// runs of processor time; packets per second for both.

#include "bench/media/video/codecs/LibavEncode.h"
#include "bench/vm/core/PairedRatio.h"
#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace media::video;
using qorex::bench::alternatePairs;
using qorex::bench::processCpuNanos;
using qorex::bench::reportPairs;

// Pictures are painted, encoded by libavcodec and kept as packets with a leading type byte, so
// that both decoders work from the same stored stream. One timed function runs the system's
// decoder over the whole stream and the other runs libavcodec's. Each creates its decoder inside
// the measured span and returns 0 when the stream does not decode fully. The shared runner checks
// the stream first, then alternates the two and turns the median times into packet rates.
constexpr int kWidth = 1024, kHeight = 768, kPackets = 40;

struct Packet {
    std::vector<uint8_t> payload;   // the frame-type and codec byte first
};

// Writes blue, green and red in that order, as BGR24 wants: the desktop's 0x3A6EA5 becomes the
// bytes A5, 6E, 3A. Rows are found through linesize, which may be wider than the 3072 bytes of
// pixels.
void paint(AVFrame* frame, int index)
{
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < kWidth; ++x) {
            uint32_t rgb = 0x3A6EA5;   // desktop
            // The window moves 12 pixels right and 5 down a picture. At the last one, index 39, it
            // starts at 568, 275 and still lies wholly inside the picture.
            const int wx = 100 + index * 12, wy = 80 + index * 5;
            if (x >= wx && x < wx + 400 && y >= wy && y < wy + 300)
                rgb = (y - wy < 24) ? 0x000080 : 0xF0F0F0;   // a window with its title bar
            // Tested after the window, so strokes cover it where the two overlap. The integer
            // division index / 4 changes the pattern every fourth picture and leaves the area's
            // strokes alone in between.
            if (x >= 600 && x < 1000 && y >= 500 && y < 740 && ((x / 3 + y / 7 + index / 4) % 11) < 2)
                rgb = 0x202020;   // text strokes
            row[x * 3] = uint8_t(rgb);
            row[x * 3 + 1] = uint8_t(rgb >> 8);
            row[x * 3 + 2] = uint8_t(rgb >> 16);
        }
    }
}

std::vector<Packet> makeStream(AVCodecID id, int codecId)
{
    std::vector<Packet> packets;
    bench::encodeWithLibav(
        id, AV_PIX_FMT_BGR24, kWidth, kHeight, kPackets,
        [](AVCodecContext& enc) {
            enc.time_base = { 1, 10 };
            // With 40 pictures this puts key images at 0 and 20.
            enc.gop_size = 20;
        },
        [](AVFrame& frame, int i) { paint(&frame, i); },
        [&](const AVPacket& packet) {
            Packet p;
            // The frame type goes in the high four bits, 1 for a key image and 2 otherwise, and
            // the codec in the low four. With a codecId of 3 that gives 0x13 and 0x23.
            p.payload.push_back(uint8_t(((packet.flags & AV_PKT_FLAG_KEY) ? 1 : 2) << 4 | codecId));
            p.payload.insert(p.payload.end(), packet.data, packet.data + packet.size);
            packets.push_back(std::move(p));
        });
    return packets;
}

// One decoder serves the whole stream, because a packet that is not a key image builds on the
// pictures before it. The header is read and the decoder configured for each packet, and any
// result but the expected one ends the run with 0. Painting after each packet is part of the
// measured work.
double oursOnce(const std::vector<Packet>& packets, int codecId, std::vector<uint32_t>& pixels)
{
    const double start = processCpuNanos();
    ScreenVideoDecoder decoder;
    for (const Packet& p : packets) {
        ScreenVideoHeader h;
        if (!ScreenVideoDecoder::readHeader(p.payload.data(), p.payload.size(), h) ||
            decoder.configure(h.imageWidth, h.imageHeight, h.blockWidth, h.blockHeight) != 1 ||
            decoder.decodePacket(p.payload.data(), p.payload.size(), codecId) < 0)
            return 0;
        decoder.paint(reinterpret_cast<uint8_t*>(pixels.data()), kWidth * 4, false);
    }
    benchmark::DoNotOptimize(pixels.data());
    return processCpuNanos() - start;
}

double anchorOnce(const std::vector<Packet>& packets, AVCodecID id)
{
    const double start = processCpuNanos();
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    if (avcodec_open2(dec, codec, nullptr) < 0)
        return 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int frames = 0;
    for (const Packet& p : packets) {
        // Steps over the type byte makeStream put in front, which libavcodec's decoder does not
        // take. The packet only borrows the vector's memory: it holds no buffer reference, so
        // freeing it leaves the payload alone.
        packet->data = const_cast<uint8_t*>(p.payload.data() + 1);
        packet->size = int(p.payload.size() - 1);
        // Recovers the key flag from the high four bits of the byte just skipped.
        packet->flags = (p.payload[0] >> 4) == 1 ? AV_PKT_FLAG_KEY : 0;
        avcodec_send_packet(dec, packet);
        while (avcodec_receive_frame(dec, frame) == 0) {
            benchmark::DoNotOptimize(frame->data[0]);
            ++frames;
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    // A time counts only if each packet gave a picture. No draining packet is sent, so a picture
    // the decoder held back would make the run return 0.
    return frames == int(packets.size()) ? processCpuNanos() - start : 0;
}

void run(benchmark::State& state, AVCodecID id, int codecId, const char* label)
{
    const std::vector<Packet> packets = makeStream(id, codecId);
    // Catches a missing encoder, which leaves the list empty, as well as a stream of the wrong
    // length.
    if (packets.size() != size_t(kPackets)) {
        state.SkipWithError("libavcodec cannot encode the stream");
        return;
    }
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        const qorex::bench::PairedFigures f = alternatePairs(
            10, [&] { return oursOnce(packets, codecId, pixels); }, [&] { return anchorOnce(packets, id); });
        reportPairs(state, label, "libavcodec", f);
        if (f.pairs) {
            // The median covers the whole stream: 40 packets in 0.2 s would be 200 a second.
            state.counters["packets_per_s"] = double(packets.size()) / (f.oursMedianNs / 1e9);
            state.counters["packets_per_s_libavcodec"] = double(packets.size()) / (f.anchorMedianNs / 1e9);
        }
    }
}

void BM_ScreenVideoDecode1024x768(benchmark::State& state) { run(state, AV_CODEC_ID_FLASHSV, kScreenVideoCodec, "screen video 1 1024x768"); }
void BM_ScreenVideo2Decode1024x768(benchmark::State& state) { run(state, AV_CODEC_ID_FLASHSV2, kScreenVideo2Codec, "screen video 2 1024x768"); }

// One iteration is enough, since alternatePairs repeats the two decoders itself.
BENCHMARK(BM_ScreenVideoDecode1024x768)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenVideo2Decode1024x768)->Iterations(1)->Unit(benchmark::kMillisecond);

}
