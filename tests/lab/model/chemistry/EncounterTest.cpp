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
const Reaction kSodiumWater {0.1, 369, {0, 100, {1, 2}}, 2, {2, 2, 2, 1}};          // 2 Na + 2 H2O → 2 NaOH + H2
const Reaction kNeutralising {10, 57, {0, 100, {4, 4}}, 2, {1, 1, 1, 1}};           // HCl + NaOH → NaCl + H2O
const Reaction kHydrogenBurns {5, 286, {NAN, NAN, {3, 3}}, 2, {2, 1, 2}};           // 2 H2 + O2 → 2 H2O
const Reaction kLimestone {1, 0, {800, 2000, {1}}, 1, {1, 1, 1}};                   // CaCO3 → CaO + CO2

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
        {E::PiecePair, &kSodiumWater, {2, 0.4, 3}, 0.6, 0, 0.5, true},
        {E::Piece, &kLimestone, {1, 0.4, 1}, 0.1, 0, 0.1, false},   // w > draw, strictly
        {E::Piece, &kNeutralising, {}, 1, 0, 0.999, true},           // w of 1 fires in every frame
        {E::PieceInLiquid, &kSodiumWater, {1, 0.5, 1}, 0.005, 3.69, 0.009, true},   // twice as often
        {E::PieceInLiquid, &kSodiumWater, {1, 0.5, 1}, 0.005, 3.69, 0.01, false},
        {E::PieceInGas, &kHydrogenBurns, {3, 0.8, 1}, 0.8, 286, 0.79, true},
        {E::LiquidPair, &kNeutralising, {1, 0.8, 2}, 8, 57, 0.99, true},
        {E::GasPair, &kHydrogenBurns, {1, 0.4, 1}, 2.5, 286, 0.5, true},
        {E::GasPair, &kLimestone, {1, 0.4, 1}, 0.5, 0, 0.5, false},
    };
    for (const Case& c : cases) {
        const double w = diceValue(c.encounter, c.reaction->speed, c.factors);
        EXPECT_DOUBLE_EQ(w, c.w) << int(c.encounter);
        EXPECT_DOUBLE_EQ(heatGiven(c.encounter, *c.reaction), c.heat) << int(c.encounter);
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
        P where;
        bool water;
        double w, amount;
    };
    const Case cases[] = {
        {E::PieceInLiquid, &kSodiumWater, 0, P::Dissolved, false, 0.5, 1},   // 2 NaOH
        {E::PieceInLiquid, &kSodiumWater, 1, P::Gas, false, 0.5, 0.5},       // 1 H2
        {E::Piece, &kLimestone, 1, P::Gas, false, 0.25, 0.25},
        {E::LiquidPair, &kNeutralising, 1, P::Liquid, true, 3, 6 * 0.2},     // 2w, a fifth of it as water
        {E::LiquidPair, &kNeutralising, 0, P::Dissolved, false, 3, 6},
        {E::PieceInGas, &kHydrogenBurns, 0, P::Liquid, true, 0.5, 1},         // no water rule in the gas
        {E::GasPair, &kHydrogenBurns, 0, P::Gas, true, 0.5, 1},
        {E::PieceInLiquid, &kSodiumWater, 2, P::Gas, false, 0.5, NAN},        // no third product
    };
    for (const Case& c : cases) {
        const double amount = productAmount(c.encounter, *c.reaction, c.product, c.w, c.where, c.water);
        if (std::isnan(c.amount))
            EXPECT_TRUE(std::isnan(amount)) << int(c.encounter);
        else
            EXPECT_DOUBLE_EQ(amount, c.amount) << int(c.encounter) << " product " << c.product;
    }
    EXPECT_TRUE(growsPrecipitate(E::LiquidPair, P::Piece, 5));
    EXPECT_FALSE(growsPrecipitate(E::LiquidPair, P::Piece, 4.99));
    EXPECT_FALSE(growsPrecipitate(E::PieceInLiquid, P::Piece, 9));

    // 2 H2 + O2: the reactant standing first loses 2w, the other w.
    const Consumed lead = consumed(kHydrogenBurns, 0.5, true), follow = consumed(kHydrogenBurns, 0.5, false);
    EXPECT_EQ(std::vector<double>({lead.first, lead.second, follow.first, follow.second}), std::vector<double>({1, 0.5, 0.5, 1}));
    EXPECT_EQ(remainingShare(4, 1), 0.75);
    EXPECT_LE(remainingShare(1, 2), 0);   // all of it, and more: the piece goes
}

} // namespace
} // namespace lab::chemistry
