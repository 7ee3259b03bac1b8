// The construction-phase movie's classes: PhaseRoot lists its children
// after its base constructor made theirs, each by class, and on its second
// frame the name its nested clip got; the nested clips report their parents
// as they are made.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/InnerClip.h"
#include "scriptblocks/cliptest/classes/NotDisplay.h"
#include "scriptblocks/cliptest/classes/OuterClip.h"
#include "scriptblocks/cliptest/classes/PhaseRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kParent {"parent"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kGetChildAt {"getChildAt"};
constinit script::Literal kOuter {"outer"};
constinit script::Literal kInner {"inner"};
constinit script::Literal kSecond {"second"};
constinit script::Literal kAddFrameScript {"addFrameScript"};

// "<name> parent=<parent> (<parent's name>)" of a clip being made.
void reportMade(script::Env env, OxmObject* self, const char* kind)
{
    Atom parent = script::getProperty(env, self->atom(), kParent);
    std::string parentName = isNullAtom(parent) ? "-" : text(env, script::getProperty(env, parent, kName));
    log(env, std::string(kind) + " " + text(env, script::getProperty(env, self->atom(), kName)) + " parent=" +
                 text(env, parent) + " (" + parentName + ")");
}

}

void PhaseRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const int32_t count = script::toInt32(env, script::getProperty(env, me, kNumChildren));
    for (int32_t i = 0; i < count; ++i) {
        Atom child = script::callProperty(env, me, kGetChildAt, {script::toAtom(env, i)});
        log(env, "child " + std::to_string(i) + " " + text(env, child));
    }
    script::callProperty(env, me, kAddFrameScript, {script::toAtom(env, 1), script::getProperty(env, me, kSecond)});
}

// The name of a clip made after its parent reaches the parent's object.
void PhaseRootBodies::second(script::Env env, OxmObject* self)
{
    Atom outer = script::getProperty(env, self->atom(), kOuter);
    log(env, "second outer=" + text(env, outer) + " outer.inner=" + text(env, script::getProperty(env, outer, kInner)));
}

void OuterClipBodies::instanceInit(script::Env env, OxmObject* self)
{
    reportMade(env, self, "outer begins");
    coreplayer::eventbodies::constructBase(env, self, {});
    reportMade(env, self, "outer ends");
}

void InnerClipBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    reportMade(env, self, "inner");
}

void NotDisplayBodies::instanceInit(script::Env env, OxmObject*) { log(env, "NotDisplay constructed"); }

} // namespace qorex::scriptblocks::cliptest
