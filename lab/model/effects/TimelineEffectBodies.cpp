// The effect clips that play their own timelines: the splash of a falling
// liquid reagent, which leaves at frame 45, and a drop, which holds its
// last picture at frame 12 and then leaves its layer (a drop that stayed
// would keep the layer growing for as long as the vessel is used).

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Leak.h"
#include "scriptblocks/lab/classes/LiquidDrop.h"
#include "scriptblocks/lab/classes/pHer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/effects/EffectScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using namespace ::lab::effects;

double ph(Env env) { return pHerBodies::static_getPh(env, ::lab::script::blockClass(env, classes::pHer::names::self)); }

} // namespace

void LeakBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, self->atom(), called::addFrameScript,
        {script::toAtom(env, int32_t(44)), script::getProperty(env, self->atom(), classes::Leak::names::frame45)});
}

void LeakBodies::frame45(Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), called::stop);
    leaveParent(env, self->atom());
}

void LeakBodies::init(Env env, OxmObject* self, OxmObject* chem)
{
    chem = ::lab::script::notNull(env, chem);
    Atom color = newColor(env);
    auto tintWith = [&](uint32_t colour, double multiplier) {
        script::callProperty(env, color, called::setTint, {script::toAtom(env, colour), script::toAtom(env, multiplier)});
    };
    if (::lab::script::utf8(ChemSlots::get_CName(chem)) == "Litmus") {
        // Litmus shows the vessel's acidity.
        if (ph(env) < 4) {
            tintWith(0xFF0000, 0.9);
            setAlphaMultiplier(env, color, 1);
        } else if (ph(env) > 8) {
            tintWith(0x0000FF, 0.8);
            setAlphaMultiplier(env, color, 1);
        } else {
            setAlphaMultiplier(env, color, ChemSlots::get_Alpha4(chem) * 0.5);
        }
    } else if (ChemSlots::get_Solubility(chem) > 0) {
        tintWith(ChemSlots::get_Color4(chem), 0.8);
        setAlphaMultiplier(env, color, ChemSlots::get_Alpha4(chem) * 0.5);
    } else {
        tintWith(ChemSlots::get_Color2(chem), 0.8);
        setAlphaMultiplier(env, color, ChemSlots::get_Alpha2(chem) * 0.5);
    }
    takeColour(env, self->atom(), color);
}

void LiquidDropBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, self->atom(), called::addFrameScript,
        {script::toAtom(env, int32_t(11)), script::getProperty(env, self->atom(), classes::LiquidDrop::names::frame12)});
}

void LiquidDropBodies::frame12(Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), called::stop);
    leaveParent(env, self->atom());
}

void LiquidDropBodies::init(Env env, OxmObject* self, double size, double colour, double alpha)
{
    Atom me = self->atom();
    setNumber(env, me, kWidth, ::lab::liquid::screenWidth(env, size / 5 + 6.5));
    setNumber(env, me, kScaleY, numberOf(env, me, kScaleX) + ::lab::liquid::random(env) * (size / 10 + 0.05));
    Atom color = newColor(env);
    script::setProperty(env, color, called::color, script::toAtom(env, asUint(colour)));
    setAlphaMultiplier(env, color, alpha);
    takeColour(env, me, color);
}

} // namespace qorex::scriptblocks::lab
