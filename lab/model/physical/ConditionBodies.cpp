// ConPasser on the typed layer: the condition tests of the five encounters,
// and the match hint of a piece too cold to react in the gas.

#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/support/HelpHint.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;
using ::lab::script::blockClass;
using ::lab::script::notNull;

constinit Literal kLife {"Life"};
constinit Literal kGetTemp {"getTemp"};
constinit Literal kIsSolute {"isSolute"};
using namespace ::lab::script::display;
constinit Literal kSpeed {"speed"};

constexpr double kPiece = 1, kLiquid = 2, kGas = 3, kSolute = 4;
constexpr const char* kHintTag = "h1";
constexpr int32_t kHintDelay = 3000;

// A participant's field or answer; a null participant is the caller's error (1009).
Atom present(Env env, Atom participant) { return notNull(env, participant); }
bool alive(Env env, Atom p) { return script::toBoolean(env, script::getProperty(env, present(env, p), kLife)); }
double tempOf(Env env, Atom p) { return script::toNumber(env, script::callProperty(env, present(env, p), kGetTemp)); }
double liquidState(Env env, Atom l)
{
    return script::toBoolean(env, script::callProperty(env, present(env, l), kIsSolute)) ? kSolute : kLiquid;
}

OxmObject* conditionOf(Env env, OxmObject* reaction) { return notNull(env, ReactionSlots::get_con(notNull(env, reaction))); }

// |s − Number(required[i])| < 1: an empty text (0), a missing element or a
// text that is no number (NaN) matches nothing.
bool matches(Env env, OxmObject* con, uint32_t i, double s)
{
    Atom required = ::lab::script::getIndexed(env, atomOrNull(notNull(env, ConSlots::get_State(con))), i);
    return std::fabs(s - script::toNumber(env, required)) < 1;
}

// Both too cold, or both too hot (comparisons with NaN are false).
bool outOfRange(OxmObject* con, double t1, double t2)
{
    const double low = ConSlots::get_temp1(con), high = ConSlots::get_temp2(con);
    return (low > t1 && low > t2) || (high < t1 && high < t2);
}

bool pairMatches(Env env, OxmObject* con, double first, double second, bool reversed)
{
    return reversed ? matches(env, con, 1, first) && matches(env, con, 0, second)
                    : matches(env, con, 0, first) && matches(env, con, 1, second);
}

// The match hint, for a piece lying low and nearly still.
void maybeScheduleMatchHint(Env env, ClassClosure* self, Atom piece)
{
    auto lowAndStill = [&] {
        const double low = WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), 90);
        return script::toNumber(env, script::getProperty(env, piece, kY)) > low
            && script::toNumber(env, script::getProperty(env, piece, kSpeed)) < 10;
    };
    ::lab::scheduleHelpHint(env, 1, kHintTag, kHintDelay, script::getProperty(env, self->atom(), classes::ConPasser::names::showMatchHelp),
                            lowAndStill);
}

} // namespace

bool ConPasserBodies::static_TestMass(Env env, ClassClosure*, Atom m, OxmObject* r)
{
    if (!alive(env, m))
        return false;
    OxmObject* con = conditionOf(env, r);
    const double t = tempOf(env, m);
    if (ConSlots::get_temp1(con) > t || ConSlots::get_temp2(con) < t)
        return false;
    return matches(env, con, 0, kPiece);
}

bool ConPasserBodies::static_TestMassMass(Env env, ClassClosure*, Atom m1, Atom m2, OxmObject* r)
{
    OxmObject* con = conditionOf(env, r);
    return !outOfRange(con, tempOf(env, m1), tempOf(env, m2));
}

bool ConPasserBodies::static_TestMassLiquid(Env env, ClassClosure*, Atom m, Atom l, OxmObject* r, bool reversed)
{
    if (!alive(env, m) || !alive(env, l))
        return false;
    OxmObject* con = conditionOf(env, r);
    if (outOfRange(con, tempOf(env, m), tempOf(env, l)))
        return false;
    return pairMatches(env, con, kPiece, liquidState(env, l), reversed);
}

bool ConPasserBodies::static_TestMassGas(Env env, ClassClosure* self, Atom m, Atom g, OxmObject* r, bool reversed)
{
    if (!alive(env, m))
        return false;
    OxmObject* con = conditionOf(env, r);
    // Only the piece's temperature counts: a hot gas does not warm a cold piece.
    const double t = tempOf(env, m);
    if (ConSlots::get_temp1(con) > t) {
        maybeScheduleMatchHint(env, self, m);
        return false;
    }
    if (ConSlots::get_temp2(con) < t)
        return false;
    present(env, g);
    return pairMatches(env, con, kPiece, kGas, reversed);
}

bool ConPasserBodies::static_TestLiquidLiquid(Env env, ClassClosure*, Atom l1, Atom l2, OxmObject* r, bool reversed)
{
    OxmObject* con = conditionOf(env, r);
    if (outOfRange(con, tempOf(env, l1), tempOf(env, l2)))
        return false;
    return pairMatches(env, con, liquidState(env, l1), liquidState(env, l2), reversed);
}

void ConPasserBodies::static_showMatchHelp(Env env, ClassClosure*, Atom) { ::lab::showHelp(env, "Match"); }

} // namespace qorex::scriptblocks::lab
