// Class 500's dispatch, target resolution, transforms, attach, stop,
// durations, positions and loads.

#include "player/display/soundnatives/LegacySoundNatives.h"
#include "player/display/soundnatives/LegacySoundLoads.h"
#include "player/display/soundnatives/LegacySoundOwner.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/sound/SoundDef.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/display/character/SCharacter.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/timelinesound/TimelineSounds.h"
#include "player/loading/synthetic/SoundMovies.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::PreconvertedArgs;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// Shared time base: the sample positions this code reads from and gives to a Sound's owner count
// at this rate, and durationMs() scales sample counts up to it before turning them into
// milliseconds.
constexpr double kOutputRate = 44100;

// The transform members in the order they are read and written.
struct XformMember {
    const char* name;
    // A pointer to member, so readTransform() and writeTransform() share one table and cannot
    // disagree on which name goes with which field.
    int32_t media::SoundXform::*field;
};
constexpr XformMember kXformMembers[] = {
    {"ll", &media::SoundXform::leftToLeft},
    {"lr", &media::SoundXform::leftToRight},
    {"rr", &media::SoundXform::rightToRight},
    {"rl", &media::SoundXform::rightToLeft},
};

// Prototype flag: "id3", "duration" and "position" are installed.
constexpr uint32_t kPreparedPrototype = 0x10000;

// Runs when the script object gives up its native data. The owner is shared with started sounds,
// so it can outlive the payload; it has to be told to forget the Sound before the payload drops
// its reference.
void deletePayload(ScriptObject*, void* data)
{
    auto* payload = static_cast<LegacySoundNatives::Payload*>(data);
    // Channels still playing report to nobody.
    if (payload->owner)
        payload->owner->forget();
    delete payload;
}

// A legacy movie's security context; none for a movie running VM code,
// whose context word is a key of the VM's own.
SecurityContext* contextOf(CorePlayer& player, const ScriptThread& timeline)
{
    return securityOf(player).contextOfKey(timeline.securityContext());
}

// Whether the running code's context reaches a channel's context tag,
// decided for the linked channels' contexts before the mixer walks them
// under its lock (tag 0, no context, always).
std::function<bool(int32_t)> reachable(CorePlayer& player, media::SoundMix& mix)
{
    SecurityContext* current = securityOf(player).currentSecurityContext();
    // Tag 0 and the running code's own tag are in the list from the start, so neither needs an
    // access check. With no current context the loop below adds nothing.
    std::vector<int32_t> allowed {0, securityContextTag(current)};
    for (int32_t tag : mix.linkedSecurityContexts()) {
        SecurityContext* owner = securityContextOfTag(tag, &securityOf(player).securityContexts());
        if (current && owner && current->allowsAccessForVersion(owner))
            allowed.push_back(tag);
    }
    // The list is captured by value, so the predicate only compares integers and stays usable
    // after this function returns.
    return [allowed](int32_t tag) { return std::find(allowed.begin(), allowed.end(), tag) != allowed.end(); };
}

} // namespace

// Where a call's sound lives: the transform it uses and whose it is (the
// player's, a loaded sound's timeline or the target clip's) and, for a clip
// target, the timeline and its security context.
struct LegacySoundNatives::Target {
    // A copy of the player's transform, not the live one: writing to it changes nothing until
    // call() hands it back with setGlobalSoundXform().
    media::SoundXform global;
    // Points into this same object by default, so a Target has to stay where it was made; a copy
    // would still point at the first one's 'global'.
    media::SoundXform* xform = &global;
    // The timeline of the Sound's loaded stream (then there is no target).
    ScriptThread* loaded = nullptr;
    ScriptThread* timeline = nullptr;
    // Stays null for the player's transform and for a loaded stream, which is why call() makes its
    // access check for clip targets alone.
    SecurityContext* context = nullptr;
    // The timeline whose transform 'xform' is and whose sounds the Sound
    // stops: the loaded stream's, else the target's; null: the player's.
    ScriptThread* subject() const { return loaded ? loaded : timeline; }
};

LegacySoundNatives::Payload* LegacySoundNatives::payloadOf(const ScriptObject* object)
{
    return object ? static_cast<Payload*>(object->nativePayloadOf(kSoundKind)) : nullptr;
}

