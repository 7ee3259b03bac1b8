#pragma once

#include <cstdint>

namespace media::video {

// Macroblock types of the H.263-style bitstream (the MCBPC type).
enum SorensonMacroblockMode : int32_t { kInter = 0, kInterQ = 1, kInter4V = 2, kIntra = 3, kIntraQ = 4 };

}
