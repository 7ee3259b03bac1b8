#pragma once
// The ITU-T G.711 sample conversions between 16-bit linear PCM and A-law or
// mu-law bytes, with the standard segment tables: A-law codes the sample
// shifted right by 3 (13 bits), mu-law the sample shifted right by 2 (14
// bits, clipped at 8159, bias 33).

#include <cstdint>

namespace media {

uint8_t g711LinearToAlaw(int16_t sample);
int16_t g711AlawToLinear(uint8_t code);
uint8_t g711LinearToUlaw(int16_t sample);
int16_t g711UlawToLinear(uint8_t code);

} // namespace media