// Inverse of setPan(), read from the two straight gains only: left 70 and right 100 give 30, left
// 100 and right 70 give -30. The cross gains are ignored, the sign of a gain is dropped, and the
// right gain counts only while the left one is exactly 100.
int32_t LegacySoundNatives::panOf(const media::SoundXform& x)
{
    if (x.leftToLeft == 100)
        return x.rightToRight == 100 ? 0 : std::abs(x.rightToRight) - 100;
    return 100 - std::abs(x.leftToLeft);
}

void LegacySoundNatives::setPan(media::SoundXform& x, int32_t pan)
{
    // Panning starts again from plain stereo, so cross gains set earlier through a transform are
    // lost. Only the side being moved away from is then lowered: pan 30 leaves left at 70, pan -30
    // leaves right at 70.
    x.leftToLeft = 100;
    x.leftToRight = 0;
    x.rightToLeft = 0;
    x.rightToRight = 100;
    if (pan > 0)
        x.leftToLeft = 100 - pan;
    else if (pan < 0)
        x.rightToRight = 100 + pan;
}

int32_t LegacySoundNatives::durationMs(uint32_t samples, int32_t rateCode)
{
    // Each step of the rate code below 3 halves the rate, so the count is doubled once per step:
    // 22050 samples at code 2 become 44100, which is 1000 ms. Widening to 64 bits before the shift
    // keeps large counts from wrapping.
    const int shift = 3 - (rateCode & 3);
    return int32_t(double(uint64_t(samples) << shift) * 1000 / kOutputRate + 0.5);
}

void LegacySoundNatives::call(NativeCall& call)
{
    // Construction comes before the payload lookup because the object has no payload yet; every
    // other id needs one and leaves the result untouched without it.
    if (call.id == kConstruct) {
        construct(call);
        return;
    }
    Payload* payload = payloadOf(call.thisObject);
    if (!payload)
        return;
    Target target;
    // Fails only when a target path was given and names no timeline; the call then does nothing
    // rather than fall back to the player's sound.
    if (!resolve(call, *payload, target))
        return;
    // Setters and stop need access to a clip target; getters and attach go on.
    if (target.context && call.id >= 3 && call.id <= 6) {
        // The same context passes without a check, and so does a call made with no current
        // context.
        SecurityContext* current = securityOf(m_clips.player()).currentSecurityContext();
        if (current && current != target.context && !current->allowsAccessForVersion(target.context))
            return;
    }
    legacy::ScriptHeap& heap = call.heap;
    // Only the setters (3, 4 and 5) break out of the switch, to reach the step after it that makes
    // the change take effect. Every other case returns, so a new setter must break as well.
    switch (call.id) {
    case 0: return call.result.setInt(heap, panOf(*target.xform));
    case 1: return readTransform(call, *target.xform);
    case 2: return call.result.setInt(heap, target.xform->volume);
    case 3: {
        PreconvertedArgs<1> a(call, {Preconversion::Number});
        // A call without an argument centres the sound, as pan 0.
        setPan(*target.xform, a.has(0) ? legacy::atomToInt(a[0], heap.rules()) : 0);
        break;
    }
    case 4:
        writeTransform(call, *target.xform);
        break;
    case 5: {
        PreconvertedArgs<1> a(call, {Preconversion::Number});
        target.xform->volume = a.has(0) ? legacy::atomToInt(a[0], heap.rules()) : 0;
        break;
    }
    case 6: return stop(call, target);
    case 7: return attach(call, *payload, target);
    case 8: return start(call, *payload, target);
    case 9: return duration(call, *payload, target);
    case 11: return position(call, *payload, target);
    case 13: return load(call, *payload);
    case 14: return bytesLoaded(call, *payload);
    case 15: return bytesTotal(call, *payload);
    case 16: {
        // Asks only for a mixer that already exists; with none, no channel can be out of reach and
        // the answer is false.
        media::SoundMix* mix = globalsOf(m_clips.player()).soundMixIfMade();
        call.result.setBoolean(mix && mix->anyInaccessible(reachable(m_clips.player(), *mix)));
        return;
    }
    case 18: return call.result.setBoolean(payload->checkPolicyFile);
    case 19:
        if (call.args.size() > 0)
            payload->checkPolicyFile = legacy::atomToBoolean(call.args[0], heap.rules());
        return;
    case kId3Getter: return id3(call, *payload, target);
    default: return;
    }
    // The player's transform was edited as a copy and must be stored back. A timeline's was
    // changed in place, so its sounds only need to be told.
    if (!target.subject())
        m_clips.player().setGlobalSoundXform(*target.xform);
    else if (m_sounds)
        m_sounds->transformChanged(*target.subject());
}

