/*
 * Wraps libavcodec's H.264 decoder as a push and pull component: submit() copies tagged samples
 * into packets, and takeFrame() receives pictures and fills allocator frames from them.
 * configure() has to succeed first, since it stores the format whose event sink and allocator the
 * later calls use. A configuration sample then opens the decoder, and picture samples need it
 * open. endOfStream() puts the decoder into draining, which ends with the next pictures, a
 * resetOutput() or a new configuration.
 */
#include "platform/mediadecode/AvcDecoderComponent.h"

#include "media/stream/decode/FrameAllocator.h"
#include "media/stream/decode/FrameOutput.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaSample.h"
#include "media/video/codecs/DecoderHead.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace platform {

using namespace media::stream;

namespace {
// The payload starts at data[5]: one codec byte, one packet type byte and three bytes of
// composition offset come before it.
constexpr uint32_t kTagHeaderBytes = 5;   // codec byte, packet type, composition offset
constexpr uint8_t kPacketConfiguration = 0;
constexpr uint8_t kPacketPictures = 1;
constexpr int32_t kCannotHandle = 3;
constexpr int32_t kMaxConfigurationBytes = 1 << 16;
}

AvcDecoderComponent::AvcDecoderComponent()
    : m_frame(av_frame_alloc())
    , m_packet(av_packet_alloc())
{
    // What goes wrong reaches the stream through its event sink, not the
    // process's error output.
    static std::once_flag quiet;
    // The log level belongs to the whole process, so setting it once covers every component made
    // later.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

AvcDecoderComponent::~AvcDecoderComponent()
{
    closeDecoder();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool AvcDecoderComponent::describeFormats(FormatLists*, CapabilityRecord* capabilities)
{
    if (capabilities) {
        capabilities->audioMediaKind = kMediaKindVideo;
        capabilities->videoMediaKind = kMediaKindVideo;
    }
    return true;
}

// Allocation failures from the constructor surface here, so the later methods can use m_frame and
// m_packet without checking them. A null output still configures the component.
bool AvcDecoderComponent::configure(const MediaFormat& input, MediaFormat* output)
{
    if (input.codecId != kCodecAvc || input.outputKind != kOutputKindVideo || input.mediaKind != kMediaKindVideo)
        return false;
    if (!m_frame || !m_packet || !avcodec_find_decoder(AV_CODEC_ID_H264))
        return false;
    m_format = input;
    if (output) {
        // strncpy() writes no terminator when the text fills the space, so the last byte is set
        // separately.
        std::strncpy(output->description, kDescription, kDecoderDescriptionCapacity - 1);
        output->description[kDecoderDescriptionCapacity - 1] = 0;
    }
    return true;
}

void AvcDecoderComponent::closeDecoder()
{
    avcodec_free_context(&m_context);
    m_draining = false;
}

// Replaces the decoder with one set up from the record. The old decoder is closed before the
// record is checked, so a refused record leaves m_context null and pictures after it are refused
// too.
bool AvcDecoderComponent::openWithConfiguration(const uint8_t* record, uint32_t length)
{
    closeDecoder();
    // A decoder configuration record starts with version 1 and holds at
    // least its 6-byte header and the count of parameter sets.
    if (length < 7 || record[0] != 1 || length > uint32_t(kMaxConfigurationBytes))
        return false;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    m_context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_context)
        return false;
    // libavcodec wants extradata from its own allocator, with zeroed padding behind it that its
    // bit readers may run into. The context owns the block from here on, and
    // avcodec_free_context() frees it.
    m_context->extradata = static_cast<uint8_t*>(av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!m_context->extradata) {
        closeDecoder();
        return false;
    }
    std::memcpy(m_context->extradata, record, length);
    m_context->extradata_size = int(length);
    // With a single thread there is no frame-threading delay, so pictures are held back only for
    // reordering.
    m_context->thread_count = 1;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        closeDecoder();
        return false;
    }
    return true;
}

// The result is always false, so a caller can report the failure and return in one statement.
bool AvcDecoderComponent::refuse()
{
    if (m_format.eventSink)
        m_format.eventSink->failed(kCannotHandle);
    return false;
}

