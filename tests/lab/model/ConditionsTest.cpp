// The condition tests on the lab's harness, with the participants of
// tests/lab/Participants.h.

#include "tests/lab/LabHarness.h"
#include "tests/lab/LabWorld.h"
#include "tests/lab/Participants.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::OxmObject;
using qorex::script::Env;

// Runs the body once inside one harness run, with an Encounter built on that run's env. The body
// is captured by reference and the Encounter is local to the lambda, so neither it nor an atom
// taken from it may be used after the call returns.
void withEncounter(const std::function<void(Encounter&)>& body)
{
    // The temporary harness lives until the end of this statement, which covers the whole run.
    LabHarness().run([&](Env env, const LabHarness::Clock&) {
        // Help is on screen, so a cold piece in the gas schedules no hint here.
        ids::mainStaticSlots::set_whatHelp(script::blockClass(env, ids::classes::main::names::self), script::newText(env, "Lid"));
        // Built after the help text is set, so the pieces a body makes already find it in place.
        Encounter e {env};
        body(e);
    });
}

// The pair is judged together against the range 100 to 200: one piece has to reach the lower bound
// and one has to stay within the upper bound, and these may be different pieces. With 99 and 201
// neither is in range, yet 201 is warm enough and 99 cool enough, so the pair passes.
TEST(Conditions, TwoPiecesNeedOneWarmEnoughAndOneCoolEnough)
{
    // 20 and 30 fail because neither reaches 100; 250 and 300 fail because neither is at or below
    // 200. The pair 100 and 200 shows that both bounds are inclusive.
    const struct {
        double t1, t2;
        bool passes;
    } cases[] = {{150, 20, true}, {20, 30, false}, {250, 20, true}, {250, 300, false}, {100, 200, true}, {99, 201, true}};
    withEncounter([&](Encounter& e) {
        // One reaction serves all the cases, so only the two temperatures vary.
        OxmObject* r = e.reaction({"100", "200"}, {"1", "1"});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.t1) + " and " + std::to_string(c.t2));
            EXPECT_EQ(ids::ConPasserBodies::static_TestMassMass(e.env, e.passer(), e.piece(c.t1), e.piece(c.t2, false), r), c.passes);
        }
    });
}

// The first row passes, and the rows after it vary the bounds, the state text, the temperature or
// the life from there, so a failure points at the condition named in its trace.
TEST(Conditions, APieceAloneByTemperatureStateAndLife)
{
    // A state text with a fraction is met by its whole part: 1.5 accepts a piece of state 1, while
    // 2.5 is refused just as 2 is. An empty text and an empty list both refuse. With one bound
    // there is no upper limit, so 5000 passes, and a comparison with NaN is false, so the bound
    // "x" cannot reject -50.
    const struct {
        const char* what;
        std::vector<std::string> temps;
        std::vector<std::string> states;
        double temp;
        bool life;
        bool passes;
    } cases[] = {
        {"in range, state 1", {"0", "100"}, {"1"}, 25, true, true},
        {"state 2 required", {"0", "100"}, {"2"}, 25, true, false},
        {"state text 1.5", {"0", "100"}, {"1.5"}, 25, true, true},
        {"state text 2.5", {"0", "100"}, {"2.5"}, 25, true, false},
        {"empty state text", {"0", "100"}, {""}, 25, true, false},
        {"no state at all", {"0", "100"}, {}, 25, true, false},
        {"too cold", {"30", "100"}, {"1"}, 25, true, false},
        {"too hot", {"0", "20"}, {"1"}, 25, true, false},
        {"a NaN lower bound never rejects", {"x", "100"}, {"1"}, -50, true, true},
        {"one bound alone", {"20"}, {"1"}, 5000, true, true},
        {"a dead piece", {"0", "100"}, {"1"}, 25, false, false},
    };
    // The piece and the reaction are made anew for each case, so nothing carries over from one row
    // to the next.
    withEncounter([&](Encounter& e) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(ids::ConPasserBodies::static_TestMass(e.env, e.passer(), e.piece(c.temp, c.life), e.reaction(c.temps, c.states)), c.passes);
        }
    });
}

