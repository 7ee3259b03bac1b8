#pragma once
// The quantisation table of the H.263-style encoder: 31 quantisers by the
// transform coefficients -2048..2047, shared by every encoder under a plain
// reference count (not locked: callers serialise acquire and release).

#include <cstdint>

namespace media::video {

// LEVEL for QUANT 1..31 and a coefficient: the inter quantiser with its dead
// zone, sign(c) x ((|c| - QUANT / 2) / (2 QUANT)) truncated toward zero,
// clamped to -1024..1023; computed, for building and checking the table.
int16_t quantisedLevel(int32_t quant, int32_t coefficient);

void sorensonAcquireQuantTable();
void sorensonReleaseQuantTable();

// The table row of 'quant' indexed by coefficient + 2048, or null while no
// reference is held.
const int16_t* quantRow(int32_t quant);

// A row lookup with the coefficient held to the table's range.
inline int32_t quantiseWith(const int16_t* row, int32_t coefficient)
{
    return row[(coefficient < -2048 ? -2048 : coefficient > 2047 ? 2047 : coefficient) + 2048];
}

}
