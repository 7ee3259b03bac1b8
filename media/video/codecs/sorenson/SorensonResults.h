#pragma once

#include <cstdint>

namespace media::video {

// Result codes of the H.263-style codec (0 is success).
enum SorensonResult : int32_t {
    kSorensonOk = 0,
    kSorensonOutOfMemory = 1,
    kSorensonDataEnded = 4,
    kSorensonInvalid = 12,         // start code, version, header, code, or no dequantisation table
    kSorensonBadOption = 16,
    kSorensonSizeMismatch = 30,
    kSorensonBadMacroblock = 44,   // macroblock type above 4 or a quantiser outside 1..31
    kSorensonNoCore = 49,
    kSorensonBadPixelFormat = 50,
};

}
