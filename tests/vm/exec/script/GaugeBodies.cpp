// The compiled bodies of the typed operations' example.

#include "scriptblocks/example/classes/Dial.h"
#include "scriptblocks/example/classes/Gauge.h"

#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::example {

namespace {
using G = classes::Gauge;
constinit script::Literal kGaugeText {"gauge"};
constinit script::Literal kDialText {"dial"};
constinit script::Literal kShowName {"Gauge.prototype.show"};
} // namespace

int32_t GaugeBodies::static_twice(script::Env, GaugeClass*, int32_t n) { return n * 2; }

String* GaugeBodies::describe(script::Env env, OxmObject*) { return script::literal(env, kGaugeText); }

String* DialBodies::describe(script::Env env, OxmObject*) { return script::literal(env, kDialText); }

Atom GaugeBodies::callDescribe(script::Env env, OxmObject*, Atom target)
{
    return script::callMethod(env, target, G::describe);
}

// The class's static through its class object, and the constant read late-bound on it.
Atom GaugeBodies::viaStatic(script::Env env, OxmObject*, Atom cls, int32_t n)
{
    // A static on the class object; a receiver that is not Gauge's class object is TypeError 1034.
    Atom twice = script::callMethod(env, cls, G::static_twice, {script::toAtom(env, n)});
    Atom limit = script::getProperty(env, cls, G::names::LIMIT);
    return script::newArray(env, {limit, twice});
}

// The class object through the block's finddef cache.
Atom GaugeBodies::lookup(script::Env env, OxmObject*) { return script::global(env, G::names::self); }

Atom GaugeBodies::lateDescribe(script::Env env, OxmObject*, Atom target)
{
    return script::callProperty(env, target, G::names::describe);
}

// [String(v), Number(v), int(v), uint(v), Boolean(v), typeof v, v == 1, v === 1, v < 2]
Atom GaugeBodies::convert(script::Env env, OxmObject*, Atom value)
{
    Atom one = script::toAtom(env, int32_t(1));
    return script::newArray(env, {script::toAtom(env, script::toString(env, value)),
                                  script::toAtom(env, script::toNumber(env, value)),
                                  script::toAtom(env, script::toInt32(env, value)),
                                  script::toAtom(env, script::toUint32(env, value)),
                                  script::toAtom(env, script::toBoolean(env, value)),
                                  script::toAtom(env, script::typeOf(env, value)),
                                  script::toAtom(env, script::equals(env, value, one)),
                                  script::toAtom(env, script::strictEquals(env, value, one)),
                                  script::toAtom(env, script::lessThan(env, value, script::toAtom(env, int32_t(2))))});
}

Atom GaugeBodies::checkGauge(script::Env env, OxmObject*, Atom value)
{
    return script::checkThis(env, value, BuiltinClassId::Object);
}

String* GaugeBodies::prototype_show(script::Env env, Atom self)
{
    if (!isObjectAtom(self))
        script::throwIncompatibleReceiver(env, kShowName);
    return script::toString(env, script::callProperty(env, self, G::names::describe));
}

Atom GaugeBodies::prototype_valueOf(script::Env, Atom self) { return self; }

} // namespace qorex::scriptblocks::example
