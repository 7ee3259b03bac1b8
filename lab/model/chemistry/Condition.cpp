/*
 * Decides whether a reaction's temperature bounds and required states admit the participants of an
 * encounter. The passes functions combine a few small tests: single participants use tooCold and
 * tooHot directly, pairs go through bothOutside, and states go through stateMatches except for the
 * gas pair.
 */
#include "lab/model/chemistry/Condition.h"

namespace lab::chemistry {

bool stateMatches(const Condition& condition, uint32_t i, Phase phase)
{
    // The index test comes first and keeps the array read in bounds. A fractional state can match
    // two codes: 1.5 is within 1 of both 1 and 2.
    return i < 2 && std::fabs(code(phase) - condition.states[i]) < 1;
}

bool statesMatch(const Condition& condition, Phase first, Phase second, bool reversed)
{
    return reversed ? stateMatches(condition, 1, first) && stateMatches(condition, 0, second)
                    : stateMatches(condition, 0, first) && stateMatches(condition, 1, second);
}

bool tooCold(const Condition& condition, double t) { return condition.low > t; }

bool tooHot(const Condition& condition, double t) { return condition.high < t; }

bool bothOutside(const Condition& condition, double t1, double t2)
{
    // With bounds 20 and 80, temperatures 10 and 15 are rejected, but 10 and 90 pass.
    return (tooCold(condition, t1) && tooCold(condition, t2)) || (tooHot(condition, t1) && tooHot(condition, t2));
}

bool passesAlone(const Condition& condition, double pieceTemp)
{
    // The negated tests let NaN bounds pass; pieceTemp >= low would reject them.
    return !tooCold(condition, pieceTemp) && !tooHot(condition, pieceTemp) && stateMatches(condition, 0, Phase::Solid);
}

bool passesPiecePair(const Condition& condition, double t1, double t2) { return !bothOutside(condition, t1, t2); }

bool passesWithLiquid(const Condition& condition, double pieceTemp, double componentTemp, Phase component, bool reversed)
{
    return !bothOutside(condition, pieceTemp, componentTemp) && statesMatch(condition, Phase::Solid, component, reversed);
}

bool passesWithGas(const Condition& condition, double pieceTemp, bool reversed)
{
    return !tooCold(condition, pieceTemp) && !tooHot(condition, pieceTemp) && statesMatch(condition, Phase::Solid, Phase::Gas, reversed);
}

bool passesLiquidPair(const Condition& condition, double t1, Phase first, double t2, Phase second, bool reversed)
{
    return !bothOutside(condition, t1, t2) && statesMatch(condition, first, second, reversed);
}

bool passesGasPair(const Condition& condition)
{
    // Compares exactly, without the tolerance of stateMatches.
    return condition.states[0] == code(Phase::Gas) && condition.states[1] == code(Phase::Gas);
}

} // namespace lab::chemistry
