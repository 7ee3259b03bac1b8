// TouchSamplesRoot logs "<type> samples=<x>,<y>,<p> ..." for each touch
// event its Stage hears, the samples as getSamples writes them into a
// ByteArray (floats read back in the array's byte order).

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/TouchSamplesRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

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

} // namespace

void TouchSamplesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    for (const char* type : {"touchBegin", "touchMove", "touchEnd"})
        listen(env, stage, type, script::getProperty(env, self->atom(), kTouched));
}

void TouchSamplesRootBodies::touched(script::Env env, OxmObject*, OxmObject* event)
{
    const Atom e = event->atom();
    const Atom bytes = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray))->atom();
    const int count = script::toInt32(env, script::callProperty(env, e, kGetSamples, {bytes, kFalseAtom}));
    script::setProperty(env, bytes, kPosition, script::toAtom(env, int32_t(0)));
    std::string line = text(env, script::getProperty(env, e, kType)) + " samples=";
    for (int i = 0; i < count * 3; ++i)
        line += (i ? "," : "") + text(env, script::callProperty(env, bytes, kReadFloat, {}));
    log(env, line);
}

} // namespace qorex::scriptblocks::cliptest
