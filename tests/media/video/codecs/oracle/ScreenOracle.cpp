// screenoracle: the outside screen-video codec (libavcodec's encoders and
// decoders of both versions) for the decoder's tests. It encodes a
// generated RGB sequence (a still background, a moving rectangle, a few
// flat colours that change now and then, a noisy patch, still frames) and
// writes the packets as a packet file of stream payloads (the frame-type
// and codec byte first), and libavcodec's own decoding of them as PAM
// images (RGB_ALPHA, alpha 255), one a picture.
//
//   screenoracle 1|2 WxH FRAMES OUT.packets REFERENCE.pam [--gop N]

#include "tests/media/video/codecs/oracle/EncodeDecodeLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Options {
    int version = 0, width = 0, height = 0, frames = 0, gop = 10;
    std::string packets, reference;
};

int fail(const std::string& what)
{
    std::fprintf(stderr, "screenoracle: %s\n", what.c_str());
    return 1;
}

void put(AVFrame* frame, int x, int y, uint32_t rgb)
{
    uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
    p[0] = uint8_t(rgb);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb >> 16);
}

void paint(AVFrame* frame, int index, unsigned seed)
{
    static const uint32_t flat[] = { 0xFFFFFF, 0x003366, 0xCC0000, 0x33CC33, 0x999999 };
    const int w = frame->width, h = frame->height;
    // Every third frame repeats the one before it: nothing changes.
    const int step = index - index / 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = uint32_t((x * 255) / (w > 1 ? w - 1 : 1)) << 16 | uint32_t((y * 255) / (h > 1 ? h - 1 : 1)) << 8 | 0x40;
            if (x < w / 3 && y > h / 2)
                rgb = flat[(x / 8 + y / 8 + step / 4) % 5];
            const int rx = (step * 5) % (w > 20 ? w - 20 : 1), ry = (step * 3) % (h > 12 ? h - 12 : 1);
            if (x >= rx && x < rx + 20 && y >= ry && y < ry + 12)
                rgb = 0xE0A030;
            put(frame, x, y, rgb);
        }
    }
    // A noisy patch of four colours that changes every fourth frame (the
    // encoders give up on blocks that do not compress).
    static const uint32_t noise[] = { 0x102030, 0xF0E0D0, 0x8899AA, 0x15C7E2 };
    unsigned patch = seed + unsigned(step / 4) * 7919u;
    for (int y = h * 2 / 3; y < h; ++y) {
        for (int x = w * 2 / 3; x < w; ++x) {
            patch = patch * 1103515245u + 12345u;
            put(frame, x, y, noise[(patch >> 16) & 3]);
        }
    }
}

void writePam(std::FILE* out, const AVFrame* frame)
{
    std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", frame->width, frame->height);
    std::vector<uint8_t> row(size_t(frame->width) * 4);
    for (int y = 0; y < frame->height; ++y) {
        const uint8_t* in = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            row[size_t(x) * 4] = in[x * 3 + 2];
            row[size_t(x) * 4 + 1] = in[x * 3 + 1];
            row[size_t(x) * 4 + 2] = in[x * 3];
            row[size_t(x) * 4 + 3] = 255;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
}

bool parse(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--gop" && i + 1 < argc)
            o.gop = std::atoi(argv[++i]);
        else
            positional.push_back(a);
    }
    if (positional.size() != 5 || std::sscanf(positional[1].c_str(), "%dx%d", &o.width, &o.height) != 2)
        return false;
    o.version = std::atoi(positional[0].c_str());
    o.frames = std::atoi(positional[2].c_str());
    o.packets = positional[3];
    o.reference = positional[4];
    return (o.version == 1 || o.version == 2) && o.width > 0 && o.height > 0 && o.frames > 0 && o.gop >= 1;
}

}

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return fail("usage: screenoracle 1|2 WxH FRAMES OUT.packets REFERENCE.pam [--gop N]");
    const AVCodecID id = o.version == 1 ? AV_CODEC_ID_FLASHSV : AV_CODEC_ID_FLASHSV2;
    const int codecId = o.version == 1 ? 3 : 6;
    const AVCodec* encoderCodec = avcodec_find_encoder(id);
    const AVCodec* decoderCodec = avcodec_find_decoder(id);
    if (!encoderCodec || !decoderCodec)
        return fail("libavcodec has no screen-video codec of version " + std::to_string(o.version));
    AVCodecContext* enc = avcodec_alloc_context3(encoderCodec);
    enc->width = o.width;
    enc->height = o.height;
    enc->pix_fmt = AV_PIX_FMT_BGR24;
    enc->time_base = { 1, 25 };
    enc->gop_size = o.gop;
    if (avcodec_open2(enc, encoderCodec, nullptr) < 0)
        return fail("the encoder refuses " + std::to_string(o.width) + "x" + std::to_string(o.height));
    AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
    if (avcodec_open2(dec, decoderCodec, nullptr) < 0)
        return fail("the decoder does not open");

    std::FILE* packets = std::fopen(o.packets.c_str(), "wb");
    std::FILE* reference = std::fopen(o.reference.c_str(), "wb");
    if (!packets || !reference)
        return fail("cannot write the outputs");
    std::fputs("QXPK", packets);

    unsigned seed = 11;
    int keys = 0;
    std::string error;
    const int written = oracle::encodeAndDecode(
        enc, dec, o.frames, [&](AVFrame* frame, int index) { paint(frame, index, seed); },
        [&](const AVPacket* packet) {
            const bool key = packet->flags & AV_PKT_FLAG_KEY;
            keys += key ? 1 : 0;
            oracle::writePacket(packets, packet, (key ? 1 : 2) << 4 | codecId);
        },
        [&](const AVFrame* decoded) { writePam(reference, decoded); }, error);
    if (written < 0)
        return fail(error);
    std::fclose(packets);
    std::fclose(reference);
    std::printf("frames %d keys %d\n", written, keys);
    avcodec_free_context(&enc);
    avcodec_free_context(&dec);
    return written == o.frames ? 0 : 1;
}