void LegacySoundNatives::construct(NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    // A plain call, or an object that already has another kind, is left alone, so existing native
    // data is never replaced.
    if (!call.isConstruct || !self || self->kind() != ScriptObject::kPlainKind)
        return;
    auto* payload = new Payload;
    payload->owner = std::make_shared<LegacySoundOwner>(self, m_path);
    PreconvertedArgs<1> a(call, {Preconversion::Primitive});
    // An undefined or null target leaves the path empty, which resolve() takes as the whole
    // player; it is not turned into text.
    if (a.has(0) && !a[0].isUndefined() && !a[0].isNull())
        payload->targetPath = legacy::atomToCString(a[0], call.heap.rules());
    // From here the script object owns the payload, and deletePayload() frees it.
    self->setNative(kSoundKind, payload);
    self->setNativeDataDestructor(deletePayload);
}

ScriptObject* LegacySoundNatives::newInstance(legacy::ScriptHeap& heap, bool array)
{
    // Goes through the script-level constructor first; the bare heap object is the fallback when
    // that yields no object.
    if (ScriptObject* made = TV2Natives::construct(heap, array ? "Array" : "Object", {}).objectValue())
        return made;
    return array ? heap.makeArray() : heap.makeObject();
}

ScriptThread* LegacySoundNatives::rootTimeline() const
{
    SObject* root = m_clips.contentRootNode();
    return root ? LegacyClips::timelineOf(root) : nullptr;
}

bool LegacySoundNatives::resolve(NativeCall& call, Payload& payload, Target& out)
{
    out.global = m_clips.player().globalSoundXform();
    // A loaded sound's stream: its timeline's transform, and no target.
    if (ScriptPlayer* loaded = loadedMovie(payload)) {
        // A live loaded sound wins over the target path: the path is not even looked up, and the
        // context stays null.
        out.xform = &loaded->soundXform();
        out.loaded = loaded;
        return true;
    }
    if (payload.targetPath.empty())
        return true;
    LegacyPaths paths(m_clips);
    // The path is resolved on each call, relative to the timeline of the running code or else the
    // call's movie, so one Sound can reach different clips over time.
    ScriptThread* from = TV2Natives::callingTimeline(m_clips);
    if (!from && call.movie)
        from = static_cast<ScriptThread*>(call.movie);
    ScriptThread* timeline = paths.findMovieForTarget(from ? from->displayNode() : nullptr, payload.targetPath);
    if (!timeline)
        return false;
    out.timeline = timeline;
    out.xform = &timeline->soundXform();
    out.context = contextOf(m_clips.player(), *timeline);
    return true;
}

void LegacySoundNatives::readTransform(NativeCall& call, const media::SoundXform& xform)
{
    // The script gets a snapshot: changing its members has no effect on the sound until the object
    // is passed back through writeTransform().
    ScriptObject* object = newInstance(call.heap, false);
    for (const XformMember& m : kXformMembers) {
        ScriptAtom v;
        v.setInt(call.heap, xform.*m.field);
        object->setMemberByName(m.name, v);
    }
    call.result = ScriptAtom::object(object);
}