// True means the sample was consumed and released here. False leaves it unreleased with the
// caller, either because the decoder is full and the sample can be offered again, or after a
// failure.
bool AvcDecoderComponent::submit(MediaSample* sample, bool)
{
    if (sample->kind != MediaSample::kVideo || !sample->data || sample->length < 2) {
        sample->release();
        return true;
    }
    const uint8_t packetType = sample->data[1];
    if (packetType == kPacketConfiguration) {
        if (!openWithConfiguration(sample->data + kTagHeaderBytes, sample->length > kTagHeaderBytes ? sample->length - kTagHeaderBytes : 0))
            return refuse();
        sample->release();
        return true;
    }
    if (packetType != kPacketPictures || sample->length <= kTagHeaderBytes) {
        // The end of a sequence, or a tag without pictures.
        sample->release();
        return true;
    }
    if (!m_context)
        return refuse();
    // Once drained, libavcodec answers further packets with end of file until its buffers are
    // flushed.
    if (m_draining) {
        // New pictures after a drain start the decoder again.
        avcodec_flush_buffers(m_context);
        m_draining = false;
    }
    av_packet_unref(m_packet);
    // The payload is copied into a packet of its own, which carries the padding libavcodec needs,
    // so the sample can be released without affecting the decoder.
    if (av_new_packet(m_packet, int(sample->length - kTagHeaderBytes)) < 0)
        return false;
    std::memcpy(m_packet->data, sample->data + kTagHeaderBytes, sample->length - kTagHeaderBytes);
    // The times go in unscaled, so the times of the pictures that come out are in the sample's own
    // unit and compare directly with m_outputStart.
    m_packet->dts = sample->timestamp;
    m_packet->pts = sample->compositionTime();
    if (sample->sampleClass == MediaSample::kKeyframe)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    // On EAGAIN the decoder has taken nothing. The packet is dropped, but the sample stays
    // unreleased, and offering it again builds the packet afresh.
    const int result = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (result == AVERROR(EAGAIN))
        return false;   // pictures wait to be taken
    // A damaged packet is consumed: the decoder conceals what it can.
    sample->release();
    return true;
}

// Held pictures are still to be fetched with takeFrame() after this call. A repeated call sends no
// second empty packet but does report drained again.
void AvcDecoderComponent::endOfStream()
{
    if (m_context && !m_draining) {
        // Sending no packet asks for the pictures held for reordering.
        static_cast<void>(avcodec_send_packet(m_context, nullptr));
        m_draining = true;
    }
    if (m_format.eventSink)
        m_format.eventSink->drained(MediaEventSink::kDrainedVideo);
}

// Flushing drops the held pictures and the reference pictures but keeps the decoder open, so no
// new configuration is needed. Pictures timed before startTime are decoded and then dropped in
// takeFrame().
void AvcDecoderComponent::resetOutput(int32_t startTime)
{
    if (m_context)
        avcodec_flush_buffers(m_context);
    m_draining = false;
    m_outputStart = startTime;
}

bool AvcDecoderComponent::takeFrame(int32_t, DecodedFrame* out, bool)
{
    // Runs until a picture can be handed out or the decoder has none ready. Skipped pictures don't
    // end the loop, so after a reset to 5000 the pictures at 4920 and 4960 are passed over in one
    // call and the one at 5000 is returned.
    while (m_context && avcodec_receive_frame(m_context, m_frame) == 0) {
        // A picture without either time keeps AV_NOPTS_VALUE, the lowest 64-bit value, and so
        // falls below any start time and is dropped.
        const int64_t time = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp : m_frame->pts;
        const bool planar420 = m_frame->format == AV_PIX_FMT_YUV420P || m_frame->format == AV_PIX_FMT_YUVJ420P;
        if (!planar420) {
            av_frame_unref(m_frame);
            refuse();
            return false;
        }
        // Counted before the start time check, so pictures that are dropped count too.
        ++m_decodedFrames;
        if (time < m_outputStart || !m_format.allocator) {
            av_frame_unref(m_frame);
            continue;
        }
        // These pointers refer to memory m_frame holds, so the unref has to wait until fillFrame()
        // has used them.
        uint8_t* planes[4] = { m_frame->data[0], m_frame->data[1], m_frame->data[2], nullptr };
        media::video::VideoDecoderHead picture;
        picture.width = m_frame->width;
        picture.height = m_frame->height;
        picture.planes = planes;
        picture.yStride = m_frame->linesize[0];
        picture.uvStride = m_frame->linesize[1];
        DecodedFrame frame;
        frame.fullRange = m_frame->format == AV_PIX_FMT_YUVJ420P || m_frame->color_range == AVCOL_RANGE_JPEG;
        frame.colorType = m_frame->colorspace == AVCOL_SPC_BT709 ? 1 : 0;
        const bool filled = fillFrame(frame, picture, *m_format.allocator, picture.width, picture.height, true);
        av_frame_unref(m_frame);
        if (!filled)
            continue;
        frame.timestamp = int32_t(time);
        frame.width = picture.width;
        frame.height = picture.height;
        *out = frame;
        return true;
    }
    return false;
}

void AvcDecoderComponent::releaseFrame(DecodedFrame* frame)
{
    if (m_format.allocator)
        m_format.allocator->releaseFrame(frame);
}

// Leaves both values untouched until the decoder knows a width, so the caller should set them
// beforehand.
void AvcDecoderComponent::pictureSize(int32_t* width, int32_t* height)
{
    if (m_context && m_context->width > 0) {
        *width = m_context->width;
        *height = m_context->height;
    }
}

bool AvcDecoderComponent::describeDecoder(std::string* out)
{
    *out = kDescription;
    return true;
}

MediaComponent* AvcDecoderProvider::makeDecoder(int32_t codecId, int32_t outputKind)
{
    if (codecId != kCodecAvc || outputKind != kOutputKindVideo)
        return nullptr;
    return new AvcDecoderComponent;
}

}