// The last argument tells which participant answers which state. Unreversed, the piece answers the
// first state and the component the second; a failing call is set beside a passing one that
// differs in one respect where possible.
TEST(Conditions, APieceWithALiquidOrAGasComponent)
{
    withEncounter([](Encounter& e) {
        ClassClosure* p = e.passer();
        Atom piece = e.piece(25);
        Atom solute = e.component(25, true);
        // A solute counts as 4, a plain liquid as 2; reversed reads the states the other way round.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, solute, e.reaction({"0", "100"}, {"1", "2"}), false));
        // The piece has state 1 and the solute counts as 4, so the states 1 and 4 fit in this
        // order; the call above asks for 2 and fails on the state alone.
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, solute, e.reaction({"0", "100"}, {"1", "4"}), false));
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, solute, e.reaction({"0", "100"}, {"4", "1"}), true));
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, e.component(25), e.reaction({"0", "100"}, {"1", "2"}), false));
        // Both too cold; one warm enough is enough; a spent component never passes.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, e.component(20, true), e.reaction({"50", "100"}, {"1", "4"}), false));
        // The component at 60 reaches the lower bound of 50 although the piece is only at 25. With
        // the component at 20 neither reached it.
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, e.component(60, true), e.reaction({"50", "100"}, {"1", "4"}), false));
        // Same temperature, states and flag as the passing solute above, so the refusal can only
        // come from doClear.
        Atom spent = e.component(25, true);
        ids::LiquidMassBodies::doClear(e.env, qorex::atomPointer<OxmObject>(spent));
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassLiquid(e.env, p, piece, spent, e.reaction({"0", "100"}, {"1", "4"}), false));
        // In the gas only the piece's temperature counts: a hot gas does not help a cold piece.
        Atom hotGas = e.component(500);
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassGas(e.env, p, e.piece(20), hotGas, e.reaction({"100", "200"}, {"1", "3"}), false));
        // The gas at 500 is far above the upper bound of 200 and still does not spoil a piece at
        // 150.
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassGas(e.env, p, e.piece(150), hotGas, e.reaction({"100", "200"}, {"1", "3"}), false));
        EXPECT_TRUE(ids::ConPasserBodies::static_TestMassGas(e.env, p, e.piece(150), hotGas, e.reaction({"100", "200"}, {"3", "1"}), true));
        // Reversed, the piece would have to answer 3 and the gas 1, so the states that passed
        // unreversed now fail.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassGas(e.env, p, e.piece(150), hotGas, e.reaction({"100", "200"}, {"1", "3"}), true));
        // The upper bound applies to the piece as well: 250 is above 200.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassGas(e.env, p, e.piece(250), hotGas, e.reaction({"100", "200"}, {"1", "3"}), false));
    });
}

TEST(Conditions, TwoLiquidComponentsWithTheOrderFlag)
{
    withEncounter([](Encounter& e) {
        ClassClosure* p = e.passer();
        Atom solute = e.component(25, true);
        Atom plain = e.component(25);
        // The range takes in both components at 25, so in the first three checks only the states
        // and the flag decide. The plain component answers 2 and the solute 4.
        OxmObject* r = e.reaction({"0", "100"}, {"2", "4"});
        // Reversed: l1 answers the second state, l2 the first.
        EXPECT_TRUE(ids::ConPasserBodies::static_TestLiquidLiquid(e.env, p, solute, plain, r, true));
        EXPECT_FALSE(ids::ConPasserBodies::static_TestLiquidLiquid(e.env, p, plain, solute, r, true));
        // Same atoms and same order as the call above; only the flag differs, which turns the
        // refusal into a pass.
        EXPECT_TRUE(ids::ConPasserBodies::static_TestLiquidLiquid(e.env, p, plain, solute, r, false));
        // No liveness test here; the range still applies.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestLiquidLiquid(e.env, p, e.component(-5), e.component(-10, true), r, false));
    });
}

// This one goes through the prober, not withEncounter, because the run is meant to raise and the
// prober hands the error back as an Outcome.
TEST(Conditions, AMissingParticipantIsANullReference)
{
    probe::LabProber prober({});
    // The startup has to have returned normally, or an error raised there could be confused with
    // the one under test.
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    qorex::tvxrun::Outcome outcome = prober.run([](Env env) {
        Encounter e {env};
        // Only the piece is null; the passer and the reaction are valid, so the error comes from
        // reading the piece.
        ids::ConPasserBodies::static_TestMass(env, e.passer(), qorex::kNullObjectAtom, e.reaction({"0", "100"}, {"1"}));
    });
    EXPECT_EQ(outcome.kind, Kind::Raised);
    EXPECT_EQ(outcome.text, "TypeError #1009");
}

} // namespace
} // namespace lab::test
