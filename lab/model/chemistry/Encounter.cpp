#include "lab/model/chemistry/Encounter.h"

namespace lab::chemistry {

namespace {

constexpr double kWaterShare = 0.2;
constexpr double kPrecipitateGrowsFrom = 5;

} // namespace

bool usesDeviceFactor(Encounter encounter)
{
    return encounter == Encounter::PieceInLiquid || encounter == Encounter::PieceInGas || encounter == Encounter::LiquidPair;
}

double diceValue(Encounter encounter, double speed, const RollFactors& f)
{
    switch (encounter) {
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

double heatGiven(Encounter encounter, const Reaction& reaction)
{
    switch (encounter) {
    case Encounter::PieceInLiquid: return reaction.heat * reaction.speed / 10;
    case Encounter::PieceInGas: return reaction.heat * reaction.speed / 5;
    case Encounter::LiquidPair:
    case Encounter::GasPair: return reaction.heat;
    case Encounter::PiecePair:
    case Encounter::Piece: break;
    }
    return 0;
}

bool testsDissolving(Encounter encounter) { return encounter != Encounter::PiecePair; }

Placement placement(Encounter encounter, Phase atRoom, bool dissolving)
{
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

double productAmount(Encounter encounter, const Reaction& reaction, uint32_t i, double w, Placement where, bool water)
{
    double amount = encounter == Encounter::LiquidPair ? 2 * w : w * reaction.productCoefficient(i);
    const bool waterRule = encounter == Encounter::Piece || encounter == Encounter::PieceInLiquid || encounter == Encounter::LiquidPair;
    if (where == Placement::Liquid && water && waterRule)
        amount *= kWaterShare;
    return amount;
}

bool growsPrecipitate(Encounter encounter, Placement where, double w)
{
    return encounter == Encounter::LiquidPair && where == Placement::Piece && w >= kPrecipitateGrowsFrom;
}

Consumed consumed(const Reaction& reaction, double w, bool firstLeads)
{
    const double c0 = reaction.reactantCoefficient(0), c1 = reaction.reactantCoefficient(1);
    return {w * (firstLeads ? c0 : c1), w * (firstLeads ? c1 : c0)};
}

double remainingShare(double mass, double reacted) { return 1 - reacted / mass; }

} // namespace lab::chemistry
