#include "player/display/timelinesound/TimelineSounds.h"

#include "media/sound/SoundEnvelope.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/timelinesound/StreamSoundState.h"
#include "player/loading/parser/ColorRecords.h"
#include "player/loading/parser/StreamParser.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace coreplayer {

namespace {

constexpr double kFramesPerSecond44 = 44100;

// A channel that owns the envelope it plays under, and holds the record it
// reports its position and end to.
class EventChannel final : public media::CSoundChannel {
public:
    using CSoundChannel::CSoundChannel;
    void setOwner(std::shared_ptr<media::SoundPositionListener> owner)
    {
        m_owner = std::move(owner);
        positionListener = m_owner.get();
    }
    void setEnvelope(const SoundInfo& info)
    {
        const int count = std::min<int>(info.envelopeCount, SoundInfo::kMaxEnvelopePoints);
        if (count == 0)
            return;
        m_points.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            m_points[size_t(i)] = {int32_t(info.envelope[i].position), info.envelope[i].leftLevel, info.envelope[i].rightLevel};
        m_envelope = {uint32_t(count), m_points.data()};
        envelope = &m_envelope;
    }

private:
    std::vector<media::SoundEnvelopePoint> m_points;
    media::SoundEnvelope m_envelope;
    std::shared_ptr<media::SoundPositionListener> m_owner;
};

} // namespace

TimelineSounds::TimelineSounds(CorePlayer& player) : m_player(player) { }

TimelineSounds::~TimelineSounds()
{
    for (auto& [timeline, state] : m_streams)
        if (state->handle->timeline)
            stopStreamSound(*state->handle->timeline);
    media::SoundMix* mix = globalsOf(m_player).soundMixIfMade();
    if (!mix)
        return;
    for (const auto& [character, held] : m_defs)
        mix->stopMovie(held.movie);
}

const media::SoundDef* TimelineSounds::definitionOf(ScriptPlayer& movie, const SCharacter& sound)
{
    auto found = m_defs.find(&sound);
    if (found != m_defs.end())
        return found->second.def.get();
    auto def = std::make_unique<media::SoundDef>();
    if (sound.dataLength == INT_MAX || !media::soundDefFromTagBody(sound.data, sound.dataLength, *def))
        return nullptr;
    def->movie = &movie;
    // Its channels' ends are reported (to those with an owner).
    def->completion = 1;
    return m_defs.emplace(&sound, Held {&movie, std::move(def)}).first->second.def.get();
}

bool TimelineSounds::startSound(ScriptThread& timeline, uint16_t id, const Start& how)
{
    ScriptPlayer* movie = timeline.movie();
    SCharacter* sound = movie ? movie->dictionary().find(id) : nullptr;
    return movie && sound && startCharacter(timeline, *movie, *sound, how);
}

bool TimelineSounds::startCharacter(ScriptThread& timeline, ScriptPlayer& movieOfSound, SCharacter& sound, const Start& how)
{
    if (sound.kind != kCharSound)
        return false;
    ScriptPlayer* movie = &movieOfSound;
    const media::SoundDef* def = definitionOf(*movie, sound);
    if (!def)
        return false;
    SecurityContext* context = securityOf(m_player).contextOfKey(timeline.securityContext());
    auto* channel = new EventChannel(&soundHostOf(m_player), securityContextTag(context));
    channel->ownerTag = channel->securityContext;
    channel->def = const_cast<media::SoundDef*>(def);
    channel->completionDef = def;
    channel->ownerThread = &timeline;
    if (how.info) {
        channel->syncFlags = how.info->flags;
        channel->inPoint = int32_t(std::min<uint32_t>(how.info->inPoint, INT_MAX));
        // No out point: to the end.
        channel->outPoint = how.info->outPoint ? int32_t(std::min<uint32_t>(how.info->outPoint, INT_MAX)) : INT_MAX;
        channel->loops = std::max<int32_t>(how.info->loopCount, 1);
        channel->setEnvelope(*how.info);
    } else {
        if (how.offsetSeconds > 0)
            channel->inPoint = int32_t(std::min(how.offsetSeconds * kFramesPerSecond44, double(INT_MAX)));
        if (how.loops > 0)
            channel->loops = how.loops;
    }
    if (how.owner)
        channel->setOwner(how.owner);
    const bool admitted = globalsOf(m_player).soundMix()->addChannel(channel, movie->version());
    channel->release();
    if (admitted)
        ++m_started;
    return admitted;
}

void TimelineSounds::soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body)
{
    switch (code) {
    case kStartSoundTag:
        startSoundTag(timeline, body);
        break;
    case kStartSound2Tag:
        startSound2Tag(timeline, body);
        break;
    case kSoundStreamHeadTag:
    case kSoundStreamHead2Tag:
        soundStreamHead(timeline, code, body);
        break;
    case kSoundStreamBlockTag:
        startStreamSound(timeline, body);
        break;
    default:
        break;
    }
}

bool TimelineSounds::startSoundTag(ScriptThread& timeline, const DataSpan& body)
{
    if (body.empty() || body.length < 3)
        return false;
    StreamParser parser;
    parser.attach(body.data, 0, body.length);
    const uint16_t id = parser.getWord();
    SoundInfo info;
    parser.readSoundInfo(&info);
    if (parser.underrun())
        return false;
    Start how;
    how.info = &info;
    return startSound(timeline, id, how);
}

bool TimelineSounds::startSound2Tag(ScriptThread& timeline, const DataSpan& body)
{
    ScriptPlayer* movie = timeline.movie();
    if (!movie || body.empty())
        return false;
    StreamParser parser;
    parser.attach(body.data, 0, body.length);
    const char* name = parser.readString();
    SoundInfo info;
    parser.readSoundInfo(&info);
    if (!name || parser.underrun())
        return false;
    SCharacter* sound = timeline.seams().characterForClass(*movie, name);
    if (!sound)
        return false;
    Start how;
    how.info = &info;
    return startCharacter(timeline, *movie, *sound, how);
}

void TimelineSounds::play(SObject*, SCharacter* sound, const uint8_t* info, int32_t length)
{
    // The owner of a character is the root timeline of its movie.
    auto* root = sound ? dynamic_cast<ScriptThread*>(sound->owner) : nullptr;
    ScriptPlayer* movie = root ? root->movie() : nullptr;
    if (!movie || !info || length <= 0)
        return;
    StreamParser parser;
    parser.attach(info, 0, length);
    SoundInfo record;
    parser.readSoundInfo(&record);
    if (parser.underrun())
        return;
    Start how;
    how.info = &record;
    startCharacter(*root, *movie, *sound, how);
}

void TimelineSounds::setStreamOwner(const ScriptPlayer& movie, std::shared_ptr<media::SoundPositionListener> owner)
{
    m_streamOwners[&movie] = std::move(owner);
}

void TimelineSounds::movieUnloaded(ScriptPlayer& movie)
{
    m_streamOwners.erase(&movie);
    if (media::SoundMix* mix = globalsOf(m_player).soundMixIfMade())
        mix->stopMovie(&movie);
    std::erase_if(m_defs, [&](const auto& entry) { return entry.second.movie == &movie; });
}

} // namespace coreplayer
