#include "lab/model/effects/EffectScript.h"

#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace lab::effects {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;
namespace script = qorex::script;

namespace {
} // namespace

double numberOf(Env env, Atom object, const Literal& name) { return script::toNumber(env, script::getProperty(env, object, name)); }
void setNumber(Env env, Atom object, const Literal& name, double value) { script::setProperty(env, object, name, script::toAtom(env, value)); }
void add(Env env, Atom object, const Literal& name, double delta) { setNumber(env, object, name, numberOf(env, object, name) + delta); }

uint32_t asUint(double value)
{
    return value >= 0 && value <= 4294967295.0 && std::floor(value) == value ? uint32_t(value) : 0;
}

Atom newColor(Env env) { return script::construct(env, ::lab::script::blockClass(env, ids::classes::Color::names::self)->atom()); }

void setAlphaMultiplier(Env env, Atom color, double alphaMultiplier) { setNumber(env, color, called::alphaMultiplier, alphaMultiplier); }

Atom tint(Env env, uint32_t colour, double multiplier, double alphaMultiplier)
{
    Atom color = newColor(env);
    script::callProperty(env, color, called::setTint, {script::toAtom(env, colour), script::toAtom(env, multiplier)});
    if (!std::isnan(alphaMultiplier))
        setAlphaMultiplier(env, color, alphaMultiplier);
    return color;
}

void takeColour(Env env, Atom clip, Atom color)
{
    script::setProperty(env, script::getProperty(env, clip, called::transform), called::colorTransform, color);
}

void listen(Env env, Atom clip, Atom handler)
{
    script::callProperty(env, clip, called::addEventListener,
        {::lab::script::textAtom(env, "enterFrame"), handler, qorex::kFalseAtom, script::toAtom(env, int32_t(0)), qorex::kFalseAtom});
}

void unlisten(Env env, Atom clip, Atom handler)
{
    script::callProperty(env, clip, called::removeEventListener, {::lab::script::textAtom(env, "enterFrame"), handler});
}

void leaveParent(Env env, Atom clip)
{
    Atom parent = script::getProperty(env, clip, kParent);
    if (qorex::isObjectAtom(parent))
        script::callProperty(env, parent, called::removeChild, {clip});
}

Atom mainLiquid(Env env) { return ids::mainStaticSlots::get_MainLiquid(::lab::liquid::mainClass(env)); }

void decreaseCounter(Env env, const Literal& name)
{
    Atom liquid = mainLiquid(env);
    if (!qorex::isObjectAtom(liquid))
        return;
    const double count = numberOf(env, liquid, name);
    if (count > 0)
        setNumber(env, liquid, name, count - 1);
}

} // namespace lab::effects
