#pragma once
// A libavcodec encoder run over made-up pictures, for the codec benchmarks'
// streams and anchors: the encoder of 'id' at the given size and pixel
// format, set further by 'configure'; 'fill' paints picture i into the
// writable frame; 'take' is handed every packet in order, those flushed
// after the last picture included. False when the encoder cannot be made.

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::video::bench {

template <class Configure, class Fill, class Take>
bool encodeWithLibav(AVCodecID id, AVPixelFormat format, int width, int height, int pictures, Configure configure, Fill fill,
                     Take take)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return false;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = format;
    configure(*enc);
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        avcodec_free_context(&enc);
        return false;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 32);
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            take(*packet);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < pictures; ++i) {
        av_frame_make_writable(frame);
        fill(*frame, i);
        frame->pts = i;
        avcodec_send_frame(enc, frame);
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    return true;
}

}
