#pragma once
// The H.263-style encoder's block coding: forward transform, quantisation
// and the reconstruction the decoder will make of the levels, for intra
// blocks (from the input) and inter blocks (the residual to a prediction).

#include <cstdint>

namespace media::video {

struct SorensonBlockLevels {
    int16_t levels[64];   // raster order; an intra block's DC is in dcLevel instead
    int32_t dcLevel;   // intra blocks: 1..254
    bool coded;   // the block's bit of the coded-block pattern
};

// The quantisation and dequantisation tables must be held.
void codeIntraBlock(const uint8_t* input, int32_t inputStride, int32_t quant, SorensonBlockLevels& out, uint8_t* recon, int32_t reconStride);
void codeInterBlock(const uint8_t* input, int32_t inputStride, const uint8_t prediction[64], int32_t quant, SorensonBlockLevels& out,
                    uint8_t* recon, int32_t reconStride);

}
