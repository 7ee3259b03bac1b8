// The stream sounds of TimelineSounds: the stream's record, its channel
// started at the first block the frame loop meets, stopped with the
// timeline, and the frame loop's wait for what the stream has played.

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/timelinesound/StreamSoundState.h"
#include "player/display/timelinesound/TimelineSounds.h"
#include "player/loading/sniff/ContentSignatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace coreplayer {

namespace {

constexpr double kOutputRate = 44100;

} // namespace

TimelineSounds::StreamState* TimelineSounds::streamStateOf(ScriptThread& timeline, bool make)
{
    auto found = m_streams.find(&timeline);
    if (found != m_streams.end()) {
        // A timeline gone since: its address belongs to a new one now.
        if (found->second->handle->timeline == &timeline)
            return found->second.get();
        m_streams.erase(found);
    }
    if (!make)
        return nullptr;
    std::erase_if(m_streams, [](const auto& entry) { return !entry.second->handle->timeline; });
    auto state = std::make_unique<StreamState>();
    state->handle = timeline.handle();
    return m_streams.emplace(&timeline, std::move(state)).first->second.get();
}

void TimelineSounds::soundStreamHead(ScriptThread& timeline, uint16_t code, const DataSpan& body)
{
    (void)code;
    if (body.empty() || body.length < 4)
        return;
    StreamState& state = *streamStateOf(timeline, true);
    StreamSoundHead head;
    head.playbackFormat = body.data[0];
    head.streamFormat = body.data[1];
    head.samplesPerBlock = uint16_t(body.data[2] | body.data[3] << 8);
    if (head.codec() == media::SoundCodec::Mp3 && body.length >= 6)
        head.latencySeek = int16_t(uint16_t(body.data[4] | body.data[5] << 8));
    const ScriptPlayer* movie = timeline.movie();
    head.streamedMp3 = movie && movie->contentKind() == ContentKind::Mp3Stream;
    state.head = head;
    state.hasHead = true;
}

void TimelineSounds::startStreamSound(ScriptThread& timeline, const DataSpan& body)
{
    StreamState* state = streamStateOf(timeline, false);
    ScriptPlayer* movie = timeline.movie();
    if (!state || !state->hasHead || state->channel || body.empty() || !movie || !timeline.playing())
        return;
    // A stream plays PCM, ADPCM, MP3, little-endian PCM and the three
    // Nellymoser rates.
    if (uint32_t(state->head.codec()) > uint32_t(media::SoundCodec::Nellymoser) || !media::isSupportedFormatByte(state->head.streamFormat))
        return;
    const StreamParser& tags = timeline.parser();
    TimelineStreamChannel::Start start;
    start.head = state->head;
    start.movie = movie;
    start.bytes = tags.data();
    // A movie's main timeline reads to the end of the movie's buffer, which
    // fills as the movie loads; a sprite's, to its own end.
    start.end = std::max(timeline.isMovieRoot() ? movie->totalLength() : timeline.dataLength(), tags.tagStart());
    // The pump reads on from the block's own tag.
    start.pumpPosition = tags.tagStart();
    // The frame the block is in: the runner counts a frame once its
    // ShowFrame has run.
    start.frame = std::max(timeline.currentFrame() + 1, 0);
    start.restarted = timeline.hasFlag(ScriptThread::kRestarted);
    timeline.clearFlag(ScriptThread::kRestarted);
    const double seconds = m_player.soundBufferTime() > 0 ? m_player.soundBufferTime() : 5;
    const double interval = movie->header().frameInterval();
    start.waitFrames = interval > 0 ? int32_t(std::lround(seconds * 1000 / interval)) : 100;
    start.waitMs = int32_t(seconds * 1000);
    // A streamed MP3's blocks follow no frame count: its frames before this
    // one are taken at the frame rate.
    if (state->head.streamedMp3)
        start.position = int32_t(std::min(interval * start.frame * kOutputRate / 1000, double(INT32_MAX)));
    SecurityContext* context = securityOf(m_player).contextOfKey(timeline.securityContext());
    // The event sounds the pump starts are the timeline's, as the frame
    // loop's are.
    start.definitions = &m_definitions;
    start.events = {&soundHostOf(m_player), securityContextTag(context), &timeline, movie, movie->version()};
    auto* channel = new TimelineStreamChannel(&soundHostOf(m_player), securityContextTag(context), start);
    channel->ownerTag = channel->securityContext;
    channel->ownerThread = &timeline;
    if (auto owner = m_streamOwners.find(movie); owner != m_streamOwners.end() && timeline.isMovieRoot())
        channel->setOwner(owner->second);
    state->applied = transformOf(timeline);
    if (!(state->applied == media::SoundXform {}))
        channel->setTransform(state->applied);
    publish(timeline, *channel);
    if (!globalsOf(m_player).soundMix()->addChannel(channel, movie->version())) {
        channel->release();
        return;
    }
    state->channel = channel;
    state->heldFrames = 0;
}

