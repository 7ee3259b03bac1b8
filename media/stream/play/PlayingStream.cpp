#include "media/stream/play/PlayingStream.h"

#include "media/stream/buffer/BufferNotices.h"
#include "media/stream/play/TagSamples.h"

#include <algorithm>
#include <mutex>

namespace media::stream {

namespace {

// A video command frame (frame type 5) carries no picture of a codec.
bool isCommand(const KmxTag& tag) { return tag.dataSize() >= 2 && (tag.data()[0] >> 4) == 5; }

} // namespace

PlayingStream::PlayingStream(KmxTagQueue& queue, StreamPlayState& state, DecodingHost& host, StreamStatusTarget& status)
    : m_queue(queue), m_state(state), m_host(host), m_status(status), m_setUp(queue, state, host)
{
    m_sound.setFormatWait(&m_events.audioFormatWaiting());
}

PlayingStream::~PlayingStream()
{
    std::lock_guard delivery(m_deliveryLock);
    m_sound.detach();
    m_directAudio.manage(false, nullptr);
    releaseCurrent();
    const std::vector<StreamDisplay*> displays = std::move(m_displays);
    for (StreamDisplay* display : displays)
        display->streamGone();
}

int32_t PlayingStream::componentDroppedFrames() const
{
    MediaComponent* component = m_setUp.component();
    if (!component)
        return -1;
    ComponentStatistics statistics;
    component->queryStatistics(&statistics);
    return statistics.droppedFrames;
}

void PlayingStream::dropComponent()
{
    std::lock_guard delivery(m_deliveryLock);
    m_sound.detach();
    m_audioUnavailable = false;
    releaseCurrent();
    m_setUp.stopDecoding();
    m_events.takeFailure();
    m_events.audioFormatAdopted();
    m_setUp.requestSetUp();
    m_deliveredCodec = kNoVideo;
    m_rebuildRequested = false;
    m_rebuildForAudio = false;
    m_endOfStreamSent = false;
}

void PlayingStream::restartDecoding()
{
    m_host.stopDelivery();
    dropComponent();
    m_queue.trimVideoToKeyframe(m_setUp.audioFormat() != kNoAudio);
}

void PlayingStream::restart()
{
    dropComponent();
    m_savedAvcConfig.reset();
    m_savedAacConfig.reset();
    m_firstFramePending = true;
    m_seekComplete = false;
    m_videoWidth = m_videoHeight = 0;
}

bool PlayingStream::hasDisplay(const StreamDisplay* display) const
{
    return std::find(m_displays.begin(), m_displays.end(), display) != m_displays.end();
}

void PlayingStream::attachDisplay(StreamDisplay* display)
{
    if (std::find(m_displays.begin(), m_displays.end(), display) == m_displays.end())
        m_displays.push_back(display);
    m_videoWidth = m_videoHeight = 0;
    displaysChanged();
    if (m_setUp.component() && m_setUp.hardwareChoice() != m_setUp.componentHardwareChoice()) {
        restartDecoding();
        ++m_restarts;
    }
}

void PlayingStream::detachDisplay(StreamDisplay* display)
{
    std::erase(m_displays, display);
    displaysChanged();
}

void PlayingStream::displaysChanged()
{
    m_setUp.setDisplay(!m_displays.empty(), !m_displays.empty() && m_displays.front()->hardwarePlane());
}

void PlayingStream::setSoundOutput(StreamSoundOutput* output, StreamAudioClock* clock, int32_t contentVersion)
{
    m_soundOutput = output;
    m_clock = clock;
    m_contentVersion = contentVersion;
}

void PlayingStream::setSoundTransform(const SoundXform& xform)
{
    {
        // A delivery pass reads it for the unbuffered player.
        std::lock_guard delivery(m_deliveryLock);
        m_soundTransform = xform;
    }
    m_sound.setTransform(xform);
}

void PlayingStream::setOwnerTransform(const SoundXform* xform)
{
    const std::optional<SoundXform> owner = xform ? std::optional<SoundXform>(*xform) : std::nullopt;
    if (owner == m_ownerTransform)
        return;
    {
        std::lock_guard delivery(m_deliveryLock);
        m_ownerTransform = owner;
    }
    if (!m_soundTransform)
        m_sound.setTransform(owner.value_or(SoundXform()));
}

void PlayingStream::attachAudio()
{
    m_sound.detach();
    m_audioUnavailable = false;
    MediaComponent* component = m_setUp.component();
    if (!component || m_setUp.audioFormat() == kNoAudio || m_directAudio.active())
        return;
    const MediaFormat& pcm = m_setUp.audioOutput();
    const int32_t format = StreamSoundChannel::channelFormatFor(pcm.sampleRate, pcm.channelCount, pcm.bytesPerSample);
    SoundMix* mix = m_soundOutput ? m_soundOutput->soundMix() : nullptr;
    if (mix && m_clock && format >= 0
        && m_sound.attach(*mix, m_soundOutput->soundHost(), component, uint32_t(format), *m_clock,
                          channelTransform(), m_contentVersion))
        return;
    dropAudio();
}

void PlayingStream::manageDirectAudio()
{
    const bool keepBuffered = (m_setUp.streamOptions() & DecoderSetUp::kKeepBufferedAtZero) != 0;
    const bool want = m_setUp.directMode() && m_soundOutput && !keepBuffered;
    {
        std::lock_guard delivery(m_deliveryLock);
        if (!m_directAudio.manage(want, want ? m_soundOutput->soundHost() : nullptr, want ? m_host.soundDecoders() : nullptr))
            return;
        if (want) {
            m_sound.detach();
            return;
        }
    }
    // Back from direct mode: the component still holds the audio it had
    // decoded before, which the mix would play now, seconds out of date.
    // Decoding starts again from the buffered tags (outside the delivery
    // lock: a feeder thread stops first), and set-up's channel plays them.
    if (m_setUp.component() && m_setUp.audioFormat() != kNoAudio)
        restartDecoding();
}

bool PlayingStream::toDirectAudio() const
{
    return m_directAudio.active() && m_setUp.directMode() && m_setUp.decodeMode() == DecoderSetUp::kHostDecoding;
}

void PlayingStream::dropAudio()
{
    m_audioUnavailable = true;
    m_state.hasAudio = false;
    std::lock_guard hold(m_queue.lock());
    while (m_queue.take(KmxTag::kAudioTrack))
        ++m_droppedAudio;
}

void PlayingStream::post(const char* code, std::optional<std::string> description)
{
    StreamStatus status;
    status.code = code;
    status.description = std::move(description);
    m_status.dispatchStatus(status);
}

int PlayingStream::deliverTags()
{
    std::lock_guard delivery(m_deliveryLock);
    // The codec set-up chose, until a change is adopted.
    if (m_deliveredCodec == kNoVideo)
        m_deliveredCodec = m_setUp.videoCodec();
    int delivered = 0;
    if (MediaComponent* component = m_setUp.component(); !component || !m_setUp.submitPending(*component))
        return delivered;
    for (;;) {
        MediaComponent* component = m_setUp.component();
        if (!component)
            return delivered;
        std::unique_ptr<KmxTag> data;
        std::unique_ptr<KmxTag> directAudio;
        bool sideAudio = false;
        {
            std::unique_lock<std::recursive_mutex> directHold = m_setUp.lockDirect();
            std::lock_guard hold(m_queue.lock());
            const int track = nextTrack();
            if (track < 0) {
                // Everything went and no more comes: the decoders may let
                // out what they hold back.
                if (m_queue.endOfInput() && !m_endOfStreamSent) {
                    // What the stream's own audio decoder holds back goes
                    // ahead (the component's queue takes it in time).
                    if (m_setUp.decodeOwnAudio()) {
                        m_setUp.endSideAudio();
                        m_setUp.submitPending(*component);
                    }
                    component->endOfStream();
                    m_endOfStreamSent = true;
                }
                return delivered;
            }
            m_endOfStreamSent = false;
            const KmxTag* head = m_setUp.headOf(track);
            if (track == KmxTag::kAudioTrack && m_audioUnavailable) {
                takeHead(track, false);
                ++m_droppedAudio;
                continue;
            }
            if (track == KmxTag::kDataTrack || track == KmxTag::kOtherTrack) {
                data = takeHead(track);
            } else if (track == KmxTag::kAudioTrack && toDirectAudio()) {
                directAudio = takeHead(track);
                // An empty tag: the stream has no audio (for now).
                if (directAudio->dataSize() == 0)
                    m_state.hasAudio = false;
                saveConfiguration(*directAudio);
            } else {
                if (track == KmxTag::kVideoTrack && head->dataSize() >= 1 && !isCommand(*head)
                    && head->codecId() != m_deliveredCodec && !adoptCodecChange(*component, *head))
                    return delivered;
                const CodecChange audioChange = track == KmxTag::kAudioTrack && isAudioFormatChange(*head)
                    ? adoptAudioChange(*component, *head) : CodecChange::kAdopted;
                if (audioChange == CodecChange::kWait)
                    return delivered;
                if (audioChange == CodecChange::kRebuild) {
                    if (!m_rebuildRequested) {
                        // What the decoders hold back comes out, and once
                        // the channel played it all the rebuild may run.
                        m_starvedAtChange = m_sound.attached() ? m_sound.state().starvedPulls : 0;
                        component->endOfStream();
                    }
                    requestRebuild(head->timestamp(), true);
                    return delivered;
                }
                if (track == KmxTag::kAudioTrack && m_setUp.decodeOwnAudio()) {
                    // Decoded here; its PCM reaches the component through
                    // the pending samples, before any later tag.
                    if (!m_setUp.decodeSideAudio(*head))
                        return delivered;
                    sideAudio = true;
                } else {
                    // A copy goes; the tag itself stays at the head until
                    // the component took it, so a refused one is not lost.
                    MediaSample* sample = sampleOfTag(*head);
                    if (!component->submit(sample, false)) {
                        sample->release();
                        return delivered;
                    }
                }
                m_host.recordDecodeInput(*head);
                saveConfiguration(*head);
                takeHead(track);
            }
        }
        if (data && data->kind() == KmxTag::kData)
            m_host.dispatchDataTag(std::move(data));
        // Outside the queues' locks: the player works its own output.
        // The unbuffered player plays it under the transform the channel
        // would: the stream's, else its owner clip's.
        if (directAudio) {
            const SoundXform* transform = channelTransform();
            m_directAudio.deliver(*directAudio, transform ? std::optional<SoundXform>(*transform) : std::nullopt);
        }
        ++delivered;
        if (sideAudio && !m_setUp.submitPending(*component))
            return delivered;
    }
}

int PlayingStream::nextTrack()
{
    if (!m_setUp.directMode())
        return m_queue.earliestTrack();
    DirectTagQueue& direct = *m_setUp.directQueue();
    // A disposable picture with a later one queued is not decoded.
    while (const KmxTag* video = direct.head(KmxTag::kVideoTrack)) {
        if (!video->next || !DirectTagQueue::isDisposable(*video))
            break;
        direct.pop(KmxTag::kVideoTrack, video->timestamp());
    }
    int earliest = -1;
    for (int track = 0; track < KmxTag::kTrackCount; ++track) {
        const KmxTag* head = direct.head(track);
        if (head && (earliest < 0 || head->timestamp() < direct.head(earliest)->timestamp()))
            earliest = track;
    }
    return earliest;
}

std::unique_ptr<KmxTag> PlayingStream::takeHead(int track, bool forDecoder)
{
    if (!m_setUp.directMode())
        return forDecoder ? m_queue.takeForDecoder() : m_queue.take(track);
    std::unique_ptr<KmxTag> tag = m_setUp.directQueue()->pop(track, m_setUp.headOf(track)->timestamp());
    if (!forDecoder)
        return tag;
    if (track == KmxTag::kAudioTrack) {
        m_state.deliveredAudioTime = tag->timestamp();
        m_state.hasAudio = true;
    } else if (track == KmxTag::kVideoTrack) {
        m_state.deliveredVideoTime = tag->timestamp();
        if (tag->dataSize() > 0 && !isCommand(*tag))
            m_state.hasVideoCodec = true;
    }
    return tag;
}

void PlayingStream::saveConfiguration(const KmxTag& tag)
{
    const TagConfiguration kind = configurationOf(tag);
    if (kind == TagConfiguration::kAvc)
        m_savedAvcConfig = tag.clone();
    else if (kind == TagConfiguration::kAac)
        m_savedAacConfig = tag.clone();
}

void PlayingStream::replayConfigs()
{
    std::unique_lock<std::recursive_mutex> directHold = m_setUp.lockDirect();
    std::lock_guard hold(m_queue.lock());
    const auto replay = [&](const std::unique_ptr<KmxTag>& saved, int track, TagConfiguration kind) {
        const KmxTag* head = m_setUp.headOf(track);
        if (!saved || (head && configurationOf(*head) == kind))
            return;
        std::unique_ptr<KmxTag> copy = saved->clone();
        copy->setTimestamp(head ? head->timestamp() : m_state.streamTimeMs());
        m_setUp.addPending(sampleOfTag(*copy));
    };
    if (m_setUp.videoCodec() == kCodecAvc)
        replay(m_savedAvcConfig, KmxTag::kVideoTrack, TagConfiguration::kAvc);
    if (m_setUp.audioFormat() == kAacSoundWord)
        replay(m_savedAacConfig, KmxTag::kAudioTrack, TagConfiguration::kAac);
}

bool PlayingStream::isAudioFormatChange(const KmxTag& head) const
{
    const int32_t flags = m_setUp.audioFlags();
    return head.dataSize() >= 1 && flags != kNoAudio && head.data()[0] != flags;
}

void PlayingStream::requestRebuild(uint32_t at, bool forAudio)
{
    if (m_rebuildRequested)
        return;
    m_rebuildAt = at;
    m_rebuildForAudio = forAudio;
    m_rebuildRequested = true;
}

PlayingStream::CodecChange PlayingStream::adoptAudioChange(MediaComponent& component, const KmxTag& head)
{
    // The stream's own audio decoder was set up for one format.
    if (m_setUp.decodeOwnAudio())
        return CodecChange::kRebuild;
    const int32_t flags = head.data()[0];
    const int32_t format = flags & 0xF0;
    FormatLists lists;
    component.describeFormats(&lists, nullptr);
    const auto end = lists.audioFormats.begin() + std::min<size_t>(lists.audioCount, lists.audioFormats.size());
    const bool listed = std::find(lists.audioFormats.begin(), end, format) != end;
    // Whether the component adopts it in place (the decoder host does,
    // unless the new format is AAC).
    MediaFormat description = m_setUp.videoFormat();
    description.codecId = m_setUp.videoCodec();
    description.outputKind = format;
    description.mediaKind = kMediaKindVideo;
    if (!listed || !component.outputFormat(description, nullptr))
        return CodecChange::kRebuild;
    // The change goes ahead of the tag; the decoder lets out what it holds
    // of the old format before it takes the new one.
    MediaSample* change = MediaSample::marker(MediaSample::kAudioFormatChange, head.timestamp());
    change->audioFormat = uint32_t(format);
    change->codec = DecoderSetUp::sampleRateOf(flags);
    change->channels = uint32_t((flags & 1) ? 2 : 1) | uint32_t((flags & 2) ? 2 : 1) << 8;
    if (!component.submit(change, false)) {
        change->release();
        return CodecChange::kWait;
    }
    m_setUp.commitAudioFlags(flags);
    return CodecChange::kAdopted;
}

void PlayingStream::adoptAudioOutput()
{
    StreamFailureSink::AudioFormat format;
    if (!m_events.takeAudioFormat(&format))
        return;
    m_setUp.setAudioOutput(format.rate, uint8_t(format.channels), uint8_t(format.bytesPerSample));
    const int32_t channelFormat = StreamSoundChannel::channelFormatFor(format.rate, format.channels, format.bytesPerSample);
    if (channelFormat >= 0) {
        m_sound.adoptFormat(uint32_t(channelFormat));
    } else if (m_sound.attached()) {
        // A rate the mix does not play: the stream goes on as video only.
        m_sound.detach();
        dropAudio();
    }
    m_events.audioFormatAdopted();
}

bool PlayingStream::adoptCodecChange(MediaComponent& component, const KmxTag& head)
{
    const int32_t codec = head.codecId();
    FormatLists lists;
    component.describeFormats(&lists, nullptr);
    const bool listed = std::find(lists.videoCodecs.begin(), lists.videoCodecs.end(), codec) != lists.videoCodecs.end();
    MediaFormat format = m_setUp.videoFormat();
    format.codecId = codec;
    if (!listed || m_deliveredCodec == kNoVideo || !component.outputFormat(format, nullptr)) {
        requestRebuild(head.timestamp(), false);
        return false;
    }
    MediaSample* change = MediaSample::marker(MediaSample::kVideoFormatChange, head.timestamp());
    change->videoCodecId = uint32_t(codec);
    if (!component.submit(change, false)) {
        change->release();
        return false;
    }
    m_deliveredCodec = codec;
    return true;
}

bool PlayingStream::frameStep(uint32_t now)
{
    manageDirectAudio();
    m_directAudio.clockTick();
    // The sound came to the new format of a change adopted in place.
    adoptAudioOutput();
    // A codec the component cannot adopt: once the pictures before it are
    // due, it goes, and set-up starts again from the tag that carried the
    // change.
    const bool playedOut = m_rebuildForAudio && m_sound.attached() && m_sound.state().starvedPulls != m_starvedAtChange;
    if (m_rebuildRequested && (m_state.streamTimeMs() >= m_rebuildAt || playedOut)) {
        // An audio change starts the video again at a keyframe: the new
        // component cannot go on from the old one's pictures.
        if (m_rebuildForAudio)
            restartDecoding();
        else {
            m_host.stopDelivery();
            dropComponent();
        }
        ++m_rebuilds;
    }
    // 2. Notices before pictures.
    postPending(m_queue, m_state, now, m_status);
    // 4. A failure the component reported ends its decoding.
    if (m_setUp.component() && m_events.takeFailure()) {
        m_host.stopDelivery();
        std::lock_guard delivery(m_deliveryLock);
        m_sound.detach();
        m_audioUnavailable = false;
        releaseCurrent();
        m_setUp.failDecoding();
        return false;
    }
    // 5. Set-up.
    if (m_setUp.setupPending()) {
        if (!m_setUp.readyToDecode())
            return false;
        {
            std::lock_guard delivery(m_deliveryLock);
            m_setUp.setUpDecoding();
            if (m_setUp.component())
                replayConfigs();
        }
        if (m_setUp.setupPending() || !m_setUp.component())
            return false;
        m_firstFramePending = true;
        attachAudio();
    }
    // 6. and 7.
    MediaComponent* component = m_setUp.component();
    if (m_setUp.ended() || !component)
        return false;
    // The feeder's pass and the component's, at this fixed point (a feeder
    // thread and the host's threads run theirs themselves).
    if (!m_feederThread) {
        deliverTags();
        m_host.runPasses(component);
    }
    // 8. The clock jumps to a resync target at once (no audio clock here);
    // an unbuffered stream has no target to wait for. Under the queue's
    // lock: the connection's threads read the clock there as they queue,
    // and give a waiting resync its target.
    {
        const bool direct = m_setUp.directMode();
        std::lock_guard hold(m_queue.lock());
        if (m_state.clockResyncPending && direct) {
            m_state.clockResyncPending = false;
            m_state.clockTarget = StreamPlayState::kNone;
        } else if (m_state.clockResyncPending && m_state.clockTarget != StreamPlayState::kNone) {
            m_state.streamTime = m_state.clockTarget / 1000.0;
            m_state.clockResyncPending = false;
            m_state.clockTarget = StreamPlayState::kNone;
        }
    }
    // 13. The picture due now.
    const bool shown = takeAndShowFrame(m_state.streamTimeMs());
    // 15.
    if (m_seekComplete) {
        const std::string target = std::to_string(m_completedTarget);
        if (m_completedStep)
            post("NetStream.Step.Complete", "Step Complete" + target);
        else
            post("NetStream.Seek.Complete", "Seek Complete " + target);
        m_seekComplete = false;
    }
    return shown;
}

bool PlayingStream::takeAndShowFrame(uint32_t time)
{
    MediaComponent* component = m_setUp.component();
    // What the connection's threads change as they queue, read under the
    // queue's lock.
    bool filling, awaitingTarget;
    {
        std::lock_guard hold(m_queue.lock());
        const bool finished = (m_state.progressive || m_state.appendedBytes) ? m_queue.endOfInput() : m_state.stopped;
        filling = m_queue.bufferTime() != 0 && m_queue.buffering() && !finished;
        awaitingTarget = m_state.clockResyncPending && m_state.clockTarget == StreamPlayState::kNone;
    }
    // 1. While buffering only a first picture shows.
    if (filling && !m_firstFramePending)
        return false;
    // 2. Unbuffered without audio, or with its audio played apart:
    // every decoded picture is due.
    if (m_setUp.directMode() && (m_setUp.audioFormat() == kNoAudio || m_directAudio.active()))
        time = 0x7FFFFFFE;
    // 3.
    if (awaitingTarget)
        return false;
    DecodedFrame frame;
    if (!component->takeFrame(int32_t(std::min<uint32_t>(time, 0x7FFFFFFE)), &frame, m_firstFramePending))
        return false;
    if (m_state.seeking || m_state.stepping) {
        m_seekComplete = m_state.seekTarget != StreamPlayState::kNone && uint32_t(frame.timestamp) >= m_state.seekTarget;
        m_completedTarget = m_state.seekTarget;
        m_completedStep = m_state.stepping;
        m_state.seeking = m_state.stepping = false;
        m_state.seekTarget = StreamPlayState::kNone;
    }
    // 4.
    if (!frame.hasContent())
        return false;
    // 5.
    m_state.lastFrameShown = uint32_t(frame.timestamp);
    m_firstFramePending = false;
    if (!m_displays.empty() && !m_displays.front()->showFrame(frame)) {
        component->releaseFrame(&frame);
        return false;
    }
    releaseCurrent();
    m_current = frame;
    m_host.pictureShown(frame.width, frame.height);
    if (frame.width && frame.height && (frame.width != m_videoWidth || frame.height != m_videoHeight))
        reportDimensionChange(frame.width, frame.height);
    return true;
}

void PlayingStream::reportDimensionChange(int32_t width, int32_t height)
{
    m_videoWidth = width;
    m_videoHeight = height;
    post("NetStream.Video.DimensionChange");
}

void PlayingStream::releaseCurrent()
{
    if (m_current.hasContent() && m_setUp.component())
        m_setUp.component()->releaseFrame(&m_current);
    m_current.clear();
}

}
