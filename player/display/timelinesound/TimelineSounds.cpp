/*
 * Turns sound tags, button sounds and direct start requests into mixer channels. The event-sound
 * routes each resolve a character and end in startCharacter, which fetches the shared definition,
 * builds a channel, gives it the combined transform of the timeline and its ancestors, and offers
 * it to the mixer. The definitions are shared with stream pumps on the mixer's thread, so they are
 * touched under the sound lock once a mixer exists. Teardown stops a movie's channels before the
 * definitions they play from are dropped.
 */
#include "player/display/timelinesound/TimelineSounds.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/timelinesound/EventSoundChannel.h"
#include "player/display/timelinesound/StreamSoundState.h"
#include "player/loading/parser/ColorRecords.h"
#include "player/loading/parser/StreamParser.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace coreplayer {

TimelineSounds::TimelineSounds(CorePlayer& player) : m_player(player) { }

namespace {

// The timeline whose node is 'node' itself (not a shape's shared one).
ScriptThread* ownTimelineOf(const SObject* node)
{
    auto* timeline = node ? dynamic_cast<ScriptThread*>(node->timeline()) : nullptr;
    // A node can report a timeline that belongs to another node. Without this test that timeline's
    // transform would be combined or pushed again for each node that shares it.
    return timeline && timeline->displayNode() == node ? timeline : nullptr;
}

// The sprite's stream-sound transform, then the timeline's own (the legacy
// Sound's).
media::SoundXform ownTransformOf(ScriptThread& timeline)
{
    media::SoundXform xform;
    media::combineXform(xform, timeline.streamSoundTransform(), timeline.soundXform());
    return xform;
}

} // namespace

media::SoundXform TimelineSounds::transformOf(ScriptThread& timeline)
{
    // The timeline's own, then each ancestor clip's outward; the mixer
    // applies the player's on top. Main thread only: it walks the nodes.
    media::SoundXform xform = ownTransformOf(timeline);
    // Starts at the parent because the timeline's own transform is already in xform. Nodes without
    // a timeline of their own add nothing.
    for (SObject* node = timeline.displayNode() ? timeline.displayNode()->parent() : nullptr; node; node = node->parent())
        if (ScriptThread* ancestor = ownTimelineOf(node))
            media::combineXform(xform, xform, ownTransformOf(*ancestor));
    return xform;
}

