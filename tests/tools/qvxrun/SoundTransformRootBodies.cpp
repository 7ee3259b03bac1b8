// SoundTransformRoot: the sprites "first" and "second" its timeline placed,
// and the root itself. Logs
// "<label> <volume> <leftToLeft> <leftToRight> <rightToRight> <rightToLeft>"
// as read back through soundTransform, the percentages the first sprite's
// timeline keeps, and what refused values threw.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/classes/SoundTransformRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/display/list/SObject.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <limits>
#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;
namespace ids = scriptblocks::player::classes;

constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kFirst {"first"};
constinit script::Literal kSecond {"second"};
// This order is shared: transformOf pairs values[i] with kMembers[i], and mixOf prints the columns
// in the same sequence. Reordering it would shift both the inputs and the logged lines.
constinit script::Literal kMembers[] = {script::Literal {"volume"}, script::Literal {"leftToLeft"},
                                        script::Literal {"leftToRight"}, script::Literal {"rightToRight"},
                                        script::Literal {"rightToLeft"}};

// new SoundTransform() with the five members set in the order of kMembers.
Atom transformOf(script::Env env, const double (&values)[5])
{
    // Built without arguments and then filled member by member, because the constructor form used
    // for the root below takes a volume and a pan, which cannot set the four channel gains
    // separately.
    Atom t = newOf(env, ids::SoundTransform::id);
    for (size_t i = 0; i < 5; ++i)
        script::setProperty(env, t, kMembers[i], num(env, values[i]));
    return t;
}

// Fetches soundTransform once, so the five numbers come from one object. Each number is preceded
// by a space, which lets callers append the result straight to a label.
std::string mixOf(script::Env env, Atom object)
{
    Atom t = script::getProperty(env, object, kSoundTransform);
    std::string out;
    for (const script::Literal& member : kMembers)
        out += " " + text(env, script::getProperty(env, t, member));
    return out;
}

} // namespace

void SoundTransformRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom first = script::getProperty(env, me, kFirst);
    const Atom second = script::getProperty(env, me, kSecond);
    log(env, "fresh" + mixOf(env, first));
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* label;
        double values[5];
    } sets[] = {
        {"truncated", {0.295, -0.005, kNaN, 0.999, 0.5}},
        {"saturated", {1e300, -1e300, 2.5, -0.255, 0}},
    };
    // Each pass overwrites the first sprite's transform and reads it back, showing what survives
    // storage as whole percents: 0.295 is 29.5 percent, kept as 29 and read as 0.29, while -0.255
    // is kept as -25. The 1e300 volume stops at 2147483647 percent and reads 21474836.47.
    for (const auto& s : sets) {
        script::setProperty(env, first, kSoundTransform, transformOf(env, s.values));
        log(env, std::string(s.label) + mixOf(env, first));
    }
    // Looks beneath the script property at the integers the sprite's timeline holds. The loop's
    // last set is still in place, so 2.5 appears here as 250.
    const media::SoundXform& kept = coreplayer::DisplayObject::cast(atomPointer<OxmObject>(first))->node()->timeline()->streamSoundTransform();
    log(env, "kept " + std::to_string(kept.volume) + " " + std::to_string(kept.leftToLeft) + " " +
                 std::to_string(kept.leftToRight) + " " + std::to_string(kept.rightToRight) + " " +
                 std::to_string(kept.rightToLeft));
    // Read after the first sprite has changed twice: default values here show that the two sprites
    // do not share a transform.
    log(env, "second" + mixOf(env, second));
    // Fully left: leftToLeft sqrt(2), kept as 141 percent.
    script::setProperty(env, me, kSoundTransform, newOf(env, ids::SoundTransform::id, {num(env, 0.5), num(env, -1)}));
    log(env, "root" + mixOf(env, me));
    // attempt turns what the setter throws into text, so the constructor carries on after each
    // refusal: ArgumentError #2007 for null, TypeError #1034 for a plain object.
    log(env, "null -> " + attempt(env, [&] { script::setProperty(env, first, kSoundTransform, kNullObjectAtom); }));
    log(env, "object -> " + attempt(env, [&] { script::setProperty(env, first, kSoundTransform, script::newObject(env)); }));
    // Repeats the "saturated" numbers, which shows that neither the refused assignments nor the
    // change to the root altered the sprite's own transform.
    log(env, "first" + mixOf(env, first));
}

} // namespace qorex::scriptblocks::cliptest
