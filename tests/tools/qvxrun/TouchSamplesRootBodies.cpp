// TouchSamplesRoot puts a 200-pixel square "pad" at (10, 0), stretched to
// twice its width, and logs for each touch event and mouse press its Stage
// hears "<type> <target> stage=<x>,<y> local=<x>,<y>", then for a touch
// "samples=<x>,<y>,<p> ..." as getSamples writes them into a ByteArray
// (floats read back in the array's byte order), for a press the pad's
// mouseX and mouseY. Keys: "e" and "b" set the stage's scale mode to
// exactFit and noBorder; "d" has the pad's own listener take it off the
// stage at its next touchBegin ("dropped pad"), so that the Stage reads
// the samples of a target that is no longer on it.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/TouchSamplesRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstdint>
#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kStage {"stage"};
constinit script::Literal kTouched {"touched"};
constinit script::Literal kType {"type"};
constinit script::Literal kGetSamples {"getSamples"};
constinit script::Literal kReadFloat {"readFloat"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kStageX {"stageX"};
constinit script::Literal kStageY {"stageY"};
constinit script::Literal kLocalX {"localX"};
constinit script::Literal kLocalY {"localY"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kMouseX {"mouseX"};
constinit script::Literal kMouseY {"mouseY"};
constinit script::Literal kPad {"pad"};
constinit script::Literal kKeyed {"keyed"};
constinit script::Literal kDropped {"dropped"};
constinit script::Literal kCharCode {"charCode"};
constinit script::Literal kScaleMode {"scaleMode"};
constinit script::Literal kRemoveChild {"removeChild"};

std::string pair(script::Env env, Atom object, const script::Literal& x, const script::Literal& y)
{
    return text(env, script::getProperty(env, object, x)) + "," + text(env, script::getProperty(env, object, y));
}

} // namespace

void TouchSamplesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom pad = square(env, self->atom(), "pad", 10, 0, 200);
    script::setProperty(env, pad, kScaleX, num(env, 2));
    script::setProperty(env, self->atom(), kPad, pad);
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    for (const char* type : {"touchBegin", "touchMove", "touchEnd", "mouseDown"})
        listen(env, stage, type, script::getProperty(env, self->atom(), kTouched));
    listen(env, stage, "keyDown", script::getProperty(env, self->atom(), kKeyed));
}

void TouchSamplesRootBodies::keyed(script::Env env, OxmObject* self, OxmObject* event)
{
    const int32_t key = script::toInt32(env, script::getProperty(env, event->atom(), kCharCode));
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    if (key == 'e' || key == 'b')
        script::setProperty(env, stage, kScaleMode, str(env, key == 'e' ? "exactFit" : "noBorder"));
    else if (key == 'd')
        listen(env, script::getProperty(env, self->atom(), kPad), "touchBegin", script::getProperty(env, self->atom(), kDropped));
}

void TouchSamplesRootBodies::dropped(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom pad = script::getProperty(env, self->atom(), kPad);
    script::callProperty(env, self->atom(), kRemoveChild, {pad});
    log(env, "dropped " + nameOf(env, pad));
}

void TouchSamplesRootBodies::touched(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom e = event->atom();
    const std::string type = text(env, script::getProperty(env, e, kType));
    std::string line = type + " " + nameOf(env, script::getProperty(env, e, kTarget)) + " stage=" + pair(env, e, kStageX, kStageY)
        + " local=" + pair(env, e, kLocalX, kLocalY);
    if (type == "mouseDown") {
        log(env, line + " mouse=" + pair(env, script::getProperty(env, self->atom(), kPad), kMouseX, kMouseY));
        return;
    }
    const Atom bytes = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray))->atom();
    const int count = script::toInt32(env, script::callProperty(env, e, kGetSamples, {bytes, kFalseAtom}));
    script::setProperty(env, bytes, kPosition, script::toAtom(env, int32_t(0)));
    line += " samples=";
    for (int i = 0; i < count * 3; ++i)
        line += (i ? "," : "") + text(env, script::callProperty(env, bytes, kReadFloat, {}));
    log(env, line);
}

} // namespace qorex::scriptblocks::cliptest
