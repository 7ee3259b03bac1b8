/*
 * Turns a stream's queued tags into one configured media component. setUpDecoding drives the work:
 * detectFormats reads the formats from the track heads, formatsListed matches them with what the
 * decoder host takes, and configure receives the resulting description. Samples that must go ahead
 * of the tags collect in m_pending until submitPending delivers them. Where both queue locks are
 * needed the direct queue's comes first, and data tags and status notices go out after these
 * methods have let go of both.
 */
#include "media/stream/play/DecoderSetUp.h"

#include "media/stream/decode/AudioMediaComponent.h"


#include <algorithm>
#include <mutex>

namespace media::stream {

namespace {

// Queue length in ms at which a buffering stream with a single track stops waiting for the other
// one.
constexpr uint32_t kBufferedEnough = 2000;
// An unbuffered stream starts on more than this span (ms), or once nothing
// entered its queue for more than kDirectQuiet ms.
constexpr uint32_t kDirectEnough = 49;
constexpr int64_t kDirectQuiet = 249;
// The latency target is the buffer time less this margin, kept between the two limits below (all
// in ms).
constexpr uint32_t kLatencyMargin = 350;
constexpr uint32_t kLatencyLow = 100;
constexpr uint32_t kLatencyHigh = 2000;
constexpr int32_t kRawPcm = 0;
// Sound format 13 (the platform's own) times 16.
constexpr int32_t kPlatformSoundFormat = 13 << 4;
// Indexed by bits 2 and 3 of the audio flags byte.
constexpr uint32_t kSampleRates[] = { 5512, 11025, 22050, 44100 };

// Looks only at the first 'count' entries, and never past the end of the list when the count is
// larger.
bool listed(const std::vector<int32_t>& list, uint32_t count, int32_t value)
{
    const auto end = list.begin() + std::min<size_t>(count, list.size());
    return std::find(list.begin(), end, value) != end;
}

}

MediaComponent* DecodingHost::makeAudioDecoder() { return AudioMediaComponent::make(nullptr); }

DecoderSetUp::DecoderSetUp(KmxTagQueue& queue, StreamPlayState& state, DecodingHost& host)
    : m_queue(queue), m_state(state), m_host(host)
{
}

DecoderSetUp::~DecoderSetUp()
{
    clearPending();
    releaseComponent();
}

// Takes the direct queue's lock for the moment of the answer. The lock is recursive, so callers
// that already hold it through lockDirect can ask again.
bool DecoderSetUp::directMode() const
{
    if (!m_direct)
        return false;
    std::lock_guard hold(m_direct->lock());
    return m_direct->directMode();
}

std::unique_lock<std::recursive_mutex> DecoderSetUp::lockDirect() const
{
    return m_direct ? std::unique_lock(m_direct->lock()) : std::unique_lock<std::recursive_mutex>();
}

// The returned tag still belongs to its queue, so the pointer is good only while the caller holds
// that queue's lock.
const KmxTag* DecoderSetUp::headOf(int track) const
{
    return directMode() ? m_direct->head(track) : m_queue.head(track);
}

bool DecoderSetUp::readyToDecode() const
{
    // Both locks stay held to the end, so the spans, the track counts and the mode describe the
    // same moment.
    std::unique_lock<std::recursive_mutex> directHold = lockDirect();
    std::lock_guard hold(m_queue.lock());
    // 2. A server's stream waits for its play to start.
    if (!m_state.progressive && !m_state.appendedBytes && !m_state.started)
        return false;
    // 3. Without a buffer time only the unbuffered queue can feed it.
    const bool direct = directMode();
    if (m_queue.bufferTime() == 0 && !direct)
        return false;
    // 4.
    uint32_t longest = 0;
    for (int track = 0; track < KmxTag::kTrackCount; ++track)
        longest = std::max(longest, direct ? m_direct->trackSpan(track) : m_queue.trackLength(track));
    // Progressive and appended data end with the queue's end of input; a server's stream ends when
    // it is stopped.
    const bool finished = (m_state.progressive || m_state.appendedBytes) ? m_queue.endOfInput() : m_state.stopped;
    // Nothing queued waits for more, unless no more can come: then set-up
    // concludes that there is nothing to decode.
    if (longest == 0)
        return finished;
    // 5. Still buffering toward the buffer time with one track and more to come.
    const uint32_t length = std::max(m_queue.bufferLength(true), longest);
    // Tags on both tracks show that neither format has to be waited for any longer.
    const bool both = direct ? m_direct->count(KmxTag::kAudioTrack) && m_direct->count(KmxTag::kVideoTrack)
                             : m_queue.trackCount(KmxTag::kAudioTrack) && m_queue.trackCount(KmxTag::kVideoTrack);
    // While buffering, 1500 ms of audio alone keeps waiting. The first video tag, a length of 2000
    // ms or the end of the data lets it go on.
    if (m_queue.bufferTime() != 0 && m_queue.buffering() && length < kBufferedEnough && !both && !finished)
        return false;
    // 6. Unbuffered: enough to start on, both tracks, or nothing more
    // arriving for a while.
    return !direct || length > kDirectEnough || both || m_direct->msSinceLastPush(m_host.playerTime()) > kDirectQuiet;
}

void DecoderSetUp::clearFormats()
{
    m_videoRecord = MediaFormat();
    m_audioRecord = MediaFormat();
    m_audioOutput = MediaFormat();
    m_videoCodec = kNoVideo;
    m_audioFlags = kNoAudio;
    m_audioFormat = kNoAudio;
}

void DecoderSetUp::clearPending()
{
    // The list owns one reference to each sample, so each must be released before the list is
    // emptied.
    for (MediaSample* sample : m_pending)
        sample->release();
    m_pending.clear();
}

bool DecoderSetUp::detectFormats()
{
    // 1. Data at the very start reaches the script first.
    for (;;) {
        // Declared outside the locked block, so the popped tag outlives the locks.
        std::unique_ptr<KmxTag> data;
        {
            std::unique_lock<std::recursive_mutex> directHold = lockDirect();
            std::lock_guard hold(m_queue.lock());
            const KmxTag* head = headOf(KmxTag::kDataTrack);
            if (!head || head->timestamp() > kLeadingDataTime)
                break;
            data = directMode() ? m_direct->pop(KmxTag::kDataTrack, DirectTagQueue::kEverything) : m_queue.popNext(KmxTag::kDataTrack);
        }
        // Runs with neither lock held, as the script may act on the stream. What is queued can
        // have changed by then, so readiness is checked again before the next head is read.
        m_host.dispatchDataTag(std::move(data));
        if (!readyToDecode())
            return false;
    }
    std::unique_lock<std::recursive_mutex> directHold = lockDirect();
    std::lock_guard hold(m_queue.lock());
    // 2.
    const KmxTag* video = headOf(KmxTag::kVideoTrack);
    if (video) {
        // A codec id of 0 or less counts as no video.
        const int codec = video->codecId();
        m_videoCodec = codec <= 0 ? kNoVideo : codec;
    }
    // 3. The first audio with data, or the last one.
    const KmxTag* audio = headOf(KmxTag::kAudioTrack);
    // Empty audio tags carry no flags byte, so the search passes over them. It ends on the last
    // tag even when that one is empty too.
    while (audio && audio->dataSize() == 0 && audio->next)
        audio = audio->next;
    if (!audio) {
        m_audioFlags = kNoAudio;
    } else {
        // Positive when audio starts after the video. With video at 1000, audio at 1120 gives 120
        // and its flags are used, while audio at 1400 gives 400 and counts as no audio.
        const int64_t gap = video ? int64_t(audio->timestamp()) - int64_t(video->timestamp()) : 0;
        // Audio that starts slightly late puts an end-of-audio marker, stamped with the video's
        // time, among the pending samples. It is left out when empty audio tags were skipped to
        // reach this one.
        if (video && gap > 0 && gap < kAudioGapLimit && audio == headOf(KmxTag::kAudioTrack))
            m_pending.push_back(MediaSample::marker(MediaSample::kEndOfAudio, video->timestamp()));
        // The size test guards the read of the first byte. An empty tag falls through: after the
        // video it means no audio, otherwise the default flags.
        if ((!video || gap < kAudioGapLimit) && audio->dataSize() > 0)
            m_audioFlags = audio->data()[0];
        else if (video && gap > 0)
            m_audioFlags = kNoAudio;
        else
            m_audioFlags = kDefaultAudioFlags;
    }
    // 4.
    commitAudioFlags(m_audioFlags);
    if (m_videoCodec != kNoVideo)
        m_videoRecord.codecId = m_videoCodec;
    // 5.
    const uint32_t bufferTime = m_queue.bufferTime();
    // A buffer time of 1000 gives 650, 300 gives the lower limit of 100 and 5000 the upper limit
    // of 2000. The comparison before the subtraction keeps the unsigned value from wrapping.
    m_latencyTarget = bufferTime == 0 ? 0 : std::clamp(bufferTime > kLatencyMargin ? bufferTime - kLatencyMargin : 0, kLatencyLow, kLatencyHigh);
    return true;
}

uint32_t DecoderSetUp::sampleRateOf(int32_t flags) { return kSampleRates[(flags >> 2) & 3]; }

// Splits the flags byte: the high bits are the sound format, bits 2 and 3 the rate, bit 1 the
// sample size and bit 0 the channels. For 0x2F that is format 0x20, 44100 Hz, 2 bytes a sample and
// 2 channels. Without audio the record keeps its values.
void DecoderSetUp::commitAudioFlags(int32_t flags)
{
    m_audioFlags = flags;
    m_audioFormat = flags == kNoAudio ? kNoAudio : (flags & 0xFFF0);
    if (flags != kNoAudio) {
        m_audioRecord.sampleRate = sampleRateOf(flags);
        m_audioRecord.channelCount = (flags & 1) ? 2 : 1;
        m_audioRecord.bytesPerSample = (flags & 2) ? 2 : 1;
    }
}

void DecoderSetUp::setAudioOutput(uint32_t rate, uint8_t channels, uint8_t bytesPerSample)
{
    m_audioOutput.sampleRate = rate;
    m_audioOutput.channelCount = channels;
    m_audioOutput.bytesPerSample = bytesPerSample;
}

// Prefers the stream's own sound format. Raw PCM is accepted in its place only when there is
// video, and m_decodeOwnAudio then records that the stream must decode its audio itself. An absent
// track is looked up like any other, by its "none" value.
bool DecoderSetUp::formatsListed(const FormatLists& lists)
{
    const bool audioItself = listed(lists.audioFormats, lists.audioCount, m_audioFormat);
    const bool rawPcm = listed(lists.audioFormats, lists.audioCount, kRawPcm) && m_videoCodec != kNoVideo;
    const bool audio = audioItself || rawPcm;
    if (audio)
        m_decodeOwnAudio = !audioItself;
    return audio && listed(lists.videoCodecs, lists.videoCount, m_videoCodec);
}

// Gives back the component's reference and returns the mode, the side decoder and the held-output
// flag to their idle state. Calling it with no component is harmless.
void DecoderSetUp::releaseComponent()
{
    if (m_component) {
        m_component->release();
        m_component = nullptr;
    }
    m_side.release();
    m_decodeOwnAudio = false;
    m_decodeMode = kNotDecoding;
    m_outputHeld = false;
}

// Starts from cleared formats and pending samples, so nothing of an earlier set-up leaks in. The
// old component is released only once the new formats are known.
void DecoderSetUp::setUpDecoding()
{
    // 1.
    m_setupPending = false;
    clearFormats();
    clearPending();
    if (!detectFormats()) {
        // The stream is no longer ready after a dispatched data tag, so set-up stays due and the
        // present component remains.
        m_setupPending = true;
        return;
    }
    // 2.
    if (m_videoCodec == kNoVideo && m_audioFormat == kNoAudio) {
        m_ended = true;
        m_host.postStatus("NetStream.Play.Stop");
        return;
    }
    // 3.
    releaseComponent();
    // 4. With a display the hardware choice decides; without one the
    // software path, unless the platform's decoding is asked for and the
    // formats are ones it plays.
    const bool hardware = hardwareChoice();
    // Remembered so that a later change of the choice can be compared with what this component was
    // built for.
    m_componentHardware = hardware;
    const bool platformFormats = (m_videoCodec == kCodecAvc || m_videoCodec == kNoVideo)
        && (m_audioFormat == kAacSoundWord || m_audioFormat == kPlatformSoundFormat || m_audioFormat == kNoAudio);
    m_decodeMode = kHostDecoding;
    if (m_displayAttached ? hardware : ((m_options & kPlatformDecoding) && platformFormats))
        m_decodeMode = kPlatformRequested;
    // 6. and 7.
    MediaComponent* host = m_host.makeDecoderHost();
    FormatLists lists;
    CapabilityRecord capabilities;
    const bool described = host && host->describeFormats(&lists, &capabilities);
    if (m_decodeMode == kPlatformRequested) {
        if (!host) {
            failDecoding();
            return;
        }
        // On the platform path the host is installed whatever its lists say. formatsListed is
        // called here just for its effect on m_decodeOwnAudio, and configure has the final word.
        m_component = host;
        m_decodeMode = (capabilities.capabilities & kPlatformCapability) ? kHostWithPlatform : kHostDecoding;
        formatsListed(lists);
    } else if (described && formatsListed(lists)) {
        m_component = host;
    } else {
        // The host came with a reference of ours, which must be given back when it is not
        // installed.
        if (host)
            host->release();
        // The placeholder: its configure refuses.
        m_component = new MediaComponent();
    }
    // 7. A component that takes raw PCM but not the stream's format gets
    // it from the stream's own decoder, in the shape that decoder hands out.
    MediaFormat output = m_audioRecord;
    if (m_decodeOwnAudio) {
        MediaFormat input;
        input.codecId = kNoVideo;
        input.outputKind = m_audioFormat;
        input.mediaKind = kMediaKindVideo;
        // When the side decoder does not start, the component is offered the stream's own sound
        // format and the shape in m_audioRecord after all.
        m_decodeOwnAudio = m_side.start(m_host.makeAudioDecoder(), input, &output);
        if (!m_decodeOwnAudio)
            output = m_audioRecord;
    }
    // 8.
    MediaFormat description = m_videoRecord;
    description.codecId = m_videoCodec;
    description.outputKind = m_decodeOwnAudio ? kRawPcm : int32_t(m_audioFormat);
    description.mediaKind = kMediaKindVideo;
    description.maxQueueSpan = int32_t(m_latencyTarget);
    description.eventSink = m_host.eventSink();
    description.allocator = m_host.frameAllocator();
    description.decoderProvider = m_host.decoderProvider();
    description.softwareOnly = hardware ? 0 : 1;
    bool configured = m_component->configure(description, &output);
    // A host with the platform capability that refuses gets one more configure, this time in the
    // plain host mode.
    if (!configured && m_decodeMode == kHostWithPlatform) {
        m_decodeMode = kHostDecoding;
        configured = m_component->configure(description, &output);
    }
    // 9.
    if (!configured) {
        failDecoding();
        return;
    }
    // Taken only after success, since configure may have changed the output format it was given.
    m_audioOutput = output;
    // 10.
    m_state.requestClockResync(m_state.playheadMs());
    m_state.hasAudio = m_audioFormat != kNoAudio;
    m_state.hasVideoCodec = m_videoCodec != kNoVideo;
    // With a buffer time the component's output is held from the start; an unbuffered stream lets
    // it run at once.
    if (m_queue.bufferTime() != 0) {
        m_component->holdOutput();
        m_outputHeld = true;
    }
}

// The component and its samples go first, so the host finds component() null when it is told of
// the failure.
void DecoderSetUp::failDecoding()
{
    releaseComponent();
    clearPending();
    m_host.stopPlaying();
    m_host.postStatus("NetStream.Play.Failed");
    m_host.postStatus("NetStream.Play.Stop");
}

// With V1, A1, A2 in the list the order is A1, A2, V1. A refusal ends only its own round, so V1 is
// still offered when A1 is refused. Refused samples keep their place for the next call.
bool DecoderSetUp::submitPending(MediaComponent& component)
{
    for (const bool video : { false, true }) {
        for (auto at = m_pending.begin(); at != m_pending.end();) {
            MediaSample* sample = *at;
            if ((sample->kind == MediaSample::kVideo) != video) {
                ++at;
                continue;
            }
            if (!component.submit(sample, false))
                break;
            // Erased without a release, unlike in clearPending: the list gives up its reference
            // when the component accepts the sample.
            at = m_pending.erase(at);
        }
    }
    return m_pending.empty();
}

// Leaves m_setupPending alone, so no new component is made until requestSetUp is called.
void DecoderSetUp::stopDecoding()
{
    releaseComponent();
    clearPending();
}

}
