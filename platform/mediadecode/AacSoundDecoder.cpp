/*
 * Decodes AAC through libavcodec into interleaved stereo 16-bit samples at kOutputRate. start
 * takes one packet, whose first byte tells a configuration from raw data; a configuration has to
 * come first, since it creates the context that raw packets are sent to. decode then copies from
 * m_out and calls receive to refill it with the next decoded frame. m_read is the index in m_out
 * of the next sample to hand out, so it advances by two per stereo frame.
 */
#include "platform/mediadecode/AacSoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/stream/decode/AudioMediaComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace platform {

namespace {

constexpr uint8_t kPacketConfiguration = 0;
constexpr uint8_t kPacketRaw = 1;
constexpr int32_t kMaxConfigurationBytes = 1 << 16;

int16_t toSample(float value)
{
    // 0.5 gives 16384; 1.0 gives 32768, one more than int16_t holds, so the clamp has to come
    // before the cast.
    const float scaled = std::lrint(value * 32768.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

// One channel's sample 'i' of the frame as a float, whatever its layout.
float sampleAt(const AVFrame* frame, int channel, int i, int channels)
{
    // Planar formats keep one array per channel, interleaved ones a single array: in stereo,
    // sample 3 of channel 1 is at 3 * 2 + 1 = 7. Any other format reads as silence.
    switch (AVSampleFormat(frame->format)) {
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(frame->extended_data[channel])[i];
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(frame->extended_data[0])[i * channels + channel];
    case AV_SAMPLE_FMT_S16P:
        return float(reinterpret_cast<const int16_t*>(frame->extended_data[channel])[i]) / 32768.0f;
    case AV_SAMPLE_FMT_S16:
        return float(reinterpret_cast<const int16_t*>(frame->extended_data[0])[i * channels + channel]) / 32768.0f;
    default:
        return 0.0f;
    }
}

} // namespace

AacSoundDecoder::AacSoundDecoder()
    : m_frame(av_frame_alloc())
    , m_packet(av_packet_alloc())
{
    // The log level belongs to the whole process, so it is set once and not per decoder.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

AacSoundDecoder::~AacSoundDecoder()
{
    close();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

std::unique_ptr<media::SoundDecoder> AacSoundDecoder::forCode(uint32_t code)
{
    if (code != kCode)
        return nullptr;
    return std::make_unique<AacSoundDecoder>();
}

void AacSoundDecoder::close()
{
    // Frees the extradata too and nulls the pointer, so closing twice does no harm. The frame and
    // packet are kept for the next open.
    avcodec_free_context(&m_context);
    m_out.clear();
    m_read = 0;
}

void AacSoundDecoder::open(const uint8_t* configuration, int32_t length)
{
    close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    // The constructor's allocations are checked only here. As no context exists unless they
    // succeeded, a non-null m_context vouches for m_frame and m_packet elsewhere.
    if (!codec || !m_frame || !m_packet || length < 2 || length > kMaxConfigurationBytes)
        return;
    m_context = avcodec_alloc_context3(codec);
    if (!m_context)
        return;
    // The context frees this buffer, so it must come from libav's allocator. The zeroed padding is
    // required because the library's readers may run past the end of the data.
    m_context->extradata = static_cast<uint8_t*>(av_mallocz(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!m_context->extradata) {
        close();
        return;
    }
    std::memcpy(m_context->extradata, configuration, size_t(length));
    m_context->extradata_size = length;
    // A refused configuration leaves no context, and raw packets are ignored until a good one
    // arrives.
    if (avcodec_open2(m_context, codec, nullptr) < 0)
        close();
}

void AacSoundDecoder::start(media::SoundDef* def, int32_t, int32_t)
{
    m_def = def;
    m_data = def ? def->data : nullptr;
    if (!def || !def->data || def->dataLength < 1)
        return;
    const uint8_t type = def->data[0];
    if (type == kPacketConfiguration) {
        // A new configuration also drops decoded samples not yet handed out.
        open(def->data + 1, def->dataLength - 1);
        return;
    }
    if (type != kPacketRaw || !m_context || def->dataLength < 2)
        return;
    if (av_new_packet(m_packet, def->dataLength - 1) < 0)
        return;
    std::memcpy(m_packet->data, def->data + 1, size_t(def->dataLength - 1));
    if (avcodec_send_packet(m_context, m_packet) < 0)
        ++m_refused;
    // Releases only this reference; the decoder keeps its own to whatever it accepted.
    av_packet_unref(m_packet);
}

bool AacSoundDecoder::receive()
{
    // A negative result covers both "needs another packet" and real errors; either way there is no
    // frame now.
    if (!m_context || avcodec_receive_frame(m_context, m_frame) < 0)
        return false;
    const int channels = m_frame->ch_layout.nb_channels;
    const int count = m_frame->nb_samples;
    const int rate = m_frame->sample_rate > 0 ? m_frame->sample_rate : kOutputRate;
    // At half of kOutputRate, 1024 samples become 2048. The product is taken in 64 bits so that it
    // cannot overflow int.
    const int outCount = rate == kOutputRate ? count : int(int64_t(count) * kOutputRate / rate);
    m_out.assign(size_t(outCount) * 2, 0);
    m_read = 0;
    // Still true: a frame was consumed. With no samples m_out is empty and decode asks again; with
    // no channels it holds silence.
    if (channels < 1 || count < 1) {
        av_frame_unref(m_frame);
        return true;
    }
    for (int c = 0; c < 2; ++c) {
        // Mono feeds both sides from channel 0; channels past the second are left out.
        const int from = std::min(c, channels - 1);
        for (int i = 0; i < outCount; ++i) {
            float value;
            if (outCount == count) {
                value = sampleAt(m_frame, from, i, channels);
            } else {
                // Maps the first output sample to the first input and the last to the last. With 4
                // in and 8 out, i = 1 gives x = 3/7, between samples 0 and 1, and i = 7 gives x =
                // 3, where k is held at 3. Each frame is stretched by itself, with no samples from
                // its neighbours.
                const double x = double(i) * (count - 1) / std::max(1, outCount - 1);
                const int j = int(x);
                const int k = std::min(j + 1, count - 1);
                const float a = sampleAt(m_frame, from, j, channels);
                value = a + float(x - j) * (sampleAt(m_frame, from, k, channels) - a);
            }
            m_out[size_t(i) * 2 + size_t(c)] = toSample(value);
        }
    }
    av_frame_unref(m_frame);
    return true;
}

int32_t AacSoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    int32_t done = 0;
    while (done < frames) {
        if (m_read >= m_out.size() && !receive())
            break;
        const int32_t n = std::min(frames - done, int32_t((m_out.size() - m_read) / 2));
        // With a null 'out' the samples are skipped, but still consumed and counted.
        if (out)
            std::copy_n(m_out.data() + m_read, size_t(n) * 2, out + size_t(done) * 2);
        m_read += size_t(n) * 2;
        done += n;
    }
    // Less than 'frames' when the decoder runs out of input; the next call goes on from m_read.
    return done;
}

media::stream::MediaComponent* makeAudioComponentWithAac(void*)
{
    // Passes the factory function rather than a decoder. Nothing here keeps the new component, so
    // the caller has to see to its release.
    return new media::stream::AudioMediaComponent(AacSoundDecoder::forCode);
}

}
