// ConPasser on the typed layer: the condition tests of the five encounters,
// which read the participants and leave the tests to the chemistry model,
// and the match hint of a piece too cold to react in the gas.

#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Condition.h"
#include "lab/model/reactions/ReactionScript.h"
#include "lab/model/support/LabScript.h"
#include "lab/model/support/HelpHint.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;
namespace chemistry = ::lab::chemistry;

using namespace ::lab::script::display;

constexpr const char* kHintTag = "h1";
constexpr int32_t kHintDelay = 3000;

// A participant's field or answer; a null participant is the caller's error (1009).
Atom present(Env env, Atom participant) { return notNull(env, participant); }
bool alive(Env env, Atom p) { return script::toBoolean(env, script::getProperty(env, present(env, p), called::Life)); }
double tempOf(Env env, Atom p) { return script::toNumber(env, script::callProperty(env, present(env, p), called::getTemp)); }
chemistry::Phase liquidPhase(Env env, Atom l)
{
    return script::toBoolean(env, script::callProperty(env, present(env, l), called::isSolute)) ? chemistry::Phase::Solute : chemistry::Phase::Liquid;
}

// The match hint, for a piece lying low and nearly still.
void maybeScheduleMatchHint(Env env, ClassClosure* self, Atom piece)
{
    auto lowAndStill = [&] {
        const double low = WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), 90);
        return script::toNumber(env, script::getProperty(env, piece, kY)) > low
            && script::toNumber(env, script::getProperty(env, piece, called::speed)) < 10;
    };
    ::lab::scheduleHelpHint(env, 1, kHintTag, kHintDelay, script::getProperty(env, self->atom(), classes::ConPasser::names::showMatchHelp),
        lowAndStill);
}

} // namespace

bool ConPasserBodies::static_TestMass(Env env, ClassClosure*, Atom m, OxmObject* r)
{
    if (!alive(env, m))
        return false;
    const chemistry::Condition con = ::lab::reactions::conditionOf(env, r);
    return chemistry::passesAlone(con, tempOf(env, m));
}

bool ConPasserBodies::static_TestMassMass(Env env, ClassClosure*, Atom m1, Atom m2, OxmObject* r)
{
    const chemistry::Condition con = ::lab::reactions::conditionOf(env, r);
    const double t1 = tempOf(env, m1);
    return chemistry::passesPiecePair(con, t1, tempOf(env, m2));
}

bool ConPasserBodies::static_TestMassLiquid(Env env, ClassClosure*, Atom m, Atom l, OxmObject* r, bool reversed)
{
    if (!alive(env, m) || !alive(env, l))
        return false;
    const chemistry::Condition con = ::lab::reactions::conditionOf(env, r);
    const double t = tempOf(env, m), tl = tempOf(env, l);
    return chemistry::passesWithLiquid(con, t, tl, liquidPhase(env, l), reversed);
}

bool ConPasserBodies::static_TestMassGas(Env env, ClassClosure* self, Atom m, Atom g, OxmObject* r, bool reversed)
{
    if (!alive(env, m))
        return false;
    present(env, g);
    const chemistry::Condition con = ::lab::reactions::conditionOf(env, r);
    const double t = tempOf(env, m);
    if (chemistry::tooCold(con, t))
        maybeScheduleMatchHint(env, self, m);
    return chemistry::passesWithGas(con, t, reversed);
}

bool ConPasserBodies::static_TestLiquidLiquid(Env env, ClassClosure*, Atom l1, Atom l2, OxmObject* r, bool reversed)
{
    const chemistry::Condition con = ::lab::reactions::conditionOf(env, r);
    const double t1 = tempOf(env, l1), t2 = tempOf(env, l2);
    return chemistry::passesLiquidPair(con, t1, liquidPhase(env, l1), t2, liquidPhase(env, l2), reversed);
}

void ConPasserBodies::static_showMatchHelp(Env env, ClassClosure*, Atom) { ::lab::showHelp(env, "Match"); }

} // namespace qorex::scriptblocks::lab
