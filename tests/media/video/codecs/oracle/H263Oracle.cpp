// h263oracle: the outside H.263-style codec (libavcodec) for the codec's
// tests. It encodes a synthetic moving picture and writes the packets as a
// packet file, and libavcodec's own decoding of them as YUV4MPEG2; or it
// decodes a packet file made elsewhere, with every bitstream error reported
// rather than concealed.
//
//   h263oracle WxH FRAMES OUT.packets REFERENCE.y4m [--gop N] [--qscale Q] [--mv4]
//   h263oracle decode IN.packets OUT.y4m

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs libavcodec's FLV1 codec in one of two modes. When encoding, painted frames go to the
// encoder, and each packet is written as a length-prefixed record and then given to the decoder,
// whose pictures become the reference; the reference thus includes the coding loss. When decoding,
// such records are read back and sent one by one, and the tool counts errors and lists packets
// that gave no picture. Both modes end by sending null, which makes the codec hand out what it
// still holds. The exit status is 0 when the picture count matches the request, or when decoding
// met no error.
struct Options {
    int width = 0, height = 0, frames = 0, gop = 12, qscale = 4;
    bool fourVectors = false;
    std::string packets, reference;
};

// Returns the failing exit status, so callers can report and leave in one statement.
int fail(const std::string& what)
{
    std::fprintf(stderr, "h263oracle: %s\n", what.c_str());
    return 1;
}

// A gradient with two moving discs and a little noise: motion in several
// directions, sharp edges and flat areas.
void paint(AVFrame* frame, int index, unsigned& seed)
{
    const int w = frame->width, h = frame->height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The mask makes the gradient wrap from 255 to 0, which adds sharp diagonal edges to
            // the smooth ramps.
            int value = (x * 3 + y * 2 + index * 2) & 0xFF;
            // The first disc moves right and down by 1.5 and 0.5 pixels a picture, the second left
            // and up by 0.75 and 1.25. The fractions call for motion finer than whole pixels.
            const double dx1 = x - (w * 0.3 + index * 1.5), dy1 = y - (h * 0.4 + index * 0.5);
            const double dx2 = x - (w * 0.7 - index * 0.75), dy2 = y - (h * 0.6 - index * 1.25);
            // Compares squared distances. At width 320 the limit is 102400 / 40 = 2560, a radius
            // of about 50 pixels.
            if (dx1 * dx1 + dy1 * dy1 < (w * w) / 40.0)
                value = 230;
            if (dx2 * dx2 + dy2 * dy2 < (w * w) / 60.0)
                value = 30;
            // A linear congruential step with unsigned wraparound. The seed is carried from
            // picture to picture by the caller, so the noise differs between pictures but is the
            // same in every run.
            seed = seed * 1103515245u + 12345u;
            // Adds -3 to 3, which can take the value to -3 or 258; the store below clamps it.
            value += int((seed >> 16) % 7) - 3;
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    // Chroma dimensions round up for odd sizes. The values stay within 68 to 188, with U drifting
    // left and V drifting down by one sample a picture.
    for (int y = 0; y < (h + 1) / 2; ++y) {
        for (int x = 0; x < (w + 1) / 2; ++x) {
            frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + 60 * std::sin((x + index) * 0.1));
            frame->data[2][y * frame->linesize[2] + x] = uint8_t(128 + 60 * std::cos((y - index) * 0.13));
        }
    }
}

void writeY4m(std::FILE* out, const AVFrame* frame)
{
    std::fputs("FRAME\n", out);
    const int w = frame->width, h = frame->height;
    // Written row by row, since linesize may be larger than the width and the padding must not
    // reach the file.
    for (int y = 0; y < h; ++y)
        std::fwrite(frame->data[0] + y * frame->linesize[0], 1, size_t(w), out);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < (h + 1) / 2; ++y)
            std::fwrite(frame->data[p] + y * frame->linesize[p], 1, size_t((w + 1) / 2), out);
}