void LegacySoundNatives::writeTransform(NativeCall& call, media::SoundXform& xform)
{
    if (call.args.empty())
        return;
    // Every member is read (and converted) before any is stored.
    ScriptObject* given = legacy::preconvert(call.heap, call.args[0], Preconversion::Object).objectValue();
    if (!given)
        return;
    // Starting from the current values lets a partial object work: one holding only "ll" changes
    // leftToLeft and keeps the other three gains.
    media::SoundXform next = xform;
    for (const XformMember& m : kXformMembers) {
        std::optional<ScriptAtom> v = TV2Natives::member(call.heap, given, m.name);
        if (v && !v->isUndefined())
            next.*m.field = legacy::atomToInt(legacy::preconvert(call.heap, *v, Preconversion::Number), call.heap.rules());
    }
    xform = next;
}

void LegacySoundNatives::stop(NativeCall& call, Target& target)
{
    media::SoundMix* mix = globalsOf(m_clips.player()).soundMixIfMade();
    if (!mix)
        return;
    std::string name;
    const bool named = call.args.size() > 0;
    if (named)
        name = legacy::atomToCString(legacy::preconvert(call.heap, call.args[0], Preconversion::Primitive), call.heap.rules());
    // A loaded sound stops on its stream's timeline.
    if (ScriptThread* subject = target.subject(); subject || named) {
        // A name without a subject is looked for on the root timeline only; the player-wide stop
        // below is for a call with neither.
        ScriptThread* timeline = subject ? subject : rootTimeline();
        if (timeline)
            mix->stopTimelineSounds(timeline, named ? name.c_str() : nullptr);
        return;
    }
    // The whole player: every channel the running code may reach.
    mix->stopAccessible(reachable(m_clips.player(), *mix), &soundHostOf(m_clips.player()));
}

// Called by attach() and load(), so the properties appear on the prototype only once one of its
// Sounds has been given something to play. The flag makes later calls return early instead of
// installing them again.
void LegacySoundNatives::prepare(ScriptObject* sound)
{
    ScriptObject* proto = sound->getProto();
    if (!proto || (proto->flags() & kPreparedPrototype))
        return;
    proto->addNativePropertyByName("id3", this, kId3Getter, 0);
    // These ids come back through call(): 9 and 11 reach duration() and position(), while 10 and
    // 12 have no case there and fall to the default.
    proto->addNativePropertyByName("duration", this, 9, 10);
    proto->addNativePropertyByName("position", this, 11, 12);
    proto->setFlags(proto->flags() | kPreparedPrototype);
}

void LegacySoundNatives::attach(NativeCall& call, Payload& payload, Target& target)
{
    if (call.args.empty())
        return;
    const std::string linkage =
        legacy::atomToCString(legacy::preconvert(call.heap, call.args[0], Preconversion::Primitive), call.heap.rules());
    ScriptThread* timeline = target.timeline ? target.timeline : rootTimeline();
    ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    MovieCharacter* found = movie ? movie->dictionary().exported(linkage) : nullptr;
    // An unknown name, or an export that is not a sound, keeps whatever sound was attached before.
    if (!found || found->kind != kCharSound)
        return;
    // Only the number is kept. soundCharacter() looks it up again on each use, in the movie that
    // the target resolves to at that time.
    payload.soundId = found->id;
    prepare(call.thisObject);
}

ScriptPlayer* LegacySoundNatives::loadedMovie(const Payload& payload) const
{
    // A negative number means nothing was ever loaded. Null can also mean that the load has no
    // movie, so callers that must tell these apart check loadedSoundId themselves.
    return m_loads && payload.loadedSoundId >= 0 ? m_loads->soundLoadMovie(payload.loadedSoundId) : nullptr;
}

SCharacter* LegacySoundNatives::soundCharacter(const Payload& payload, const Target& target) const
{
    if (payload.soundId < 0)
        return nullptr;
    ScriptThread* timeline = target.timeline ? target.timeline : rootTimeline();
    // The loaded movie's dictionary comes first, because after load() the sound id is a number in
    // that movie and not in the target's.
    ScriptPlayer* movie = loadedMovie(payload);
    if (!movie)
        movie = timeline ? timeline->movie() : nullptr;
    SCharacter* found = movie ? movie->dictionary().find(uint16_t(payload.soundId)) : nullptr;
    return found && found->kind == kCharSound ? found : nullptr;
}

