#pragma once
// What the oracle tools share: a run of generated pictures through one of
// libavcodec's encoders and the matching decoder, and the packet file
// records they write.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <string>

namespace oracle {

// One packet file record: the 32-bit big-endian length, then an optional
// first byte and the packet's bytes.
inline void writePacket(std::FILE* out, const AVPacket* packet, int firstByte = -1)
{
    const uint32_t n = uint32_t(packet->size) + (firstByte >= 0 ? 1 : 0);
    const uint8_t length[4] = { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
    std::fwrite(length, 1, 4, out);
    if (firstByte >= 0)
        std::fputc(firstByte, out);
    std::fwrite(packet->data, 1, size_t(packet->size), out);
}

// Paints 'frames' pictures of the encoder's size and format (paint(frame,
// index)), encodes them, hands each packet to onPacket and decodes it;
// each decoded picture goes to onPicture. The pictures decoded, or -1 with
// 'error' saying why.
template <class Paint, class OnPacket, class OnPicture>
int encodeAndDecode(AVCodecContext* enc, AVCodecContext* dec, int frames, Paint&& paint, OnPacket&& onPacket, OnPicture&& onPicture,
                    std::string& error)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    av_frame_get_buffer(frame, 32);
    AVFrame* decoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int written = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(dec, decoded) == 0) {
            onPicture(decoded);
            ++written;
        }
    };
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            onPacket(packet);
            avcodec_send_packet(dec, packet);
            receive();
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < frames && written >= 0; ++i) {
        av_frame_make_writable(frame);
        paint(frame, i);
        frame->pts = i;
        if (avcodec_send_frame(enc, frame) < 0) {
            error = "the encoder refuses frame " + std::to_string(i);
            written = -1;
            break;
        }
        drain();
    }
    if (written >= 0) {
        avcodec_send_frame(enc, nullptr);
        drain();
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    av_packet_free(&packet);
    av_frame_free(&decoded);
    av_frame_free(&frame);
    return written;
}

}
