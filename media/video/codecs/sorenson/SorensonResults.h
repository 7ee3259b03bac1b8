#pragma once

#include <cstdint>

namespace media::video {

// Result codes of the H.263-style codec (0 is success).
enum SorensonResult : int32_t {
    kSorensonOk = 0,
    kSorensonOutOfMemory = 1,
    kSorensonOutputFull = 2,       // encoding: the output buffer cannot take the picture
    kSorensonDataEnded = 4,
    kSorensonBadInputFormat = 6,   // encoding: a picture neither 24-bit nor 32-bit
    kSorensonInvalid = 12,         // start code, version, header, code, or no dequantisation table
    kSorensonNoSuchCode = 13,      // encoding: a symbol outside its code table
    kSorensonBadOption = 16,       // also a parameter record of the wrong size
    kSorensonSizeMismatch = 30,
    kSorensonBadMacroblock = 44,   // macroblock type above 4 or a quantiser outside 1..31
    kSorensonBadQuantStep = 47,    // encoding: a quantiser step outside -2..2 or 0
    kSorensonBadVector = 48,       // encoding: a vector difference outside -32..31
    kSorensonNoCore = 49,
    kSorensonBadPixelFormat = 50,
};

}
