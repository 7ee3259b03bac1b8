/*
 * Builds, feeds and tears down a pair of decoders around two sample queues. configure stops what
 * ran before, picks a video decoder through createDecoder, makes the audio decoder and the PCM
 * queue, then starts the loops. submit fills the queues, takeFrame and pullSamples hand out the
 * results, and releaseFrame gives a picture back to the decoder that made it. Operations that need
 * both locks take m_controlLock first and m_decoderLock inside it.
 */
#include "media/stream/decode/VideoDecoderHost.h"

#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/PcmBufferQueue.h"
#include "media/stream/decode/ScreenVideoMediaComponent.h"
#include "media/stream/decode/SorensonMediaComponent.h"

#include <climits>
#include <cstring>

namespace media::stream {

namespace {

// A platform decoder whose description of itself holds this text is
// refused when the stream's decoder options ask for it.
constexpr const char* kRefusedDecoderName = "Broadcom";

MediaComponent* makeSorenson(void* owner) { return new SorensonMediaComponent(owner); }
MediaComponent* makeScreenVideo(void* owner) { return new ScreenVideoMediaComponent(owner); }

// An entry is either a platform one, which ignores make, or one whose make function builds the
// component. Two entries may share a function, as the two screen video codecs do.
struct FactoryEntry {
    int32_t codec;
    VideoDecoderHost::ComponentFactory make;   // null: no component of this system decodes it
    bool platform;                             // made by the stream's platform decoder provider
};

// Tried in this order. The VP6 entries have no component yet: they make
// nothing and the search goes on.
constexpr FactoryEntry kFactoryTable[VideoDecoderHost::kTableSize] = {
    { kCodecAvc, nullptr, true },
    { kCodecVp6, nullptr, false },
    { kCodecVp6Alpha, nullptr, false },
    { kCodecSorenson, makeSorenson, false },
    { kCodecScreenVideo, makeScreenVideo, false },
    { kCodecScreenVideo2, makeScreenVideo, false },
};

// kNoAudio and kNoVideo are ordinary entries here and are included in the reported counts.
constexpr int32_t kListedAudio[] = { 32, 224, 160, 96, 80, 64, 176, 16, 112, 128, 0, 48, kNoAudio };
constexpr int32_t kListedVideo[] = { kCodecVp6, kCodecVp6Alpha, kCodecSorenson, kNoVideo, kCodecScreenVideo, kCodecScreenVideo2 };
constexpr int32_t kHostCapabilities = 2;

// The count is the full number of formats even when the list is cut short: with capacity 4, the
// video list gets 4 entries and the count says 6. A caller can compare the two to see that its
// capacity was too small.
template <size_t N>
void listUpTo(std::vector<int32_t>& list, uint32_t capacity, uint32_t* count, const int32_t (&formats)[N])
{
    list.clear();
    for (size_t i = 0; i < N && i < capacity; ++i)
        list.push_back(formats[i]);
    *count = uint32_t(N);
}

}

VideoDecoderHost::VideoDecoderHost(void* owner, ComponentFactory audioFactory, Threading threading)
    : m_threading(threading)
    , m_owner(owner)
    , m_audioFactory(audioFactory)
    , m_audioThread(platform::ThreadType::DecoderHostAudio, platform::TSafeThread::HeapGuard::None)
    , m_videoThread(platform::ThreadType::DecoderHostVideo, platform::TSafeThread::HeapGuard::None)
{
}

VideoDecoderHost::~VideoDecoderHost()
{
    stopAll(false);
    // The frame queue goes after stopAll, when no loop can use it any more. It hands frames back
    // through this object, so the lock and the wake event must still exist.
    m_frames.reset();
}

bool VideoDecoderHost::describeFormats(FormatLists* lists, CapabilityRecord* capabilities)
{
    if (lists) {
        listUpTo(lists->videoCodecs, lists->videoCapacity, &lists->videoCount, kListedVideo);
        listUpTo(lists->audioFormats, lists->audioCapacity, &lists->audioCount, kListedAudio);
    }
    if (capabilities)
        capabilities->capabilities = kHostCapabilities;
    return true;
}

// Walks the table from firstIndex until a decoder accepts the stream, and leaves that decoder in
// m_video. The caller must have released the previous decoder, since m_video is overwritten
// without a release. A stream without video succeeds with no decoder made, so true does not mean
// that m_video is set.
bool VideoDecoderHost::createDecoder(const MediaFormat& description, int firstIndex)
{
    // 1. The decoder sees a video-only stream that reports to the sink.
    MediaFormat decoderDescription = description;
    decoderDescription.outputKind = kNoAudio;
    decoderDescription.eventSink = &m_sink;
    MediaFormat decoderOutput;
    decoderOutput.reportWords[1] = 1;
    // 2.
    if (description.codecId == kNoVideo)
        return true;
    // 3.
    for (int index = firstIndex; index < kTableSize; ++index) {
        const FactoryEntry& entry = kFactoryTable[index];
        // With softwareOnly set, an AVC stream skips entry 0, matches none of the other five, and
        // the call returns false.
        if (entry.codec != description.codecId || (entry.platform && description.softwareOnly != 0))
            continue;
        // Held for the whole attempt, because m_video already points to the candidate while it is
        // being configured and may be reset to null again.
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        MediaComponent* decoder = nullptr;
        if (entry.platform)
            decoder = description.decoderProvider ? description.decoderProvider->makeDecoder(kCodecAvc, kOutputKindVideo) : nullptr;
        else if (entry.make)
            decoder = entry.make(m_owner);
        m_video = decoder;
        if (!decoder)
            continue;
        FormatLists lists;
        CapabilityRecord capabilities;
        decoder->describeFormats(&lists, &capabilities);
        // Emptied for each candidate, so that the name test below can't match text left by an
        // earlier one.
        decoderOutput.description[0] = 0;
        bool accepted = decoder->configure(decoderDescription, &decoderOutput);
        // Ends the text inside the buffer whatever the decoder wrote, which keeps strstr within
        // bounds.
        decoderOutput.description[kDecoderDescriptionCapacity - 1] = 0;
        if (accepted && (description.decoderOptions & kRefuseDecoderByName) && std::strstr(decoderOutput.description, kRefusedDecoderName))
            accepted = false;
        if (!accepted) {
            decoder->release();
            m_video = nullptr;
            continue;
        }
        // Remembers which entry won; a later search can begin further along through firstIndex.
        m_tableIndex = index;
        break;
    }
    // 4.
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    if (!m_video)
        return false;
    m_output.reportWords[1] = decoderOutput.reportWords[1];
    m_output.decoderFlags = decoderOutput.decoderFlags;
    m_sink.clearErrorCode();
    // A decoder made after a reset to a nonzero time must begin there. configure sets m_startTime
    // to 0 before calling, so this step is skipped on that path.
    if (m_startTime != 0)
        m_video->resetOutput(m_startTime);
    return true;
}

// The order matters: the loops are stopped first and started last, so everything between can be
// replaced without them running. On a false return no loop has been started, and a decoder already
// made stays until the next stopAll releases it.
bool VideoDecoderHost::configure(const MediaFormat& description, MediaFormat* output)
{
    // 1. The decoder presenting to a platform view is not offered.
    if (description.mediaKind == 1)
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // 2. and 3.
    stopAll(false);
    m_currentTime = 0;
    m_startTime = 0;
    m_maxQueueSpan = description.maxQueueSpan;
    m_dropped = 0;
    m_waiting = true;
    // Set before createDecoder, because decoders report to m_sink and may do so while being
    // configured.
    m_sink.setForward(description.eventSink);
    // 4. and 5.
    if (output)
        m_output = *output;
    if (!createDecoder(description, 0))
        return false;
    // 6.
    if (!m_frames)
        m_frames.reset(new DecodedFrameQueue(static_cast<FrameReleaser*>(this), 1));
    {
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        // Made even when the stream has no audio format yet, and required: without an audio
        // decoder configure fails.
        m_audio = m_audioFactory ? m_audioFactory(m_owner) : nullptr;
    }
    if (!m_audio)
        return false;
    m_sink.clearKind8Word();
    // 7.
    if (description.outputKind != kNoAudio) {
        MediaFormat audioDescription = description;
        audioDescription.codecId = kNoVideo;
        audioDescription.mediaKind = 2;
        if (!m_audio->configure(audioDescription, &m_output))
            return false;
    }
    // 8. and 9. What the caller's threads read goes in under the decoder lock.
    std::unique_lock<std::recursive_mutex> held(m_decoderLock);
    m_description = description;
    m_audioFormat = description.outputKind;
    if (output)
        *output = m_output;
    m_pcm = std::make_unique<PcmBufferQueue>(description.eventSink, kPcmBufferBytes, kPcmBufferCount);
    held.unlock();
    // Computed in 64 bits because the product can exceed 32: 44100 samples, 2 channels and 2 bytes
    // give 176400 bytes per second. A result of zero, or one that does not fit, leaves the queue's
    // own rate in place.
    const int64_t rate = int64_t(m_output.sampleRate) * m_output.channelCount * m_output.bytesPerSample;
    if (rate > 0 && rate <= INT32_MAX)
        m_pcm->setBytesPerSecond(int32_t(rate));
    // 10.
    m_audioRun = true;
    startAudioLoop();
    if (m_video) {
        m_videoRun = true;
        startVideoLoop();
    }
    return true;
}

// False means that the sample was neither queued nor released, so it still belongs to the caller,
// who can offer it again. On true the caller has given it up.
bool VideoDecoderHost::submit(MediaSample* sample, bool)
{
    const int32_t span = m_maxQueueSpan;
    switch (sample->kind) {
    case MediaSample::kAudio:
    case MediaSample::kEndOfAudio:
    case MediaSample::kAudioFormatChange:
        if (span != 0 && m_audioQueue.duration() >= span)
            return false;
        m_audioQueue.push(sample);
        return true;
    case MediaSample::kVideo:
    case MediaSample::kVideoFormatChange:
        // Video that is already due gets in even when the queue is full. With a span limit of 100,
        // 120 queued and a current time of 5000, a sample at 5040 is refused and one at 4990 is
        // taken.
        if (span != 0 && m_videoQueue.duration() >= span && int64_t(m_currentTime) < int64_t(sample->timestamp))
            return false;
        m_videoQueue.push(sample);
        if (m_videoQueue.duration() == 0)
            m_videoWake.signal();
        return true;
    default:
        sample->release();
        return true;
    }
}

void VideoDecoderHost::queryStatistics(ComponentStatistics* statistics)
{
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    if (m_video)
        m_video->queryStatistics(statistics);
    statistics->audioQueueSpan = m_audioQueue.duration();
    statistics->videoQueueSpan = m_videoQueue.duration();
    // Added to the figure the video decoder may have filled in, so it covers the decoder, the host
    // and the frame queue.
    statistics->droppedFrames += m_dropped + (m_frames ? m_frames->droppedCount() : 0);
    statistics->frameRate = 0;
}

// Only sets flags: samples already queued stay there to be decoded. resetOutput takes the mark
// back.
void VideoDecoderHost::endOfStream()
{
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    m_endOfStream = true;
    m_audioDrained = false;
    m_videoDrained = false;
}

void VideoDecoderHost::setMaxQueueSpan(int32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // Going from no limit to a limit restarts the audio loop, but only if there is an audio format
    // and the loop's run flag is off. In other cases only the number changes.
    if (milliseconds != 0 && m_maxQueueSpan == 0 && m_audioFormat != kNoAudio && !m_audioRun) {
        m_maxQueueSpan = milliseconds;
        stopAudioLoop();
        m_audioRun = true;
        startAudioLoop();
    }
    m_maxQueueSpan = milliseconds;
}

// Adds a video decoder to a host that was configured without one. If a decoder exists, or the
// description has no video, nothing is changed and the answer is true.
bool VideoDecoderHost::outputFormat(const MediaFormat& description, MediaFormat*)
{
    // 1. and 2.
    if (description.outputKind == kAacSoundWord)
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    {
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        if (m_video || description.codecId == kNoVideo)
            return true;
    }
    // 3.
    m_videoRun = false;
    stopVideoLoop();
    if (!m_video) {
        // Every word but the audio format, which the audio loop follows.
        const int32_t audioFormat = m_description.outputKind;
        m_description = description;
        m_description.outputKind = audioFormat;
        createDecoder(m_description, 0);
    }
    m_videoRun = true;
    startVideoLoop();
    return true;
}

// The value is stored as well as passed on, so the call also works while there is no video
// decoder.
bool VideoDecoderHost::setOptions(uint32_t value)
{
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    m_description.options = value;
    if (m_video)
        m_video->setOptions(value);
    return true;
}

void VideoDecoderHost::resetOutput(int32_t time)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // 1.
    stopLoops();
    // 2. A pending format change survives: the decoder switch it asks for is not lost.
    m_audioQueue.clear(true);
    m_videoQueue.clear(true);
    if (m_pcm)
        m_pcm->flush();
    clearFrameQueue();
    // 3.
    {
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        if (m_audio)
            m_audio->resetOutput(time);
        if (m_video)
            m_video->resetOutput(time);
    }
    // 4.
    m_endOfStream = false;
    m_audioDrained = false;
    m_videoDrained = false;
    // The run flags go up before the loops start, since a cleared flag is what tells a loop to
    // end.
    m_audioRun = true;
    m_videoRun = true;
    m_waiting = true;
    m_currentTime = time;
    // Kept for createDecoder, which moves a decoder made later to the same time.
    m_startTime = time;
    // 5.
    startAudioLoop();
    startVideoLoop();
}

