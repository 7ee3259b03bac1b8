#pragma once
// CFF real numbers (DICT operator byte 30): nibbles, high first, 0-9
// digits, a decimal point (10), exponents (11, 12 negative), minus (14) and
// end (15); 13 is invalid. The value is formed in 32.32 fixed point and
// pushed as an integer when its magnitude rounds to 32768 or more in 16.16,
// as a 2.30 fraction when it is below 2 with bits finer than 1/65536, and
// as 16.16 otherwise, each rounded to nearest.

#include "text/engine/fonts/cff/CffOperandStack.h"

#include <cstdint>

namespace fontengine {

class FontTableReader;

struct CffNumber {
    int32_t value = 0;
    CffOperandStack::Type type = CffOperandStack::Type::Integer;
};

// The number whose nibbles start at 'position'; '*bytes' is how many bytes
// they took. Malformed numbers are kind 7 and 0.
CffNumber parseCffReal(uint32_t* error, FontTableReader* reader, uint32_t position, uint32_t* bytes);

// The push rule above for a non-negative 32.32 magnitude and its sign.
CffNumber cffNumberFrom32Dot32(uint64_t magnitude, bool negative);

} // namespace fontengine
