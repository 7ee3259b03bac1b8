#pragma once
// The condition under which a reaction runs, and its tests on what the
// participants of an encounter read: their temperatures and their states.
// Every comparison involving NaN is false, so a NaN bound never rejects and
// a required state that is no number (or missing) matches nothing. Whether
// a participant is alive is the caller's first test.

#include "lab/model/chemistry/Phase.h"

#include <cmath>
#include <cstdint>

namespace lab::chemistry {

struct Condition {
    double low = NAN;              // °C; too cold below it
    double high = NAN;             // °C; too hot above it
    double states[2] = {NAN, NAN}; // the required states, as numbers
};

// |code(phase) − states[i]| < 1.
bool stateMatches(const Condition& condition, uint32_t i, Phase phase);
// 'first' against the first required state and 'second' against the
// second, or the other way round when 'reversed'; the second test is made
// only when the first passes.
bool statesMatch(const Condition& condition, Phase first, Phase second, bool reversed);

bool tooCold(const Condition& condition, double t);
bool tooHot(const Condition& condition, double t);
// Both too cold, or both too hot: a pair passes when one of them reaches
// the lower bound and one (maybe the other) stays within the upper bound.
bool bothOutside(const Condition& condition, double t1, double t2);

// The tests of the encounters. A piece is solid; a liquid component is
// Liquid or Solute; a gas component is Gas. Only the piece's temperature
// counts against a gas: a hot gas does not warm a cold piece.
bool passesAlone(const Condition& condition, double pieceTemp);
bool passesPiecePair(const Condition& condition, double t1, double t2);
bool passesWithLiquid(const Condition& condition, double pieceTemp, double componentTemp, Phase component, bool reversed);
bool passesWithGas(const Condition& condition, double pieceTemp, bool reversed);
bool passesLiquidPair(const Condition& condition, double t1, Phase first, double t2, Phase second, bool reversed);
// The gas pair tests no temperature: both required states must be Gas.
bool passesGasPair(const Condition& condition);

} // namespace lab::chemistry
