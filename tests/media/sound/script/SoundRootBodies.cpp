// SoundRoot makes the bound, inherited and unbound Sound classes with `new`
// and logs what script code reads of them: sizes and length, the refused
// calls, a channel started at 1000 ms (kept, and heard when it completes),
// a stopped channel's position, a channel's transform, the mixer's channel
// limit and the tag fields of id3; a channel no script holds is still
// heard when it completes, across full collections. PlayOnceRoot plays
// Tone once; QuietRoot does nothing.

#include "media/sound/script/SoundNatives.h"
#include "scriptblocks/soundtest/classes/PlayOnceRoot.h"
#include "scriptblocks/soundtest/classes/QuietRoot.h"
#include "scriptblocks/soundtest/classes/SoundRoot.h"
#include "scriptblocks/soundtest/classes/SubTone.h"
#include "scriptblocks/soundtest/classes/TaggedTone.h"
#include "scriptblocks/soundtest/classes/Tone.h"
#include "scriptblocks/soundtest/classes/Unbound.h"
#include "scriptblocks/soundtest/SoundtestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "gc/collector/GC.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <vector>

namespace qorex::scriptblocks::soundtest {

using namespace cliptest::support;
namespace ids = scriptblocks::player::classes;

namespace {

// constinit has these literals initialized at compile time, so they are ready whatever the order
// in which static objects start up. The first five name properties of the root object itself; the
// rest are read from sounds, channels, events and tags.
constinit script::Literal kChannel {"channel"};
constinit script::Literal kCompleted {"completed"};
constinit script::Literal kUnheld {"unheld"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kFrames {"frames"};
constinit script::Literal kPlay {"play"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kLoad {"load"};
constinit script::Literal kClose {"close"};
constinit script::Literal kLength {"length"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kIsBuffering {"isBuffering"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kLeftPeak {"leftPeak"};
constinit script::Literal kRightPeak {"rightPeak"};
constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kVolume {"volume"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kId3 {"id3"};
constinit script::Literal kComm {"COMM"};
constinit script::Literal kTxxx {"TXXX"};
// The order here is the order of the values in the id3 log line. Element 0, songName, is also read
// by itself for the unbound sound, so it has to stay first.
constinit script::Literal kTagFields[] = {script::Literal {"songName"}, script::Literal {"artist"}, script::Literal {"album"},
                                          script::Literal {"year"},     script::Literal {"comment"}, script::Literal {"track"},
                                          script::Literal {"genre"}};

// Finds the class through the script global and passes no arguments, so whatever sound a class
// carries comes from the class and not from the call.
Atom make(script::Env env, uint32_t name) { return script::construct(env, script::global(env, name), {}); }

std::string read(script::Env env, Atom object, const script::Literal& name) { return text(env, script::getProperty(env, object, name)); }

// C++ doesn't fix the order in which the operands of + are evaluated, so these getters may run in
// any order. The line is only stable while no getter changes what another one returns.
std::string sizes(script::Env env, Atom sound)
{
    return "bytesLoaded=" + read(env, sound, kBytesLoaded) + " bytesTotal=" + read(env, sound, kBytesTotal) +
           " length=" + read(env, sound, kLength) + " isBuffering=" + read(env, sound, kIsBuffering) + " url=" + read(env, sound, kUrl);
}

// The cast is unchecked: the atom must hold a Sound object. Callers compare the pointer only,
// which tells whether two sounds use the same data, not whether their contents are equal.
const void* dataOf(Atom sound) { return static_cast<coreplayer::SoundObject*>(atomPointer<OxmObject>(sound))->def().data; }

} // namespace

// The order of the steps is part of the test. The kept and the unheld channel start first and go
// on playing, while each channel started later is stopped again, so the mixer count further down
// can rely on exactly two slots being taken.
void SoundRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base is constructed first, since this object is used below as an event target and as the
    // holder of the channel.
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom tone = make(env, classes::Tone::names::self);
    log(env, "tone " + sizes(env, tone));
    const Atom sub = make(env, classes::SubTone::names::self);
    // Equal pointers show that the subclass resolves to the data bound to its parent class instead
    // of having its own.
    log(env, "sub " + sizes(env, sub) + " shared=" + (dataOf(sub) == dataOf(tone) ? "yes" : "no"));
    // The call runs inside attempt, so a raised error becomes part of the log line and the
    // constructor carries on with the next step.
    log(env, "load again -> " + attempt(env, [&] { script::callProperty(env, tone, kLoad, {kNullObjectAtom}); }));
    const Atom unbound = make(env, classes::Unbound::names::self);
    log(env, "unbound " + sizes(env, unbound));
    log(env, "unbound play -> " + attempt(env, [&] { script::callProperty(env, unbound, kPlay); }));
    log(env, "close -> " + attempt(env, [&] { script::callProperty(env, tone, kClose); }));

    // Kept: heard when it completes.
    const Atom channel = script::callProperty(env, tone, kPlay, {num(env, 1000)});
    // Read straight after play, before a frame has run, so the line shows what a channel started
    // at 1000 ms reports at once.
    log(env, "channel " + text(env, channel) + " position=" + read(env, channel, kPosition) +
                 " leftPeak=" + read(env, channel, kLeftPeak) + " rightPeak=" + read(env, channel, kRightPeak));
    // This property is the script's reference to the channel, and completed() compares the event's
    // target with it, so it has to be set before the sound can end.
    script::setProperty(env, me, kChannel, channel);
    listen(env, channel, "soundComplete", script::getProperty(env, me, kCompleted));
    // Not kept by script: the mixer keeps it through the collections of the first frames.
    listen(env, script::callProperty(env, tone, kPlay, {num(env, 1200)}), "soundComplete", script::getProperty(env, me, kUnheld));
    // Drives frame(), whose collections are the real trial for the channel that nothing in script
    // refers to.
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));

    // Stopped: position keeps the last read before stop.
    const Atom stopped = script::callProperty(env, sub, kPlay, {num(env, 250)});
    // Read in a statement of its own, before stop, because this read is what gives the stopped
    // channel a position to keep.
    const std::string before = read(env, stopped, kPosition);
    script::callProperty(env, stopped, kStop);
    // A second stop must be harmless. It isn't wrapped in attempt, so an error here would end the
    // constructor and the rest of the log would be missing.
    script::callProperty(env, stopped, kStop);
    log(env, "stopped before=" + before + " after=" + read(env, stopped, kPosition) + " leftPeak=" + read(env, stopped, kLeftPeak));
    // The counterpart of the case above: position is not read between play and stop, so the log
    // shows what a channel reports when there was no earlier read.
    const Atom unread = script::callProperty(env, sub, kPlay, {num(env, 500)});
    script::callProperty(env, unread, kStop);
    log(env, "stopped unread position=" + read(env, unread, kPosition));

    // The transform given to play, read back as percentages; null refused.
    const Atom quiet = script::callProperty(env, tone, kPlay, {num(env, 0), num(env, 0), newOf(env, ids::SoundTransform::id, {num(env, 0.295)})});
    // 0.295 lies between two whole percentages, so the logged volume shows how the conversion
    // treats the remainder.
    log(env, "transform volume=" + read(env, script::getProperty(env, quiet, kSoundTransform), kVolume) + " null -> " +
                 attempt(env, [&] { script::setProperty(env, quiet, kSoundTransform, kNullObjectAtom); }));
    // Gives the slot back. A channel left playing here would make the total below come out one too
    // low.
    script::callProperty(env, quiet, kStop);

    // The mixer takes 32 channels; the kept and the unheld one are the first two.
    std::vector<Atom> admitted;
    // Starts as undefined, so if no play is refused within the 40 tries the log shows that instead
    // of null.
    Atom refused = kUndefinedAtom;
    // 40 is more than the limit, so the loop is expected to leave through the break: with two
    // slots taken, 30 plays succeed and the one at i = 30 is refused.
    for (int i = 0; i < 40; ++i) {
        const Atom c = script::callProperty(env, tone, kPlay);
        // A full mixer shows as a null result from play, not as a raised error, so no attempt is
        // needed.
        if (c == kNullObjectAtom) {
            refused = c;
            break;
        }
        // Each is held by the mixer while it plays.
        admitted.push_back(c);
    }
    // The 2 stands for the kept and the unheld channel, which are not in the vector: 30 + 2 = 32.
    log(env, "admitted " + std::to_string(admitted.size() + 2) + " then " + text(env, refused));
    for (Atom c : admitted)
        script::callProperty(env, c, kStop);
    // Shows that stopping frees the slots: this play should get a channel where the last one in
    // the loop got null.
    const Atom again = script::callProperty(env, tone, kPlay);
    log(env, "after stopping them " + text(env, again));
    // Leaves only the two channels with completion listeners playing when the frames begin.
    script::callProperty(env, again, kStop);

    const Atom tagged = make(env, classes::TaggedTone::names::self);
    const Atom info = script::getProperty(env, tagged, kId3);
    std::string fields;
    for (const script::Literal& f : kTagFields)
        fields += " " + read(env, info, f);
    const Atom comments = script::getProperty(env, info, kComm);
    log(env, "id3" + fields + " COMM=" + text(env, comments) + " TXXX=" + read(env, info, kTxxx));
    // Reads a tag field through the id3 of a sound with no data, so id3 itself must still give an
    // object there.
    log(env, "unbound id3 songName=" + read(env, script::getProperty(env, unbound, kId3), kTagFields[0]));
}

// Compares atoms, so the event's target must be the very object that play returned, not another
// one for the same sound. The position is read through the kept reference, after the sound has
// ended.
void SoundRootBodies::completed(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom channel = script::getProperty(env, self->atom(), kChannel);
    const bool same = script::getProperty(env, event->atom(), kTarget) == channel;
    log(env, std::string("complete target=") + (same ? "channel" : "other") + " position=" + read(env, channel, kPosition));
}

// The event's target is the only way to reach this channel, since script stored no reference to
// it.
void SoundRootBodies::unheld(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "unheld complete position=" + read(env, script::getProperty(env, event->atom(), kTarget), kPosition));
}

// Full collections in the first frames, while both channels play.
void SoundRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    // The counter lives in a script property. Undefined and 0 both convert to 0, so the first
    // frame counts as 1 and the collections run in frames 1 to 4.
    const int32_t n = script::toInt32(env, script::getProperty(env, self->atom(), kFrames)) + 1;
    script::setProperty(env, self->atom(), kFrames, script::toAtom(env, n));
    if (n <= 4)
        env.core()->gc()->collect();
}

// Neither the sound nor the channel is stored or listened to, so playback here doesn't rest on a
// script reference.
void PlayOnceRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, make(env, classes::Tone::names::self), kPlay);
}

void QuietRootBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void ToneBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }
void SubToneBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }
void TaggedToneBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }
void UnboundBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::soundtest
