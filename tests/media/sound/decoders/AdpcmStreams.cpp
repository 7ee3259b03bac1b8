/*
 * Makes and decodes ADPCM test streams. libavcodec supplies one encoder and the decoder, while
 * encodeAdpcm covers code sizes from 2 to 5 bits using the step and index tables of the code under
 * test. Each packet starts with its own 2-bit code size, then a 16-bit sample and a 6-bit step
 * index per channel, then the codes. joinPackets turns such packets into one continuous stream
 * that states the code size once.
 */
#include "tests/media/sound/decoders/AdpcmStreams.h"

#include "media/sound/decoders/AdpcmTables.h"
#include "tests/media/sound/MsbBitWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>

namespace media::test {

namespace {

// Bit 0 is the top bit of the first byte, matching MsbBitWriter; bit 10 is found in byte 1 after a
// shift of 5.
uint32_t bitAt(const Packet& p, int64_t bit)
{
    return (p[size_t(bit / 8)] >> (7 - bit % 8)) & 1;
}

// Owns the three libavcodec objects for one encode or decode run. It must not be copied, as both
// copies would free the same pointers.
struct AvCodec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    AvCodec(const AVCodec* codec, int32_t rate, int32_t channels)
    {
        context = avcodec_alloc_context3(codec);
        context->sample_rate = rate;
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&context->ch_layout, channels);
        // Freeing also sets context to null, which callers test to learn that the codec did not
        // open.
        if (avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
    }
    ~AvCodec()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// The samples of a decoded frame, interleaved whether planar or not.
void appendFrame(std::vector<int16_t>& out, const AVFrame* frame, int32_t channels)
{
    for (int32_t i = 0; i < frame->nb_samples; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            // Planar frames keep a buffer per channel, packed ones a single buffer: in stereo, the
            // right sample of frame 3 is plane 1 at 3, or plane 0 at 7.
            const auto* plane = reinterpret_cast<const int16_t*>(frame->format == AV_SAMPLE_FMT_S16P ? frame->data[c] : frame->data[0]);
            out.push_back(frame->format == AV_SAMPLE_FMT_S16P ? plane[i] : plane[i * channels + c]);
        }
    }
}

} // namespace

std::vector<Packet> avEncodeAdpcm(const std::vector<int16_t>& samples, int32_t rate, int32_t channels)
{
    std::vector<Packet> packets;
    AvCodec codec(avcodec_find_encoder(AV_CODEC_ID_ADPCM_SWF), rate, channels);
    if (!codec.context)
        return packets;
    const int32_t frameSize = codec.context->frame_size;
    // Takes packets until the encoder wants more input or has ended; one frame sent need not mean
    // one packet out.
    auto drain = [&] {
        while (avcodec_receive_packet(codec.context, codec.packet) == 0) {
            packets.emplace_back(codec.packet->data, codec.packet->data + codec.packet->size);
            av_packet_unref(codec.packet);
        }
    };
    // Only full frames are sent, and a shorter tail is left out. With a frame size of 4096, 10000
    // mono samples would give two frames and leave 1808 unused.
    for (size_t at = 0; at + size_t(frameSize * channels) <= samples.size(); at += size_t(frameSize * channels)) {
        // Size, format and layout must be set before av_frame_get_buffer, which allocates from
        // them. The unref below resets them, so every pass sets them again.
        codec.frame->nb_samples = frameSize;
        codec.frame->format = AV_SAMPLE_FMT_S16;
        codec.frame->sample_rate = rate;
        av_channel_layout_copy(&codec.frame->ch_layout, &codec.context->ch_layout);
        av_frame_get_buffer(codec.frame, 0);
        std::memcpy(codec.frame->data[0], samples.data() + at, sizeof(int16_t) * size_t(frameSize * channels));
        avcodec_send_frame(codec.context, codec.frame);
        av_frame_unref(codec.frame);
        drain();
    }
    // A null frame signals the end of input, so the second drain collects whatever the encoder
    // still holds.
    avcodec_send_frame(codec.context, nullptr);
    drain();
    return packets;
}

