// VideoShareRoot: two Videos, 100 x 100 and 200 x 50; deblocking 5 and
// smoothing on the first; logs "deblocking <first> <second>", "smoothing
// <first> <second>" and "width <first> <second>".

#include "scriptblocks/cliptest/classes/VideoShareRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/VideoIds.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

// Creates two Video objects of different sizes, changes two properties on the first alone, then
// reads the same properties back from both, so that the log shows whether a setting on one object
// reaches the other.
constinit script::Literal kDeblocking {"deblocking"};
constinit script::Literal kSmoothing {"smoothing"};
constinit script::Literal kWidth {"width"};

} // namespace

void VideoShareRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const uint32_t video = scriptblocks::player::classes::Video::id;
    Atom first = newOf(env, video, {num(env, 100), num(env, 100)});
    Atom second = newOf(env, video, {num(env, 200), num(env, 50)});
    script::callProperty(env, self->atom(), kAddChild, {first});
    script::callProperty(env, self->atom(), kAddChild, {second});
    // The second Video is left untouched, so its half of these log lines is whatever a new Video
    // reports.
    script::setProperty(env, first, kDeblocking, num(env, 5));
    script::setProperty(env, first, kSmoothing, kTrueAtom);
    // The same literal gives the label and the property key, so the two cannot disagree. The width
    // line compares the constructor arguments 100 and 200.
    for (const script::Literal* name : {&kDeblocking, &kSmoothing, &kWidth})
        log(env, std::string(name->text()) + " " + text(env, script::getProperty(env, first, *name)) + " " +
                     text(env, script::getProperty(env, second, *name)));
}

} // namespace qorex::scriptblocks::cliptest
