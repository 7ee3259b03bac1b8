// The decoder host's two loops: the audio loop fills the PCM queue from
// the audio queue; the video loop pulls pictures into the frame queue,
// takes the due video message (skipping late ones back to a keyframe),
// switches decoders on a codec change and falls back along the factory
// table when a decoder cannot handle the stream.

#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/PcmBufferQueue.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "platform/threads/PlatformSleep.h"

namespace media::stream {

namespace {
void releaseHeld(MediaSample*& sample)
{
    if (sample) {
        sample->release();
        sample = nullptr;
    }
}
}

void VideoDecoderHost::startAudioLoop()
{
    if (m_threading == Threading::Inline || m_audioThread.isRunning())
        return;
    if (!m_audioThread.start([this](platform::TSafeThread&) { audioLoop(); }))
        m_audioRun = false;
}

void VideoDecoderHost::startVideoLoop()
{
    if (m_threading == Threading::Inline || m_videoThread.isRunning() || !m_video)
        return;
    if (!m_videoThread.start([this](platform::TSafeThread&) { videoLoop(); }))
        m_videoRun = false;
}

// The loop sees its cleared run flag within its wait; a thread that still
// runs after the poll limit is waited for all the same, since it uses the
// queues and decoders the caller is about to delete.
void VideoDecoderHost::stopAudioLoop()
{
    if (!m_audioThread.stop(kStopPollLimitMillis))
        m_audioThread.join();
}

void VideoDecoderHost::stopVideoLoop()
{
    m_videoWake.signal();
    if (!m_videoThread.stop(kStopPollLimitMillis))
        m_videoThread.join();
}

void VideoDecoderHost::stopLoops()
{
    m_audioRun = false;
    m_videoRun = false;
    stopAudioLoop();
    stopVideoLoop();
}

bool VideoDecoderHost::runAudioPass()
{
    if (!m_audioRun || !m_audio)
        return false;
    if (!audioPass())
        return true;
    drainAtEndOfStream(true);
    return false;
}

void VideoDecoderHost::runVideoPass()
{
    if (m_videoRun && m_video)
        videoPass();
}

void VideoDecoderHost::audioLoop()
{
    while (m_audioRun && m_audio) {
        if (audioPass()) {
            drainAtEndOfStream(true);
            platform::PlatformSleep(kAudioIdleMillis);
        }
    }
    releaseHeld(m_audioHeld);
    m_audioRun = false;
}

bool VideoDecoderHost::audioPass()
{
    bool idle = true;
    // a. Decode into free PCM buffers until the decoder has nothing more.
    while (m_pcm && m_audioRun) {
        uint8_t* space = nullptr;
        const uint32_t room = m_pcm->acquire(&space);
        if (!space)
            break;
        PcmRequest request { space, room, 0, 0 };
        m_audio->pullSamples(&request);
        m_pcm->commitData(request.timestamp, request.written);
        if (request.written == 0)
            break;
        idle = false;
    }
    // b.
    if (!m_audioHeld)
        m_audioHeld = m_audioQueue.popFront();
    if (!m_audioHeld)
        return idle;
    MediaSample* const message = m_audioHeld;
    switch (message->kind) {
    case MediaSample::kAudio:
        // c. A refusal keeps it for the next pass.
        if (!m_audio->submit(message, false))
            return idle;
        m_audioHeld = nullptr;
        return false;
    case MediaSample::kAudioFormatChange: {
        // d. The format entry needs a buffer of its own.
        if (!m_pcm || m_pcm->freeBuffers() < 2)
            return idle;
        const int32_t time = int32_t(message->timestamp);
        m_audioFormat = int32_t(message->audioFormat);
        m_output.sampleRate = message->codec;
        m_output.channelCount = uint8_t(message->channels & 0xFF);
        m_output.bytesPerSample = uint8_t(message->channels >> 8 & 0xFF);
        if (m_audioFormat != kNoAudio) {
            MediaFormat description = m_description;
            description.codecId = kNoVideo;
            description.outputKind = m_audioFormat;
            m_audio->outputFormat(description, &m_output);
        }
        // Refused while the decoder still lets out the old format's last
        // samples: the next pass pulls them ahead of the format entry.
        if (!m_audio->submit(message, false))
            return idle;
        m_audioHeld = nullptr;
        // What the decoder now hands out (the speech codecs' own rates).
        const PcmFormat format { m_output.sampleRate, m_output.channelCount, m_output.bytesPerSample };
        uint8_t* space = nullptr;
        m_pcm->acquire(&space);
        m_pcm->commitFormat(time, format);
        reportOutput();
        return false;
    }
    case MediaSample::kEndOfAudio: {
        // e.
        if (!m_pcm || m_pcm->freeBuffers() < 2)
            return idle;
        uint8_t* space = nullptr;
        m_pcm->acquire(&space);
        m_pcm->commitGap(int32_t(message->timestamp));
        releaseHeld(m_audioHeld);
        return false;
    }
    default:
        // f. The audio queue takes no other kinds.
        return idle;
    }
}

void VideoDecoderHost::drainAtEndOfStream(bool audio)
{
    if (!m_endOfStream)
        return;
    if (audio) {
        if (!m_audioDrained && m_audioQueue.empty() && !m_audioHeld && m_audioFormat != kNoAudio && m_audio) {
            m_audio->endOfStream();
            m_audioDrained = true;
        }
        return;
    }
    if (!m_videoDrained && m_videoQueue.empty() && !m_videoHeld && m_description.codecId != kNoVideo && m_video) {
        m_video->endOfStream();
        m_videoDrained = true;
    }
}

void VideoDecoderHost::reportOutput()
{
    if (MediaEventSink* listener = m_sink.forward())
        listener->outputReport(m_output.reportWords[0], m_output.reportWords[1]);
}

bool VideoDecoderHost::frameQueueHasRoom() const
{
    return m_frames && m_frames->hasFreeRecord();
}

void VideoDecoderHost::videoLoop()
{
    while (m_videoRun && m_video) {
        const bool inHand = videoPass();
        // Woken or not, the pass runs again.
        static_cast<void>(m_videoWake.waitFor(inHand && frameQueueHasRoom() ? kVideoBusyWaitMillis : kVideoIdleWaitMillis));
    }
    releaseHeld(m_videoHeld);
    m_videoRun = false;
}

void VideoDecoderHost::fillFrameQueue()
{
    if (m_description.mediaKind != 2 || (m_output.decoderFlags & kDecoderPresentsItself))
        return;
    while (m_video && frameQueueHasRoom()) {
        DecodedFrame frame;
        if (!m_video->takeFrame(m_currentTime, &frame))
            return;
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        frame.owner = m_video;
        m_video->retain();   // the queued frame refers to its decoder
        if (!m_frames->insert(frame, m_currentTime))
            releaseFrame(&frame);
        m_waiting = false;
    }
}

bool VideoDecoderHost::videoPass()
{
    for (;;) {
        // a.
        fillFrameQueue();
        // A refusal while its pictures were taken (one in a form the
        // decoder cannot hand out) is handled as a refused message is.
        if (const int32_t code = m_sink.errorCode(); code != 0 && m_video) {
            handleVideoError(code);
            if (!m_video)
                break;
        }
        // b.
        if (!m_videoHeld) {
            int32_t skipped = 0;
            m_videoHeld = m_videoQueue.popFor(m_currentTime, &skipped);
            m_dropped += skipped;
        }
        if (!m_videoHeld)
            break;
        // c. and d.
        if (!handleVideoMessage() || !m_video || !frameQueueHasRoom())
            break;
    }
    // f.
    drainAtEndOfStream(false);
    return m_videoHeld != nullptr;
}

bool VideoDecoderHost::handleVideoMessage()
{
    MediaSample* const message = m_videoHeld;
    if (message->kind == MediaSample::kVideoFormatChange) {
        const bool sameCodec = int32_t(message->videoCodecId) == m_description.codecId;
        if (sameCodec && !(m_output.reportWords[1] == 1 && m_recreatedAfterError)) {
            if (!m_video->submit(message, false))
                return false;
            m_videoHeld = nullptr;
            return true;
        }
        // Another codec, or the same one again after a fallback: the
        // table is searched from its first entry.
        if (!sameCodec)
            m_recreatedAfterError = false;
        const int32_t codec = int32_t(message->videoCodecId);
        releaseHeld(m_videoHeld);
        changeVideoCodec(codec);
        return true;
    }
    if (message->kind != MediaSample::kVideo) {
        releaseHeld(m_videoHeld);
        return true;
    }
    // d. The newest H.264 configuration is kept for a decoder that replaces this one.
    if (m_description.codecId == kCodecAvc && message->length > 1 && message->data && message->data[1] == 0) {
        message->retain();
        if (m_sequenceHeader)
            m_sequenceHeader->release();
        m_sequenceHeader = message;
    }
    if (m_video->submit(message, false)) {
        m_videoHeld = nullptr;
        return true;
    }
    const int32_t code = m_sink.errorCode();
    if (code == 0)
        return false;   // not now: offered again in the next pass
    handleVideoError(code);
    return true;
}

void VideoDecoderHost::changeVideoCodec(int32_t codec)
{
    m_description.codecId = codec;
    m_video->endOfStream();
    {
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        m_video->release();
        m_video = nullptr;
        m_tableIndex = 0;
    }
    createDecoder(m_description, 0);
    reportOutput();
}

void VideoDecoderHost::handleVideoError(int32_t code)
{
    MediaEventSink* listener = m_sink.forward();
    if (code == kCannotHandleStream && m_video) {
        int firstIndex = 0;
        {
            std::lock_guard<std::recursive_mutex> held(m_decoderLock);
            m_video->release();
            m_video = nullptr;
            firstIndex = m_tableIndex + 1;
        }
        if (createDecoder(m_description, firstIndex)) {
            // The message in hand goes to the new decoder in the next pass,
            // after the configuration it needs.
            if (m_sequenceHeader) {
                m_sequenceHeader->retain();
                if (!m_video->submit(m_sequenceHeader, false))
                    m_sequenceHeader->release();
            }
            m_recreatedAfterError = true;
            reportOutput();
            if (listener)
                listener->decoderChanged();
            return;
        }
    }
    // No decoder takes the stream, or another failure: the listener hears
    // of it and the message is dropped (offering it again would fail again).
    if (listener)
        listener->failed(code);
    m_sink.clearErrorCode();
    releaseHeld(m_videoHeld);
}

}
