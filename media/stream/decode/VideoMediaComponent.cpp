/*
 * Turns one compressed sample at a time into at most one waiting picture. submit decodes into
 * m_pending and raises m_frameReady, and takeFrame moves the picture out, which lets the next
 * sample in. Storage goes back through the allocator named in the configured format.
 */
#include "media/stream/decode/VideoMediaComponent.h"

#include "media/stream/decode/FrameAllocator.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaSample.h"

namespace media::stream {

VideoMediaComponent::~VideoMediaComponent()
{
    if (m_pending.hasContent() && m_format.allocator)
        m_format.allocator->releaseFrame(&m_pending);
}

bool VideoMediaComponent::describeFormats(FormatLists*, CapabilityRecord* capabilities)
{
    if (capabilities) {
        capabilities->audioMediaKind = kMediaKindVideo;
        capabilities->videoMediaKind = kMediaKindVideo;
    }
    return true;
}

// The format is stored before openDecoder, which gets no arguments. A refused input leaves the
// earlier format in place.
bool VideoMediaComponent::configure(const MediaFormat& input, MediaFormat*)
{
    m_frameReady = false;
    if (input.mediaKind != kMediaKindVideo || input.outputKind != kOutputKindVideo)
        return false;
    m_format = input;
    return openDecoder();
}

// While a picture waits the answer is false and the sample stays with the caller, who must call
// takeFrame before offering it again. True does not promise a picture, as decoding may yield none.
bool VideoMediaComponent::submit(MediaSample* sample, bool)
{
    // 1. A video format change needs nothing from a software decoder.
    if (sample->kind == MediaSample::kVideoFormatChange) {
        sample->release();
        return true;
    }
    // 2. The waiting frame comes first.
    if (m_frameReady)
        return false;
    // 3. Decode; the sample is used up whatever the result.
    m_pending.planar = nullptr;
    m_pending.bitmap = nullptr;
    decodePacket(*sample, m_pending);
    sample->release();
    // 4. A picture to show waits for takeFrame.
    if (m_pending.hasContent())
        m_frameReady = true;
    return true;
}

// Reported at once, since no samples are queued here.
void VideoMediaComponent::endOfStream()
{
    if (m_format.eventSink)
        m_format.eventSink->drained(MediaEventSink::kDrainedVideo);
}

void VideoMediaComponent::resetOutput(int32_t startTime)
{
    if (m_format.allocator)
        m_format.allocator->releaseFrame(&m_pending);
    // Cleared here too, so that the frame is empty even without an allocator.
    m_pending.clear();
    m_frameReady = false;
    m_outputStart = startTime;
}

bool VideoMediaComponent::takeFrame(int32_t, DecodedFrame* out, bool)
{
    if (!m_frameReady)
        return false;
    *out = m_pending;
    // The picture now belongs to the caller. Leaving the pointers here would let resetOutput or
    // the destructor release it a second time.
    m_pending.clear();
    m_frameReady = false;
    return true;
}

void VideoMediaComponent::releaseFrame(DecodedFrame* frame)
{
    if (m_format.allocator)
        m_format.allocator->releaseFrame(frame);
}

}