void LegacySoundNatives::duration(NativeCall& call, Payload& payload, Target& target)
{
    SCharacter* sound = soundCharacter(payload, target);
    media::SoundDef def;
    if (!sound) {
        // A streamed load: what has been wrapped of it so far.
        ScriptPlayer* loaded = loadedMovie(payload);
        // Streamed data has no sound character to measure, so the value can grow from call to call
        // while the load goes on.
        if (loaded && loaded->mp3Stream())
            call.result.setInt(call.heap, int32_t(loaded->mp3Stream()->totalDurationMs() + 0.5));
        return;
    }
    if (sound->dataLength == INT_MAX || !media::soundDefFromTagBody(sound->data, sound->dataLength, def))
        return;
    // The rate code sits in bits 2 and 3 of the sound's first byte: 0x2E shifted right by two is
    // 0x0B, whose low two bits give code 3, the full 44100.
    call.result.setInt(call.heap, durationMs(uint32_t(def.sampleCount), (sound->data[0] >> 2) & 3));
}

void LegacySoundNatives::start(NativeCall& call, Payload& payload, Target& target)
{
    // A load plays on its own movie.
    ScriptPlayer* loaded = loadedMovie(payload);
    // A streamed load is played by running its movie's timeline, not by starting a sound
    // character.
    if (loaded && loaded->isStreamedMp3()) {
        startStream(call, payload, *loaded);
        return;
    }
    ScriptThread* timeline = loaded ? loaded : target.timeline ? target.timeline : rootTimeline();
    // The last condition matters after load(), which sets the sound id to 1: while the load has no
    // movie, falling through to the root timeline would play that movie's own sound 1.
    if (!m_sounds || payload.soundId < 0 || !timeline || (payload.loadedSoundId >= 0 && !loaded))
        return;
    PreconvertedArgs<2> a(call, {Preconversion::Number, Preconversion::Number});
    TimelineSounds::Start how;
    how.offsetSeconds = a.has(0) ? legacy::atomToNumber(a[0], call.heap.rules()) : 0;
    how.loops = a.has(1) ? legacy::atomToInt(a[1], call.heap.rules()) : 0;
    // Sharing the owner is what ties the started sound to this Sound's position; deletePayload()
    // cuts the tie when the Sound goes.
    how.owner = payload.owner;
    m_sounds->startSound(*timeline, uint16_t(payload.soundId), how);
}

void LegacySoundNatives::startStream(NativeCall& call, Payload& payload, ScriptPlayer& movie)
{
    const double frameMs = movie.header().frameInterval();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // intervals, before the division below.
    if (!(frameMs > 0))
        return;
    PreconvertedArgs<1> a(call, {Preconversion::Number});
    const double offsetMs = a.has(0) ? legacy::atomToNumber(a[0], call.heap.rules()) * 1000 : 0;
    // The frame before the one the offset falls in, within the frames loaded.
    const double wanted = std::isfinite(offsetMs) ? std::clamp(offsetMs / frameMs, -1.0, double(INT_MAX)) : 0;
    // With 25 ms frames an offset of 1 second gives 40 and so frame 39, or the last loaded frame
    // if fewer have arrived. The inner max keeps the upper bound at 0 when no frame is loaded,
    // since std::clamp needs ordered bounds.
    const int32_t frame = std::clamp(int32_t(wanted) - 1, 0, std::max(movie.framesLoaded() - 1, 0));
    // Frame 0 counts as the very start; any other frame counts as the end of the one after the
    // zero-based index, so frame 39 gives 40 frames heard.
    const int32_t heard = frame == 0 ? 0 : frame + 1;
    // Set before playback starts, so position() reflects the offset at once: 40 frames of 25 ms
    // make 44100 samples.
    if (payload.owner)
        payload.owner->setPosition(int32_t(frameMs * heard * kOutputRate / 1000));
    movie.gotoFrame(frame);
    movie.play(false);
}

