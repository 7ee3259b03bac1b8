// Reactions of the catalogue met in each kind of encounter, as tables: the
// keys they are found under, the heat, the roll, where each product goes,
// how much of it and what the reactants lose. No VM, no player.

#include "lab/model/chemistry/Encounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace lab::chemistry {
namespace {

using E = Encounter;
using P = Placement;

// Rows of the reactions file, as the detectors read them.
const Reaction kSodiumWater {0.1, 369, {0, 100, {1, 2}}, 2, {2, 2, 2, 1}, {}};          // 2 Na + 2 H2O → 2 NaOH + H2
const Reaction kNeutralising {10, 57, {0, 100, {4, 4}}, 2, {1, 1, 1, 1}, {}};           // HCl + NaOH → NaCl + H2O
const Reaction kHydrogenBurns {5, 286, {NAN, NAN, {3, 3}}, 2, {2, 1, 2}, {}};           // 2 H2 + O2 → 2 H2O
const Reaction kLimestone {1, 0, {800, 2000, {1}}, 1, {1, 1, 1}, {}};                   // CaCO3 → CaO + CO2

TEST(Encounter, KeysSortTheCodesAndSayWhichStandsFirst)
{
    EXPECT_EQ(joinKey("Na", "H2O"), "Na_H2O");
    struct Case {
        const char* a;
        const char* b;
        const char* key;
        bool first;
    };
    const Case cases[] = {{"HCl", "NaOH", "HCl_NaOH", true}, {"NaOH", "HCl", "HCl_NaOH", false},
                          {"Fe", "Fe", "Fe_Fe", true},       {"H2O", "H2", "H2_H2O", false},
                          {"Zn", "ZnO", "Zn_ZnO", true},     {"", "O2", "_O2", true}};
    for (const Case& c : cases) {
        const PairKey key = pairKey(c.a, c.b);
        EXPECT_EQ(key.key, c.key) << c.a << " " << c.b;
        EXPECT_EQ(key.first, c.first) << c.a << " " << c.b;
    }
}

TEST(Encounter, HeatDiceAndFiring)
{
    struct Case {
        E encounter;
        const Reaction* reaction;
        RollFactors factors;
        double w, heat;
        double draw;
        bool fires;
    };
    const Case cases[] = {
        {E::PiecePair, &kSodiumWater, {2, 0.4, 3}, 0.6, 0, 0.5, true},   // two pieces give no heat
        {E::Piece, &kLimestone, {1, 0.4, 1}, 0.1, 0, 0.1, false},   // w > draw, strictly
        {E::Piece, &kNeutralising, {}, 1, 0, 0.999, true},           // w of 1 fires in every frame
        {E::PieceInLiquid, &kSodiumWater, {1, 0.5, 1}, 0.005, 369 * 0.005, 0.009, true},   // twice as often
        {E::PieceInLiquid, &kSodiumWater, {1, 0.5, 1}, 0.005, 369 * 0.005, 0.01, false},
        {E::PieceInGas, &kHydrogenBurns, {3, 0.8, 1}, 0.8, 286 * 0.8, 0.79, true},
        {E::LiquidPair, &kNeutralising, {1, 0.8, 2}, 8, 57 * 8, 0.99, true},
        {E::GasPair, &kHydrogenBurns, {1, 0.4, 1}, 2.5, 286 * 2.5, 0.5, true},
        {E::GasPair, &kLimestone, {1, 0.4, 1}, 0.5, 0, 0.5, false},
    };
    for (const Case& c : cases) {
        const double w = diceValue(c.encounter, c.reaction->speed, c.factors);
        EXPECT_DOUBLE_EQ(w, c.w) << int(c.encounter);
        EXPECT_DOUBLE_EQ(heatGiven(c.encounter, *c.reaction, w), c.heat) << int(c.encounter);
        EXPECT_EQ(fires(c.encounter, w, c.draw), c.fires) << int(c.encounter) << " draw " << c.draw;
    }
    EXPECT_FALSE(usesDeviceFactor(E::PiecePair));
    EXPECT_FALSE(usesDeviceFactor(E::GasPair));
    EXPECT_TRUE(usesDeviceFactor(E::PieceInGas));
}

TEST(Encounter, ProductsGoByTheirStateAndTheEncounter)
{
    struct Case {
        E encounter;
        Phase atRoom;
        bool dissolving;
        P where;
    };
    const Case cases[] = {
        // Two pieces make neither pieces nor solutions.
        {E::PiecePair, Phase::Solid, false, P::Dropped}, {E::PiecePair, Phase::Solid, true, P::Dropped},
        {E::PiecePair, Phase::Liquid, true, P::Liquid}, {E::PiecePair, Phase::Gas, false, P::Gas},
        {E::Piece, Phase::Solid, false, P::Piece}, {E::Piece, Phase::Gas, true, P::Dissolved},
        {E::PieceInLiquid, Phase::Solid, false, P::Piece}, {E::PieceInLiquid, Phase::Liquid, false, P::Liquid},
        // A piece in the gas makes no gas.
        {E::PieceInGas, Phase::Gas, false, P::Dropped}, {E::PieceInGas, Phase::Solid, true, P::Dissolved},
        {E::LiquidPair, Phase::Solid, false, P::Piece}, {E::LiquidPair, Phase::Gas, false, P::Gas},
        // Burning gases put even their solids into the gas.
        {E::GasPair, Phase::Solid, false, P::Gas}, {E::GasPair, Phase::Liquid, true, P::Dissolved},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placement(c.encounter, c.atRoom, c.dissolving), c.where) << int(c.encounter) << " " << int(c.atRoom) << " " << c.dissolving;
    EXPECT_FALSE(testsDissolving(E::PiecePair));
    EXPECT_TRUE(testsDissolving(E::GasPair));
}

TEST(Encounter, AmountsMadeAndConsumed)
{
    struct Case {
        E encounter;
        const Reaction* reaction;
        uint32_t product;
        double w, amount;
    };
    // Without molar masses every participant counts w grams per unit of its coefficient.
    const Case cases[] = {
        {E::PieceInLiquid, &kSodiumWater, 0, 0.5, 1},   // 2 NaOH
        {E::PieceInLiquid, &kSodiumWater, 1, 0.5, 0.5}, // 1 H2
        {E::Piece, &kLimestone, 1, 0.25, 0.25},
        {E::LiquidPair, &kNeutralising, 1, 3, 3},       // by its coefficient, water too
        {E::GasPair, &kHydrogenBurns, 0, 0.5, 1},
        {E::PieceInLiquid, &kSodiumWater, 2, 0.5, NAN}, // no third product
    };
    for (const Case& c : cases) {
        const double amount = productAmount(*c.reaction, c.product, c.w);
        if (std::isnan(c.amount))
            EXPECT_TRUE(std::isnan(amount)) << int(c.encounter);
        else
            EXPECT_DOUBLE_EQ(amount, c.amount) << int(c.encounter) << " product " << c.product;
    }

    // 2 H2 + O2: the reactant standing first loses 2w, the other w.
    const Consumed lead = consumed(kHydrogenBurns, 0.5, true), follow = consumed(kHydrogenBurns, 0.5, false);
    EXPECT_EQ(std::vector<double>({lead.first, lead.second, follow.first, follow.second}), std::vector<double>({1, 0.5, 0.5, 1}));
    EXPECT_EQ(remainingShare(4, 1), 0.75);
    EXPECT_LE(remainingShare(1, 2), 0);   // all of it, and more: the piece goes
    EXPECT_EQ(remainingShare(3, 3 * (1 - 1e-12)), 0);   // all of it, give or take rounding
    // Split scales the side: one piece keeping 0.81 of the mass takes 0.9;
    // three sharing 0.75 of it take 1.5 (each side half, each mass a quarter).
    EXPECT_DOUBLE_EQ(splitRatio(0.81, 1), 0.9);
    EXPECT_DOUBLE_EQ(splitRatio(0.75, 3), 1.5);
    EXPECT_EQ(splitRatio(-0.5, 1), -0.5);
}

// With molar masses, w grams of the first reactant per unit of its
// coefficient react, the others by the equation's molar ratios: the
// masses balance, and the heat is the equation's for the moles that reacted.
TEST(Encounter, MassesAndHeatFollowTheEquation)
{
    Reaction sodium = kSodiumWater;   // 2 Na + 2 H2O → 2 NaOH + H2, ΔH −369 kJ (Na taken as 23.00)
    sodium.molarMasses = {23.00, 18.02, 40.00, 2.016};
    Reaction neutral = kNeutralising; // HCl + NaOH → NaCl + H2O, ΔH −57 kJ
    neutral.molarMasses = {36.46, 40.00, 58.44, 18.02};
    for (const Reaction* r : {&sodium, &neutral}) {
        const double w = 0.3;
        double in = 0, out = 0;
        for (uint32_t i = 0; i < r->reactants; ++i)
            in += r->reactantGrams(i, w);
        for (uint32_t i = 0; i + r->reactants < r->coefficients.size(); ++i)
            out += productAmount(*r, i, w);
        EXPECT_NEAR(out, in, in * 1e-3);
        EXPECT_DOUBLE_EQ(r->reactantGrams(0, w), w * r->coefficients[0]);   // the first reactant as before
    }
    const Consumed lost = consumed(sodium, 0.46, true);
    EXPECT_DOUBLE_EQ(lost.first, 0.92);                    // 0.02 mol of the equation: 0.04 mol Na
    EXPECT_NEAR(lost.second, 0.04 * 18.02, 1e-12);
    EXPECT_NEAR(productAmount(sodium, 1, 0.46), 0.02 * 2.016, 1e-12);
    EXPECT_NEAR(heatGiven(E::PieceInLiquid, sodium, 0.46), 0.02 * 369, 1e-12);
    EXPECT_EQ(heatGiven(E::Piece, sodium, 0.46), 0);

    // A reactant used up stops the reaction where it is gone.
    EXPECT_DOUBLE_EQ(neutral.heldDice(0, 0.5, 10), 0.5);
    EXPECT_DOUBLE_EQ(neutral.heldDice(0, 0.5, 0.2), 0.2);
    EXPECT_NEAR(neutral.heldDice(1, 0.5, 0.2), 0.2 * 36.46 / 40.00, 1e-12);
    EXPECT_EQ(neutral.heldDice(1, 0.5, 0), 0);
    Reaction catalysed {1, 0, {0, 100, {4, 2}}, 2, {0, 2, 2, 1}, {86.94, 34.01, 18.02, 32.00}};   // MnO2 with 2 H2O2
    EXPECT_DOUBLE_EQ(catalysed.heldDice(0, 0.5, 0), 0.5);   // the catalyst is not used up
}

} // namespace
} // namespace lab::chemistry