std::vector<int16_t> avDecodeAdpcm(const std::vector<Packet>& packets, int32_t rate, int32_t channels)
{
    std::vector<int16_t> out;
    AvCodec codec(avcodec_find_decoder(AV_CODEC_ID_ADPCM_SWF), rate, channels);
    if (!codec.context)
        return out;
    for (const Packet& p : packets) {
        // av_new_packet adds the padding after the data that libavcodec's bit readers may run
        // into, which a plain Packet lacks.
        av_new_packet(codec.packet, int(p.size()));
        std::memcpy(codec.packet->data, p.data(), p.size());
        avcodec_send_packet(codec.context, codec.packet);
        av_packet_unref(codec.packet);
        while (avcodec_receive_frame(codec.context, codec.frame) == 0) {
            appendFrame(out, codec.frame, channels);
            av_frame_unref(codec.frame);
        }
    }
    return out;
}

// IMA coding generalised to 'codeSize' bits: each code's magnitude bits are
// found by comparing the difference with step, step / 2, …, and the
// predictor follows what the decoder will reconstruct.
std::vector<Packet> encodeAdpcm(const std::vector<int16_t>& samples, int32_t channels, int32_t codeSize)
{
    std::vector<Packet> packets;
    const size_t frames = samples.size() / size_t(channels);
    const uint32_t signBit = 1u << (codeSize - 1);
    int32_t predictor[2] = {};
    // The step index carries over from packet to packet, whereas the predictor restarts from the
    // actual sample in each header.
    int32_t index[2] = {};
    for (size_t start = 0; start < frames; start += kAdpcmPacketFrames) {
        MsbBitWriter bits;
        bits.put(uint32_t(codeSize - 2), 2);
        for (int32_t c = 0; c < channels; ++c) {
            predictor[c] = samples[start * size_t(channels) + size_t(c)];
            bits.put(uint16_t(predictor[c]), 16);
            bits.put(uint32_t(index[c]), 6);
        }
        // The header already holds the packet's first sample, so codes begin one frame later. The
        // last packet may be shorter.
        for (size_t f = start + 1; f < std::min(frames, start + kAdpcmPacketFrames); ++f) {
            for (int32_t c = 0; c < channels; ++c) {
                const int32_t step = kAdpcmSteps[index[c]];
                int32_t difference = samples[f * size_t(channels) + size_t(c)] - predictor[c];
                uint32_t code = 0;
                if (difference < 0) {
                    code = signBit;
                    difference = -difference;
                }
                // Half of the smallest step fraction is always added, so even a zero magnitude
                // moves the predictor unless this shift gives 0.
                int32_t reconstructed = step >> (codeSize - 1);
                // With 4-bit codes, step 16 and difference 21, reconstructed starts at 2. 21 >= 16
                // sets bit 4 and leaves 5, 5 < 8 sets nothing, and 5 >= 4 sets bit 1. The code is
                // 5 and the predictor moves by 2 + 16 + 4 = 22.
                for (int32_t k = 0; k < codeSize - 1; ++k) {
                    if (difference >= (step >> k)) {
                        code |= signBit >> (k + 1);
                        difference -= step >> k;
                        reconstructed += step >> k;
                    }
                }
                predictor[c] = std::clamp(code & signBit ? predictor[c] - reconstructed : predictor[c] + reconstructed, -32768, 32767);
                // The table is chosen by code size and indexed by the magnitude without its sign;
                // the clamp keeps the index inside the step table.
                index[c] = std::clamp(index[c] + kAdpcmIndexTables[codeSize - 2][code & (signBit - 1)], 0, 88);
                bits.put(code, codeSize);
            }
        }
        packets.push_back(bits.take());
    }
    return packets;
}

std::vector<uint8_t> joinPackets(const std::vector<Packet>& packets, int32_t channels, int32_t codeSize)
{
    MsbBitWriter bits;
    bits.put(uint32_t(codeSize - 2), 2);
    for (const Packet& p : packets) {
        // Cuts the zero bits that fill a full packet's last byte, which would shift everything
        // after them. A shorter packet keeps its fill, so it may only come last.
        const int64_t packetBits = std::min<int64_t>(int64_t(p.size()) * 8, 2 + (22 + int64_t(kAdpcmPacketFrames - 1) * codeSize) * channels);
        // Starts at 2 to skip the packet's own code size, already written once at the front.
        // Packets need not end on a byte boundary, hence the copy bit by bit.
        for (int64_t b = 2; b < packetBits; ++b)
            bits.put(bitAt(p, b), 1);
    }
    return bits.take();
}

} // namespace media::test
