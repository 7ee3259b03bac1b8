// The conditions of reactions against the temperatures and states of each
// encounter's participants, as tables: no VM, no player.

#include "lab/model/chemistry/Condition.h"

#include <gtest/gtest.h>

namespace lab::chemistry {
namespace {

constexpr Phase S = Phase::Solid, L = Phase::Liquid, G = Phase::Gas, D = Phase::Solute;

// A state left out is NaN, which no phase matches; a bound given as NaN sets no limit.
Condition range(double low, double high, double first = NAN, double second = NAN) { return {low, high, {first, second}}; }

// Phases count as solid 1, liquid 2, gas 3 and solute 4, and a required state matches when it
// differs by less than 1. So 2.99 still takes a liquid (0.99 away), while 0 and 2 both refuse a
// solid (exactly 1 away).
TEST(Condition, RequiredStatesMatchWithinOne)
{
    struct Case {
        double required;
        Phase phase;
        bool matches;
    };
    const Case cases[] = {
        {1, S, true}, {2, S, false}, {1.5, S, true}, {0.5, S, true}, {0, S, false},   // "" reads as 0
        {NAN, S, false}, {4, D, true}, {4, L, false}, {3, G, true}, {2.99, L, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stateMatches(range(0, 100, c.required), 0, c.phase), c.matches) << c.required << " " << int(c.phase);
    // The index is past the two states a condition holds, so the answer is false even for a solid
    // with both states 1.
    EXPECT_FALSE(stateMatches(range(0, 100, 1, 1), 2, S));   // there is no third state
}

TEST(Condition, TheEncountersTests)
{
    // The call is made while the table is built, so a row holds just its result, and a failure is
    // known by its text alone.
    struct Case {
        const char* what;
        bool passes;
        bool wanted;
    };
    // Has no states, yet piece pairs pass with it: they are tested by temperature only. Each bound
    // needs just one of the two pieces, so 250 and 20 pass 100 to 200, as 250 is above the lower
    // bound and 20 below the upper. Only both too cold or both too hot fail.
    const Condition warm = range(100, 200);
    // The piece takes the first state and the liquid the second; the reversed flag swaps them, so
    // a piece in water then fails against 1 and 2.
    const Condition pieceInWater = range(0, 100, 1, 2), pieceInSolution = range(0, 100, 1, 4);
    // Gas pairs are given no temperatures: both states must be 3, and missing ones fail. With a
    // piece in a gas, only the piece's temperature is tested, so a cold piece does not react
    // however hot the gas.
    const Condition plainThenDissolved = range(0, 100, 2, 4), gases = range(NAN, NAN, 3, 3);
    const Case cases[] = {
        {"one piece in range", passesAlone(range(0, 100, 1), 25), true},
        {"one piece, liquid required", passesAlone(range(0, 100, 2), 25), false},
        {"one piece, 1.5 required", passesAlone(range(0, 100, 1.5), 25), true},
        {"one piece too cold", passesAlone(range(30, 100, 1), 25), false},
        {"one piece too hot", passesAlone(range(0, 20, 1), 25), false},
        {"no lower bound never rejects", passesAlone(range(NAN, 100, 1), -273), true},
        {"pieces 150 and 20", passesPiecePair(warm, 150, 20), true},
        {"pieces 20 and 30", passesPiecePair(warm, 20, 30), false},
        {"pieces 250 and 20", passesPiecePair(warm, 250, 20), true},
        {"pieces 250 and 300", passesPiecePair(warm, 250, 300), false},
        {"piece in water", passesWithLiquid(pieceInWater, 25, 25, L, false), true},
        {"piece in a solution, water required", passesWithLiquid(pieceInWater, 25, 25, D, false), false},
        {"piece in a solution", passesWithLiquid(pieceInSolution, 25, 25, D, false), true},
        {"piece in water, reversed", passesWithLiquid(pieceInWater, 25, 25, L, true), false},
        {"piece cold, water warm enough", passesWithLiquid(range(50, 100, 1, 2), 25, 60, L, false), true},
        {"piece and water both cold", passesWithLiquid(range(50, 100, 1, 2), 25, 30, L, false), false},
        {"cold piece in a hot gas", passesWithGas(range(300, 1000, 1, 3), 25, false), false},
        {"hot piece in a gas", passesWithGas(range(300, 1000, 1, 3), 400, false), true},
        {"hot piece in a gas, reversed order", passesWithGas(range(300, 1000, 3, 1), 400, true), true},
        {"too hot a piece in a gas", passesWithGas(range(300, 1000, 1, 3), 1200, false), false},
        {"solution then water, reversed", passesLiquidPair(plainThenDissolved, 25, D, 25, L, true), true},
        {"water then solution, reversed", passesLiquidPair(plainThenDissolved, 25, L, 25, D, true), false},
        {"water then solution", passesLiquidPair(plainThenDissolved, 25, L, 25, D, false), true},
        {"liquids both too hot", passesLiquidPair(range(0, 50, 2, 2), 60, L, 70, L, false), false},
        {"two gases", passesGasPair(gases), true},
        {"a gas and a piece", passesGasPair(range(NAN, NAN, 3, 1)), false},
        {"gases without states", passesGasPair(range(0, 100)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, c.wanted) << c.what;
}

} // namespace
} // namespace lab::chemistry
