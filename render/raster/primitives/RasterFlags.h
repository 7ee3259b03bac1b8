#pragma once
// Process-wide flag set once the rasteriser's global tables are built: from
// then on fixed-form matrix concatenation rounds each sum once and saturates
// the translation (see MATRIX::concat).

namespace coreplayer {

bool simdAvailable();
// Called by the table builder; tests call it to pick a rule.
void setSimdAvailable(bool available);

} // namespace coreplayer
