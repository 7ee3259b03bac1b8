#pragma once
// The dequantisation table of the H.263-style codec: 31 quantisers by the
// levels -1024..1023, shared by decoders and the encoder under a plain
// reference count (not locked: callers serialise acquire and release).

#include <cstdint>

namespace media::video {

// REC for QUANT 1..31 and LEVEL -1024..1023 (the H.263 rule, clamped to
// -2048..2047); computed, for building and checking the table.
int16_t dequantisedLevel(int32_t quant, int32_t level);

void sorensonAcquireDequantTable();
void sorensonReleaseDequantTable();

// The table row of 'quant' indexed by LEVEL + 1024, or null while no
// reference is held.
const int16_t* dequantRow(int32_t quant);
bool dequantTableExists();

}