void writePacket(std::FILE* out, const AVPacket* packet)
{
    // The length goes out big-endian, as decodeFile reads it: 300 becomes the bytes 0, 0, 1, 44.
    const uint32_t n = uint32_t(packet->size);
    const uint8_t length[4] = { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
    std::fwrite(length, 1, 4, out);
    std::fwrite(packet->data, 1, size_t(packet->size), out);
}

bool parse(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        // Options may stand anywhere among the positional arguments. An option that lacks its
        // value counts as positional, so the check for exactly four then fails.
        const std::string a = argv[i];
        if (a == "--mv4")
            o.fourVectors = true;
        else if ((a == "--gop" || a == "--qscale") && i + 1 < argc)
            (a == "--gop" ? o.gop : o.qscale) = std::atoi(argv[++i]);
        else
            positional.push_back(a);
    }
    if (positional.size() != 4 || std::sscanf(positional[0].c_str(), "%dx%d", &o.width, &o.height) != 2)
        return false;
    o.frames = std::atoi(positional[1].c_str());
    o.packets = positional[2];
    o.reference = positional[3];
    // atoi gives 0 for text that is not a number, and these limits turn that down for the frame
    // count, the quantiser and the picture group alike.
    return o.width > 0 && o.height > 0 && o.frames > 0 && o.qscale >= 1 && o.qscale <= 31 && o.gop >= 1;
}

}

