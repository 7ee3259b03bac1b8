// LateSoundTransformRoot: counts the frames it enters; on frame
// kChangeFrame it sets the soundTransform of the sprite "first" it placed,
// or its own when it placed none, to volume 0.5, leftToLeft 1,
// leftToRight 0.5 and the rest 0, and logs "changed <name>".

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/LateSoundTransformRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

// Counts enterFrame events in a slot of the object and, on one of them, gives a new sound
// transform to a child or to the object itself. Construction subscribes the handler, which then
// does all the work. Every other event only advances the count.
constexpr int32_t kChangeFrame = 12;

constinit script::Literal kEntered {"entered"};
constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kVolume {"volume"};
constinit script::Literal kLeftToLeft {"leftToLeft"};
constinit script::Literal kLeftToRight {"leftToRight"};
constinit script::Literal kRightToRight {"rightToRight"};
constinit script::Literal kRightToLeft {"rightToLeft"};

} // namespace

void LateSoundTransformRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kEntered));
}

void LateSoundTransformRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = LateSoundTransformRootSlots::get_frames(self) + 1;
    // The count is stored before the test, so skipped frames count too. Event 12 makes the change;
    // event 13 stores 13 and returns, so the change happens once.
    LateSoundTransformRootSlots::set_frames(self, n);
    if (n != kChangeFrame)
        return;
    Atom target = script::callProperty(env, self->atom(), kGetChildByName, {str(env, "first")});
    // A lookup result that is not an object selects the root itself, so the assignment below has a
    // target either way.
    if (!isObjectAtom(target))
        target = self->atom();
    const Atom t = newOf(env, scriptblocks::player::classes::SoundTransform::id);
    // With these values a source level of 8000 is heard at 8000 x 1 x 0.5 = 4000 on the left and
    // 8000 x 0.5 x 0.5 = 2000 on the right.
    script::setProperty(env, t, kVolume, num(env, 0.5));
    script::setProperty(env, t, kLeftToLeft, num(env, 1));
    script::setProperty(env, t, kLeftToRight, num(env, 0.5));
    script::setProperty(env, t, kRightToRight, num(env, 0));
    script::setProperty(env, t, kRightToLeft, num(env, 0));
    // Assigned only once all five values are set, so the target receives the finished transform.
    script::setProperty(env, target, kSoundTransform, t);
    log(env, "changed " + nameOf(env, target));
}

} // namespace qorex::scriptblocks::cliptest
