// The compiled bodies of the differential test's Probe, on the typed layer
// and the compiled-code entry points. Parameters arrive coerced by the
// generated thunks; results leave boxed by them.

#include "scriptblocks/difftest/classes/Probe.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::difftest {

namespace {

// The public name 'text', as the assembled twins name their properties.
Multiname publicName(OxmCore* core, const char* text)
{
    return Multiname(core->namespaces().publicNamespaceSet(), core->strings().internConstantString(text));
}

} // namespace

int32_t ProbeBodies::toInt(script::Env, OxmObject*, int32_t v) { return v; }
uint32_t ProbeBodies::toUint(script::Env, OxmObject*, uint32_t v) { return v; }
double ProbeBodies::toNumber(script::Env, OxmObject*, double v) { return v; }
String* ProbeBodies::toText(script::Env, OxmObject*, String* v) { return v; }
bool ProbeBodies::toBoolean(script::Env, OxmObject*, bool v) { return v; }
Atom ProbeBodies::toObject(script::Env, OxmObject*, Atom v) { return v; }

Atom ProbeBodies::readX(script::Env env, OxmObject*, Atom o)
{
    return AotRuntime::getPropertyLate(env.core()->currentMethodFrame(), o, publicName(env.core(), "x"));
}

Atom ProbeBodies::readAt(script::Env env, OxmObject*, Atom o, Atom i)
{
    Multiname late(env.core()->namespaces().publicNamespaceSet(), nullptr);
    late.setFlags(late.flags() | Multiname::kRuntimeName);
    return AotRuntime::getPropertyRuntimeName(env.core()->currentMethodFrame(), o, late, i);
}

// for each (v in o) sum += v
Atom ProbeBodies::sumValues(script::Env env, OxmObject*, Atom o)
{
    MethodEnv* m = env.methodEnv();
    Atom sum = makeIntegerAtom(0);
    Atom object = o;
    int32_t index = 0;
    while (m->hasnext2(object, index)) {
        script::pollInterrupts(env);
        sum = ExecHelpers::opAddCompiled(env.core(), sum, m->nextvalue(object, index));
    }
    return sum;
}

// try { return o.x } catch (e:TypeError) { return e.errorID }
Atom ProbeBodies::guardedRead(script::Env env, OxmObject* self, Atom o)
{
    Atom result = kUndefinedAtom;
    script::tryCatch(env, [&] { result = readX(env, self, o); },
                     {{BuiltinClassId::TypeError, [&](Atom e) {
                          result = AotRuntime::getPropertyLate(env.core()->currentMethodFrame(), e,
                                                               publicName(env.core(), "errorID"));
                      }}});
    return result;
}

Atom ProbeBodies::helper(script::Env env, OxmObject*, Atom v)
{
    return ExecHelpers::opAddCompiled(env.core(), v, makeIntegerAtom(1));
}

Atom ProbeBodies::callHelper(script::Env env, OxmObject* self, Atom v)
{
    return script::callMethod(env, self, classes::Probe::helper, {v});
}

} // namespace qorex::scriptblocks::difftest