void TimelineSounds::publish(ScriptThread& timeline, TimelineStreamChannel& channel)
{
    const ScriptPlayer* movie = timeline.movie();
    channel.publish(timeline.dataLength(), movie ? movie->framesLoaded() : 0, movie && movie->fullyLoaded(), playerNowMs(m_player));
}

void TimelineSounds::movieDataMoved(ScriptPlayer& movie, const uint8_t* bytes, int32_t length)
{
    SoundLockIfMixing hold(globalsOf(m_player).soundMixIfMade());
    for (auto& [timeline, state] : m_streams)
        if (state->channel && state->channel->movie() == &movie)
            state->channel->moveData(bytes, length);
}

bool TimelineSounds::startedByPump(ScriptThread& timeline)
{
    StreamState* state = streamStateOf(timeline, false);
    if (!state || !state->channel)
        return false;
    SoundLockIfMixing hold(globalsOf(m_player).soundMixIfMade());
    return state->channel->mixer && state->channel->takesStartSound(timeline.parser().tagStart());
}

bool TimelineSounds::streamSoundPlaying(ScriptThread& timeline)
{
    const StreamState* state = streamStateOf(timeline, false);
    return state && state->channel && state->channel->mixer && !state->channel->stopping;
}

void TimelineSounds::stopStreamSound(ScriptThread& timeline)
{
    StreamState* state = streamStateOf(timeline, false);
    if (!state || !state->channel)
        return;
    TimelineStreamChannel* channel = state->channel;
    state->channel = nullptr;
    if (media::SoundMix* mix = globalsOf(m_player).soundMixIfMade()) {
        // Under the mixer's lock: no pump runs once this returns.
        KKgc::PlatformCriticalSectionLock hold(mix->owner()->soundLock());
        channel->stop();
    }
    channel->release();
}

bool TimelineSounds::holdsBack(ScriptThread& timeline, bool& synced)
{
    StreamState* state = streamStateOf(timeline, false);
    if (!state || !state->channel)
        return false;
    TimelineStreamChannel& channel = *state->channel;
    media::SoundMix* mix = globalsOf(m_player).soundMixIfMade();
    if (!mix || !channel.mixer || channel.stopping) {
        // Played out or refused: the next block starts it again.
        stopStreamSound(timeline);
        return false;
    }
    publish(timeline, channel);
    // The volume and pan script code gave the timeline's stream.
    if (const media::SoundXform wanted = transformOf(timeline); !(wanted == state->applied)) {
        KKgc::PlatformCriticalSectionLock hold(mix->owner()->soundLock());
        channel.setTransform(wanted);
        state->applied = wanted;
    }
    // The first playing stream of the frame's walk sets the pace: its
    // timeline moves on once its current frame has been heard, so the
    // frame shown is the one whose block is playing. Any other waits only
    // while its stream is behind its frame.
    const bool paces = !synced;
    synced = true;
    const int32_t heard = mix->streamFramePosition(&channel);
    if ((paces ? heard > timeline.currentFrame() : heard >= timeline.currentFrame()) || state->heldFrames >= kMaxHeldFrames) {
        state->heldFrames = 0;
        return false;
    }
    ++state->heldFrames;
    return true;
}

} // namespace coreplayer