bool VideoDecoderHost::takeFrame(int32_t time, DecodedFrame* out, bool firstFrame)
{
    // INT32_MAX is not stored as the current time: submit would then take practically any video
    // sample for one already due, and the span limit would stop working.
    if (time != INT32_MAX)
        m_currentTime = time;
    std::unique_lock<std::recursive_mutex> held(m_decoderLock);
    // The flags change with the decoder, under the decoder lock.
    if (m_description.mediaKind == 2 && !(m_output.decoderFlags & kDecoderPresentsItself)) {
        // The frame queue stays in place until the destructor, so it can be used without the
        // decoder lock.
        held.unlock();
        return m_frames && m_frames->takeDue(time, out, firstFrame);
    }
    if (!m_video || !m_video->takeFrame(time, out, firstFrame))
        return false;
    // The frame carries a reference to its decoder, so the decoder survives being replaced while
    // the picture is out. releaseFrame gives that reference back.
    out->owner = m_video;
    m_video->retain();
    m_waiting = false;
    return true;
}

// A frame without an owner is left untouched. The owner is copied first because clear empties the
// frame, and its reference is dropped last because that may destroy the decoder.
void VideoDecoderHost::releaseFrame(DecodedFrame* frame)
{
    MediaComponent* owner = frame->owner;
    if (!owner)
        return;
    {
        std::lock_guard<std::recursive_mutex> held(m_decoderLock);
        owner->releaseFrame(frame);
        frame->clear();
        owner->release();
    }
    // The returned frame may have made room, so the video loop is woken rather than left to its
    // timeout.
    m_videoWake.signal();
}

