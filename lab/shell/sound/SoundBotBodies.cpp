// SoundBot on the typed layer: play once at a capped volume, and the kept
// channel per sound class that stream restarts within the last 100 ms of
// the sound, streamStop stops and streamClear lets run out.

#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/SoundBotClear.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "vm/builtins/typedesc/DescribeTypeClass.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

// Math.min(volume, 1): NaN stays NaN.
double capped(double volume) { return std::isnan(volume) ? volume : std::min(volume, 1.0); }

// The second constructor argument is the pan, so each call also centres the sound. A fresh
// transform is assigned as a whole, because changing the fields of one read from a channel would
// not reach the channel.
void setVolume(Env env, Atom channel, double volume)
{
    Atom transform = ::lab::script::playerInstance(env, player::classes::SoundTransform::id,
        {script::toAtom(env, capped(volume)), script::toAtom(env, 0.0)});
    script::setProperty(env, channel, called::soundTransform, transform);
}

// The key is the qualified class name, so two instances of one sound class share a single kept
// channel. A null sound is caught here by notNull.
Atom keyOf(Env env, OxmObject* sound)
{
    String* name = DescribeTypeClass(env.toplevel()).getQualifiedClassName(::lab::script::notNull(env, sound)->atom());
    return name ? name->toAtom() : kNullObjectAtom;
}

Atom table(ClassClosure* self) { return SoundBotStaticSlots::get_sclib(self); }

Atom keptChannel(Env env, ClassClosure* self, Atom key) { return ::lab::script::getIndexed(env, table(self), key); }

} // namespace

// The table has to exist before the first lookup, since keptChannel indexes it without a test.
void SoundBotBodies::classInit(Env env, ClassClosure* self) { SoundBotStaticSlots::set_sclib(self, script::newObject(env)); }

void SoundBotBodies::static_play(Env env, ClassClosure*, OxmObject* sound, double volume)
{
    // Starts at 0 ms with no repeats. The channel is not put in the table, so streamStop and
    // streamClear do not reach sounds started here.
    Atom channel = script::callProperty(env, ::lab::script::notNull(env, sound)->atom(), called::play,
        {script::toAtom(env, 0.0), script::toAtom(env, int32_t(0)), kNullObjectAtom});
    // play gives null when no sound channel is free; the sound is then skipped without an error.
    if (!isNullOrUndefinedAtom(channel))
        setVolume(env, channel, volume);
}

void SoundBotBodies::static_stream(Env env, ClassClosure* self, OxmObject* sound, double volume, double loops)
{
    // Comes first because its null check covers the direct uses of 'sound' below.
    const Atom key = keyOf(env, sound);
    Atom channel = keptChannel(env, self, key);
    // With a length of 2000 ms, a channel at 1850 is kept (1850 < 1900) and one at 1900 is
    // replaced. A NaN on either side makes the comparison false and so also starts the sound
    // again.
    const bool keep = !isNullOrUndefinedAtom(channel) && script::toNumber(env, script::getProperty(env, channel, called::position)) < script::toNumber(env, script::getProperty(env, sound->atom(), called::length)) - 100;
    if (!keep) {
        channel = script::callProperty(env, sound->atom(), called::play,
            {script::toAtom(env, 0.0), script::toAtom(env, script::toInt32(env, script::toAtom(env, loops))),
                kNullObjectAtom});
        ::lab::script::setIndexed(env, table(self), key, channel);
    }
    // Reached for a kept channel too, so calling stream repeatedly adjusts the volume of a running
    // sound without restarting it.
    if (!isNullOrUndefinedAtom(channel))
        setVolume(env, channel, volume);
}

void SoundBotBodies::static_streamStop(Env env, ClassClosure* self, OxmObject* sound)
{
    const Atom key = keyOf(env, sound);
    const Atom channel = keptChannel(env, self, key);
    if (isNullOrUndefinedAtom(channel))
        return;
    // The entry is cleared after the stop, so the next stream call starts the sound afresh instead
    // of judging the stopped channel by its position.
    script::callProperty(env, channel, called::stop);
    ::lab::script::setIndexed(env, table(self), key, kNullObjectAtom);
}

void SoundBotBodies::static_streamClear(Env env, ClassClosure* self, OxmObject* sound)
{
    const Atom key = keyOf(env, sound);
    const Atom channel = keptChannel(env, self, key);
    if (isNullOrUndefinedAtom(channel))
        return;
    // The helper object carries the key, because the completion event does not say which table
    // entry it concerns. Until that event the entry stays, and stream can still find the channel.
    Atom clear = script::construct(env, ::lab::script::blockClass(env, classes::SoundBotClear::names::self)->atom(), {key});
    script::callProperty(env, channel, called::addEventListener,
        {::lab::script::textAtom(env, "soundComplete"), script::getProperty(env, clear, called::heard)});
}

// Runs as the soundComplete listener. It has no SoundBot at hand, so it looks up the class again
// to get at the shared table.
void SoundBotClearBodies::heard(Env env, OxmObject* self, OxmObject*)
{
    ClassClosure* bot = ::lab::script::blockClass(env, classes::SoundBot::names::self);
    ::lab::script::setIndexed(env, table(bot), script::toAtom(env, SoundBotClearSlots::get_key(self)), kNullObjectAtom);
}

} // namespace qorex::scriptblocks::lab