void LegacySoundNatives::position(NativeCall& call, Payload& payload, Target& target)
{
    ScriptPlayer* loaded = loadedMovie(payload);
    // With nothing attached or loaded the result stays unset, which is different from a position
    // of 0.
    if (payload.soundId < 0 || (!loaded && !soundCharacter(payload, target)))
        return;
    const int32_t samples = payload.owner ? payload.owner->position() : 0;
    // Rounded to the nearest millisecond: 22050 samples read as 500.
    int32_t ms = int32_t(double(samples) / kOutputRate * 1000 + 0.5);
    // A streamed load's position stops at its duration.
    if (loaded && loaded->mp3Stream()) {
        const double total = loaded->mp3Stream()->totalDurationMs();
        // The limit is rounded as in duration(), so the two agree at the end: a total of 1234.6 ms
        // turns a position of 1300 into 1235. A total of 0 sets no limit.
        if (total > 0 && int32_t(total) < ms)
            ms = int32_t(total + 0.5);
    }
    call.result.setInt(call.heap, ms);
}

void LegacySoundNatives::load(NativeCall& call, Payload& payload)
{
    if (call.args.empty())
        return;
    legacy::ScriptHeap& heap = call.heap;
    const std::string url = legacy::atomToCString(legacy::preconvert(heap, call.args[0], Preconversion::Primitive), heap.rules());
    // Streaming needs exactly two arguments; with a third one the load is an event sound whatever
    // the second says.
    const bool streaming = call.args.size() == 2 && legacy::atomToBoolean(call.args[1], heap.rules());
    // A loaded file's movie defines its sound under id 1, so this replaces any attached id.
    payload.soundId = 1;
    // The old load has to go while its number is still known, since the next step overwrites it.
    if (m_loads && payload.loadedSoundId >= 0)
        m_loads->unloadSound(payload.loadedSoundId);
    // Each request takes a new number, even one refused below, so a Sound never finds an earlier
    // load's movie under its current number.
    payload.loadedSoundId = ++m_loadedSounds;
    payload.arrivingTag.reset();
    prepare(call.thisObject);
    CorePlayer& player = m_clips.player();
    PlayerSecurity& security = securityOf(player);
    if (security.classifyNavigationURL(url, security.currentSecurityContext(), kSoundNavigation, false) != kNavigationAllowed) {
        ScriptAtom refused;
        refused.setBoolean(false);
        // A refusal is reported from inside this call, before it returns to the script. The
        // earlier load is already gone by then, and the new number has no load behind it.
        legacy::callListener(call.thisObject, "onLoad", {&refused, 1});
        return;
    }
    if (!m_loads)
        return;
    // Only the token's lifetime matters, not its value. It is made once and reused by later loads,
    // and it goes with the payload, which lets the load go too.
    if (!payload.loadOwner)
        payload.loadOwner = std::make_shared<int>(0);
    m_loads->startSoundLoad(payload.loadedSoundId, call.thisObject, payload.loadOwner, url, streaming, payload.checkPolicyFile,
                            security.currentSecurityContext());
    // A streamed load's sound reports to this Sound.
    ScriptPlayer* movie = streaming ? m_loads->soundLoadMovie(payload.loadedSoundId) : nullptr;
    // An event load needs no such step, because start() passes the owner along when it plays the
    // sound.
    if (movie && m_sounds && payload.owner)
        m_sounds->setStreamOwner(*movie, payload.owner);
}

void LegacySoundNatives::bytesLoaded(NativeCall& call, const Payload& payload)
{
    LegacySoundLoads::Progress progress;
    if (!m_loads || payload.loadedSoundId < 0 || !m_loads->soundLoadProgress(payload.loadedSoundId, progress))
        return;
    // Never reports more than a known total: 1010 bytes of 1000 read as 1000. Once the load has
    // ended the total is reported, whatever the running count was.
    const bool whole = progress.ended || (progress.total > 0 && progress.loaded > progress.total);
    call.result.setNumber(call.heap, double(whole ? progress.total : progress.loaded));
}

void LegacySoundNatives::bytesTotal(NativeCall& call, const Payload& payload)
{
    LegacySoundLoads::Progress progress;
    // An unknown total leaves the result unset, while bytesLoaded() already answers with the bytes
    // so far.
    if (!m_loads || payload.loadedSoundId < 0 || !m_loads->soundLoadProgress(payload.loadedSoundId, progress) || progress.total == 0)
        return;
    call.result.setNumber(call.heap, double(progress.total));
}

} // namespace coreplayer
