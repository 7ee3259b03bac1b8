#pragma once
// Process-wide flag set once the rasteriser's global tables are built: from
// then on fixed-form matrix concatenation rounds each sum once and saturates
// the translation (see MATRIX::concat), and the kernels take their vector
// forms.

#include <atomic>

namespace render {

namespace rasterflags {
inline std::atomic<bool> simd { false };
}

// Inline: the resolver's lane sums ask for every run.
inline bool simdAvailable() { return rasterflags::simd.load(std::memory_order_relaxed); }
// Called by the table builder; tests call it to pick a rule.
void setSimdAvailable(bool available);

} // namespace render
