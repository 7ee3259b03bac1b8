/*
 * Works out, as plain functions without state, what one encounter does in a frame. The w from
 * diceValue is what fires compares with the draw, and the same w is then turned into kJ by
 * heatGiven and into grams by productAmount and consumed. placement sends each product somewhere,
 * while remainingShare and splitRatio turn a piece's loss into a new size.
 */
#include "lab/model/chemistry/Encounter.h"

#include <cmath>

namespace lab::chemistry {

bool usesDeviceFactor(Encounter encounter)
{
    return encounter == Encounter::PieceInLiquid || encounter == Encounter::PieceInGas || encounter == Encounter::LiquidPair;
}

double diceValue(Encounter encounter, double speed, const RollFactors& f)
{
    switch (encounter) {
    // With speed 0.3 and all factors at 1, a pair of pieces gets 0.3, a single piece 0.03, a piece
    // in gas 0.02 and a liquid pair 0.15.
    case Encounter::PiecePair: return speed * f.shaking * f.blending;
    case Encounter::Piece: return speed / 10 * f.shaking * f.blending;
    case Encounter::PieceInLiquid: return speed / 10 * f.shaking * f.device * f.blending;
    case Encounter::PieceInGas: return speed / 15 * f.shaking * f.device * f.blending;
    case Encounter::LiquidPair: return speed * 0.5 * f.shaking * f.device * f.blending;
    case Encounter::GasPair: return speed * 0.5 * f.shaking * f.blending;
    }
    return 0;
}

bool fires(Encounter encounter, double w, double draw)
{
    // A piece in the liquid fires twice as often as its w says.
    return encounter == Encounter::PieceInLiquid ? draw < 2 * w : draw < w;
}

double heatGiven(Encounter encounter, const Reaction& reaction, double w)
{
    switch (encounter) {
    case Encounter::PieceInLiquid:
    case Encounter::PieceInGas:
    case Encounter::LiquidPair:
    case Encounter::GasPair: return reaction.heat * reaction.moles(w);
    case Encounter::PiecePair:
    case Encounter::Piece: break;
    }
    return 0;
}

bool testsDissolving(Encounter encounter) { return encounter != Encounter::PiecePair; }

Placement placement(Encounter encounter, Phase atRoom, bool dissolving)
{
    // Tested before the phase, so a gaseous product that dissolves goes into solution instead of
    // the gas.
    if (dissolving && testsDissolving(encounter))
        return Placement::Dissolved;
    if (encounter == Encounter::GasPair)
        return Placement::Gas;
    switch (atRoom) {
    case Phase::Solid: return encounter == Encounter::PiecePair ? Placement::Dropped : Placement::Piece;
    case Phase::Liquid: return Placement::Liquid;
    case Phase::Gas: return encounter == Encounter::PieceInGas ? Placement::Dropped : Placement::Gas;
    case Phase::Solute: break;
    }
    return Placement::Dropped;
}

double productAmount(const Reaction& reaction, uint32_t i, double w) { return reaction.productGrams(i, w); }

Consumed consumed(const Reaction& reaction, double w, bool firstLeads)
{
    const double g0 = reaction.reactantGrams(0, w), g1 = reaction.reactantGrams(1, w);
    return {firstLeads ? g0 : g1, firstLeads ? g1 : g0};
}

double remainingShare(double mass, double reacted)
{
    // What rounding leaves of a piece that was used up is nothing.
    constexpr double kRoundingLeft = 1e-9;
    const double share = 1 - reacted / mass;
    // A share of 1e-12 becomes 0, while a negative share stays negative; splitRatio passes both on
    // unchanged.
    return share < kRoundingLeft ? std::fmin(share, 0.0) : share;
}

// Two pieces keeping 0.5 of the mass get sqrt(2 * 0.5) = 1.
double splitRatio(double share, uint32_t count) { return share > 0 ? std::sqrt(count * share) : share; }

} // namespace lab::chemistry