// False covers both no queue and nothing to read. In the first case the request is not written to.
bool VideoDecoderHost::pullSamples(PcmRequest* request)
{
    // The audio output pulls on its own thread; the queue goes with stopAll.
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    if (!m_pcm)
        return false;
    request->written = m_pcm->read(request->buffer, request->capacity, &request->timestamp);
    return request->written > 0;
}

void VideoDecoderHost::pictureSize(int32_t* width, int32_t* height)
{
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    if (m_video)
        m_video->pictureSize(width, height);
}

bool VideoDecoderHost::describeDecoder(std::string* out)
{
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    return m_video && m_video->describeDecoder(out);
}

// Only false acts. True starts nothing; the loops are started again by configure or resetOutput.
bool VideoDecoderHost::setRunning(bool running)
{
    if (!running)
        stopAll(true);
    return true;
}

// Safe to repeat, as each pointer is set to null once released. Waiting for the loops comes before
// taking the decoder lock, because a loop that needs that lock could otherwise never end. The
// frame queue is not touched here.
void VideoDecoderHost::stopAll(bool keepVideoDecoder)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // 1.
    stopLoops();
    // 2. The loops have ended: what they held is ours.
    std::lock_guard<std::recursive_mutex> held(m_decoderLock);
    m_pcm.reset();
    if (m_audio) {
        m_audio->release();
        m_audio = nullptr;
    }
    if (m_video && !keepVideoDecoder) {
        m_video->release();
        m_video = nullptr;
    }
    for (MediaSample** sample : { &m_sequenceHeader, &m_audioHeld, &m_videoHeld })
        if (*sample) {
            (*sample)->release();
            *sample = nullptr;
        }
}

void VideoDecoderHost::clearFrameQueue()
{
    if (m_frames)
        m_frames->clear();
}

}
