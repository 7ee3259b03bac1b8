#include "player/geom/script/ScriptGeometry.h"

#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player::geom {

OxmObject* require(script::Env env, OxmObject* object)
{
    if (!object)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    return object;
}


void constructObject(script::Env env, OxmObject* self)
{
    Atom argv[1] = {self->atom()};
    env.methodEnv()->vtable()->base()->init()->invoke(0, argv);
}

namespace {
OxmObject* construct(script::Env env, uint32_t className, script::Args args)
{
    Atom made = script::construct(env, script::global(env, className), args);
    return atomPointer<OxmObject>(made);
}
}

OxmObject* newPoint(script::Env env, double x, double y)
{
    return construct(env, classes::Point::names::self, {script::toAtom(env, x), script::toAtom(env, y)});
}

OxmObject* newRectangle(script::Env env, double x, double y, double width, double height)
{
    return construct(env, classes::Rectangle::names::self,
                     {script::toAtom(env, x), script::toAtom(env, y), script::toAtom(env, width),
                      script::toAtom(env, height)});
}

double min(script::Env env, double a, double b) { return MathNatives::min(env.core(), a, b, nullptr, 0); }

double max(script::Env env, double a, double b) { return MathNatives::max(env.core(), a, b, nullptr, 0); }

String* formatFields(script::Env env, std::initializer_list<Field> fields)
{
    OxmCore* core = env.core();
    String* text = core->strings().internConstantString("");
    for (const Field& f : fields) {
        text = core->strings().concatStrings(text, core->strings().internConstantString(f.label));
        text = core->strings().concatStrings(text, core->doubleToString(f.value));
    }
    return core->strings().concatStrings(text, core->strings().internConstantString(")"));
}

} // namespace qorex::scriptblocks::player::geom