// Prints "frames N errors E skipped I,J,..." (the packets that gave no
// picture: the decoder drops a disposable picture while it holds no earlier
// reference, without calling it an error); fails on any error.
int decodeFile(const std::string& inPath, const std::string& outPath)
{
    std::FILE* in = std::fopen(inPath.c_str(), "rb");
    if (!in)
        return fail(inPath + ": cannot be read");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(in);
    // The four-byte mark precedes the first record, which is why the packet loop starts at offset
    // 4.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "QXPK", 4) != 0)
        return fail(inPath + ": not a packet file");
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec)
        return fail("libavcodec has no decoder of this variant");
    // Makes the decoder check strictly and fail on damage it would otherwise pass over.
    dec->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_CRCCHECK | AV_EF_COMPLIANT;
    if (avcodec_open2(dec, codec, nullptr) < 0)
        return fail("the decoder does not open");
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out)
        return fail(outPath + ": cannot be written");
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int frames = 0, errors = 0, packets = 0;
    std::string skipped;
    bool headerWritten = false;
    auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            // A picture can be delivered and still be marked as damaged, so a successful receive
            // alone does not count as free of errors.
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++errors;
            // The size is known only once a picture has been decoded, so the header waits for the
            // first one.
            if (!headerWritten) {
                std::fprintf(out, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", frame->width, frame->height);
                headerWritten = true;
            }
            writeY4m(out, frame);
            ++frames;
        }
    };
    for (size_t at = 4; at < bytes.size();) {
        if (bytes.size() - at < 4)
            return fail(inPath + ": a length is cut short");
        const uint32_t n = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        // Compared with what remains instead of adding n to the offset, so a huge length cannot
        // overflow the sum.
        if (n > bytes.size() - at)
            return fail(inPath + ": a packet runs past the end");
        std::vector<uint8_t> data(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n));
        // libavcodec may read past the end of a packet, so zeroed padding follows the data. The
        // packet's size below leaves it out.
        data.resize(n + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        at += n;
        // The packet only borrows this vector. As it carries no buffer reference, the decoder
        // makes its own copy when it is sent, and the vector may go at the end of the pass.
        packet->data = data.data();
        packet->size = int(n);
        ++packets;
        // If the count has not moved after receiving, this packet gave no picture, and its
        // zero-based index joins the skipped list. A refused packet is listed as well as counted
        // as an error.
        const int before = frames;
        if (avcodec_send_packet(dec, packet) < 0) {
            std::fprintf(stderr, "packet %d: refused\n", packets - 1);
            ++errors;
        }
        receive();
        if (frames == before)
            skipped += (skipped.empty() ? "" : ",") + std::to_string(packets - 1);
    }
    avcodec_send_packet(dec, nullptr);
    receive();
    std::fclose(out);
    std::printf("frames %d errors %d skipped %s\n", frames, errors, skipped.empty() ? "none" : skipped.c_str());
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    return errors == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Tested before parse, which would read the word decode as a picture size and fail.
    if (argc == 4 && std::string(argv[1]) == "decode")
        return decodeFile(argv[2], argv[3]);
    Options o;
    if (!parse(argc, argv, o))
        return fail("usage: h263oracle WxH FRAMES OUT.packets REFERENCE.y4m [--gop N] [--qscale Q] [--mv4]");
    const AVCodec* encoderCodec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
    const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    if (!encoderCodec || !decoderCodec)
        return fail("libavcodec has no FLV1 codec");
    AVCodecContext* enc = avcodec_alloc_context3(encoderCodec);
    enc->width = o.width;
    enc->height = o.height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so the frame index serves as pts; it agrees with the F25:1 in the
    // Y4M header.
    enc->time_base = { 1, 25 };
    enc->gop_size = o.gop;
    // Without B pictures, packets leave the encoder in display order.
    enc->max_b_frames = 0;
    // Selects a constant quantiser, which is taken from global_quality below in libavcodec's
    // lambda units, hence the factor.
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    if (o.fourVectors)
        enc->flags |= AV_CODEC_FLAG_4MV;
    enc->global_quality = FF_QP2LAMBDA * o.qscale;
    if (avcodec_open2(enc, encoderCodec, nullptr) < 0)
        return fail("the encoder refuses " + std::to_string(o.width) + "x" + std::to_string(o.height));
    AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
    if (avcodec_open2(dec, decoderCodec, nullptr) < 0)
        return fail("the decoder does not open");

    std::FILE* packets = std::fopen(o.packets.c_str(), "wb");
    std::FILE* reference = std::fopen(o.reference.c_str(), "wb");
    if (!packets || !reference)
        return fail("cannot write the outputs");
    // fputs leaves out the terminating zero, so exactly four bytes precede the first record.
    std::fputs("QXPK", packets);
    std::fprintf(reference, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", o.width, o.height);

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = o.width;
    frame->height = o.height;
    av_frame_get_buffer(frame, 32);
    AVFrame* decoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    unsigned seed = 7;
    int written = 0;
    auto drain = [&]() {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // Recorded before decoding, so the file and the reference come from the same packets.
            // The packet is unreferenced before it is filled again.
            writePacket(packets, packet);
            avcodec_send_packet(dec, packet);
            while (avcodec_receive_frame(dec, decoded) == 0) {
                writeY4m(reference, decoded);
                ++written;
            }
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < o.frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer. This gives the
        // frame a buffer of its own if so, and painting cannot alter a picture in use.
        av_frame_make_writable(frame);
        paint(frame, i, seed);
        frame->pts = i;
        if (avcodec_send_frame(enc, frame) < 0)
            return fail("the encoder refuses frame " + std::to_string(i));
        drain();
    }
    // The encoder is flushed first because its last packets must still reach the decoder; only
    // then is the decoder flushed in turn.
    avcodec_send_frame(enc, nullptr);
    drain();
    avcodec_send_packet(dec, nullptr);
    while (avcodec_receive_frame(dec, decoded) == 0) {
        writeY4m(reference, decoded);
        ++written;
    }
    std::fclose(packets);
    std::fclose(reference);
    std::printf("frames %d\n", written);
    av_packet_free(&packet);
    av_frame_free(&decoded);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avcodec_free_context(&dec);
    // A lost or extra picture would shift the reference against the packets, so any other count is
    // a failure.
    return written == o.frames ? 0 : 1;
}
