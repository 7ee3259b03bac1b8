#include "lab/model/effects/EffectScript.h"

#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/classes/main.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace lab::effects {

namespace ids = qorex::scriptblocks::lab;
namespace script = qorex::script;

namespace {
constinit Literal kSetTint {"setTint"};
constinit Literal kAlphaMultiplier {"alphaMultiplier"};
constinit Literal kTransform {"transform"};
constinit Literal kColorTransform {"colorTransform"};
constinit Literal kAddEventListener {"addEventListener"};
constinit Literal kRemoveEventListener {"removeEventListener"};
constinit Literal kRemoveChild {"removeChild"};
} // namespace

double numberOf(Env env, Atom object, const Literal& name) { return script::toNumber(env, script::getProperty(env, object, name)); }
void setNumber(Env env, Atom object, const Literal& name, double value) { script::setProperty(env, object, name, script::toAtom(env, value)); }
void add(Env env, Atom object, const Literal& name, double delta) { setNumber(env, object, name, numberOf(env, object, name) + delta); }

uint32_t asUint(double value)
{
    return value >= 0 && value <= 4294967295.0 && std::floor(value) == value ? uint32_t(value) : 0;
}

Atom newColor(Env env) { return script::construct(env, ::lab::script::blockClass(env, ids::classes::Color::names::self)->atom()); }

void setAlphaMultiplier(Env env, Atom color, double alphaMultiplier) { setNumber(env, color, kAlphaMultiplier, alphaMultiplier); }

Atom tint(Env env, uint32_t colour, double multiplier, double alphaMultiplier)
{
    Atom color = newColor(env);
    script::callProperty(env, color, kSetTint, {script::toAtom(env, colour), script::toAtom(env, multiplier)});
    if (!std::isnan(alphaMultiplier))
        setAlphaMultiplier(env, color, alphaMultiplier);
    return color;
}

void takeColour(Env env, Atom clip, Atom color)
{
    script::setProperty(env, script::getProperty(env, clip, kTransform), kColorTransform, color);
}

void listen(Env env, Atom clip, Atom handler)
{
    script::callProperty(env, clip, kAddEventListener,
                         {::lab::script::textAtom(env, "enterFrame"), handler, qorex::kFalseAtom, script::toAtom(env, int32_t(0)), qorex::kFalseAtom});
}

void unlisten(Env env, Atom clip, Atom handler)
{
    script::callProperty(env, clip, kRemoveEventListener, {::lab::script::textAtom(env, "enterFrame"), handler});
}

void leaveParent(Env env, Atom clip)
{
    Atom parent = script::getProperty(env, clip, kParent);
    if (qorex::isObjectAtom(parent))
        script::callProperty(env, parent, kRemoveChild, {clip});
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