void TimelineSounds::transformChanged(ScriptThread& timeline)
{
    // With no mixer there is no channel to update; a sound started later works out its transform
    // in startCharacter.
    media::SoundMix* mix = globalsOf(m_player).soundMixIfMade();
    if (!mix)
        return;
    pushTransform(*mix, timeline);
    // Every descendant clip plays under this one's transform too.
    SObject* top = timeline.displayNode();
    // A depth-first walk without recursion, parents before children. With children A and B under
    // top, and A1 under A, it visits A, A1, B, then climbs back to top and ends.
    for (SObject* node = top ? top->firstChild() : nullptr; node && node != top;) {
        if (ScriptThread* below = ownTimelineOf(node))
            pushTransform(*mix, *below);
        if (node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Climbs from a finished branch until some node has a next sibling. Stopping at top keeps
        // the walk out of top's own siblings, which this change does not affect.
        while (node && node != top && !node->nextSibling())
            node = node->parent();
        if (node && node != top)
            node = node->nextSibling();
    }
}

void TimelineSounds::pushTransform(media::SoundMix& mix, ScriptThread& timeline)
{
    const media::SoundXform xform = transformOf(timeline);
    mix.setTimelineTransform(&timeline, xform);
    // Passing false asks for no new state: a timeline without a stream has nothing to record. The
    // copy in applied is kept equal to what the mixer was just given.
    if (StreamState* state = streamStateOf(timeline, false); state && state->channel)
        state->applied = xform;
}

TimelineSounds::~TimelineSounds()
{
    for (auto& [timeline, state] : m_streams)
        if (state->handle->timeline)
            stopStreamSound(*state->handle->timeline);
    media::SoundMix* mix = globalsOf(m_player).soundMixIfMade();
    if (!mix)
        return;
    // The movie pointers are copied out so that the sound lock covers only the reading of the map.
    // The channels must be stopped within this destructor, because m_definitions is destroyed
    // right after its body.
    std::vector<const void*> movies;
    {
        SoundLockIfMixing hold(globalsOf(m_player).soundMixIfMade());
        movies = m_definitions.movies();
    }
    for (const void* movie : movies)
        mix->stopMovie(movie);
}

const media::SoundDef* TimelineSounds::definitionOf(ScriptPlayer& movie, const SCharacter& sound)
{
    // The lookup may insert into the map, which a pump can be using at the same moment. The
    // returned pointer outlives the lock, since entries leave only through forget or with the map.
    SoundLockIfMixing hold(globalsOf(m_player).soundMixIfMade());
    return m_definitions.define(&movie, sound.id, sound.data, sound.dataLength);
}

void TimelineSounds::soundDefined(const SCharacter& sound)
{
    // The owner of a character is the root timeline of its movie.
    auto* root = dynamic_cast<ScriptThread*>(sound.owner);
    // The result is dropped on purpose: the call is made to fill m_definitions, where a pump looks
    // the sound up by id.
    if (ScriptPlayer* movie = root ? root->movie() : nullptr)
        definitionOf(*movie, sound);
}

bool TimelineSounds::startSound(ScriptThread& timeline, uint16_t id, const Start& how)
{
    ScriptPlayer* movie = timeline.movie();
    SCharacter* sound = movie ? movie->dictionary().find(id) : nullptr;
    return movie && sound && startCharacter(timeline, *movie, *sound, how);
}

bool TimelineSounds::startCharacter(ScriptThread& timeline, ScriptPlayer& movieOfSound, SCharacter& sound, const Start& how)
{
    // An id or a class name can lead to a character of another kind, whose data must not be parsed
    // as a sound.
    if (sound.kind != kCharSound)
        return false;
    ScriptPlayer* movie = &movieOfSound;
    const media::SoundDef* def = definitionOf(*movie, sound);
    if (!def)
        return false;
    SecurityContext* context = securityOf(m_player).contextOfKey(timeline.securityContext());
    auto* channel = new EventSoundChannel(&soundHostOf(m_player), securityContextTag(context), *def, &timeline, how);
    // Not linked yet: no lock.
    if (const media::SoundXform xform = transformOf(timeline); !(xform == media::SoundXform {}))
        channel->setTransform(xform);
    const bool admitted = globalsOf(m_player).soundMix()->addChannel(channel, movie->version());
    // The creator's reference goes on both outcomes, so the channel must not be used below; only
    // an admitted one is counted.
    channel->release();
    if (admitted)
        ++m_started;
    return admitted;
}

void TimelineSounds::soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body)
{
    switch (code) {
    case kStartSoundTag:
        // Starting a sound the pump has started, or will start, would play it twice.
        if (!startedByPump(timeline))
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
    // Two bytes of id and at least one of the record; a record cut off later is caught by the
    // underrun test.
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
    // A pointer to a local is enough, as the channel's constructor copies what it needs before
    // startSound returns.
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
    // The class name replaces the id lookup of StartSound; startCharacter still checks the kind of
    // what comes back.
    SCharacter* sound = timeline.seams().characterForClass(*movie, name);
    if (!sound)
        return false;
    Start how;
    how.info = &info;
    return startCharacter(timeline, *movie, *sound, how);
}

// The button is ignored: the root timeline of the sound's movie supplies the security context and
// the transform, and becomes the channel's owner.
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
    // Replaces an earlier owner of the same movie. The shared pointer keeps the listener alive
    // until then or until movieUnloaded erases it.
    m_streamOwners[&movie] = std::move(owner);
}

void TimelineSounds::movieUnloaded(ScriptPlayer& movie)
{
    m_streamOwners.erase(&movie);
    // Its stream channels too: no pump defines a sound of it after this.
    if (media::SoundMix* mix = globalsOf(m_player).soundMixIfMade())
        mix->stopMovie(&movie);
    // Comes after stopMovie because channels hold plain pointers to these definitions. It runs
    // without a mixer too, as definitions can be made before one exists.
    SoundLockIfMixing hold(globalsOf(m_player).soundMixIfMade());
    m_definitions.forget(&movie);
}

} // namespace coreplayer
