/*
 * Reads a packed decimal number digit by digit into an integer mantissa and a power of ten, scales
 * it in 32.32, and picks the operand type that keeps the most useful precision. The sign is held
 * apart until the last step, so all rounding works on magnitudes and is symmetric around zero.
 */
#include "text/engine/fonts/cff/CffNumbers.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/tables/FontTableReader.h"

namespace fontengine {

namespace {
// Below this a further digit still leaves the mantissa under 2^31, so shifting it into 32.32 fits
// 64 bits.
constexpr int64_t kMantissaLimit = 214748364;
constexpr int64_t kExponentLimit = 214748363;
} // namespace

CffNumber cffNumberFrom32Dot32(uint64_t magnitude, bool negative)
{
    using Type = CffOperandStack::Type;
    auto sign = [&](int64_t v) { return int32_t(negative ? -v : v); };
    uint64_t fixed = (magnitude + 0x8000) >> 16;
    if ((fixed >> 16) >= 32768) {
        uint64_t integer = (magnitude + 0x80000000u) >> 32;
        return {sign(int64_t(integer > 0x7FFFFFFF ? 0x7FFFFFFF : integer)), Type::Integer};
    }
    // 0.5 has no bits below 1/65536 and stays 16.16, while 0.1 becomes the 2.30 value 107374182.
    if (magnitude < (uint64_t(2) << 32) && (magnitude & 0xFFFF) != 0)
        return {sign(int64_t((magnitude + 2) >> 2)), Type::Fraction};
    return {sign(int64_t(fixed)), Type::Fixed};
}

// Stores the bytes read even on failure; the result is then integer 0 and the error word is set.
CffNumber parseCffReal(uint32_t* error, FontTableReader* reader, uint32_t position, uint32_t* bytes)
{
    int64_t mantissa = 0;
    int64_t exponent = 0;     // from digits kept or dropped
    int64_t written = 0;      // the exponent written after E
    int writtenSign = 0;      // 0: no exponent part yet
    bool negative = false, fraction = false, dropped = false;
    uint32_t used = 0;
    bool done = false;
    while (!done && !*error) {
        uint8_t byte = reader->readU8(error, position + used);
        ++used;
        for (int half = 0; half < 2 && !done && !*error; ++half) {
            uint32_t nibble = half == 0 ? byte >> 4 : byte & 15;
            if (nibble <= 9) {
                if (writtenSign) {
                    written = written * 10 + nibble;
                    if (written > kExponentLimit)
                        setEngineError(error, errors::kCffRealExponent);
                } else if (mantissa < kMantissaLimit) {
                    // 3.14 gathers mantissa 314 and exponent -2.
                    mantissa = mantissa * 10 + nibble;
                    if (fraction)
                        --exponent;
                } else {
                    // Only the first dropped digit rounds the mantissa. Dropped digits before the
                    // point still raise the exponent, as each is worth a factor of ten.
                    if (!dropped && nibble > 4)
                        ++mantissa;
                    dropped = true;
                    if (!fraction)
                        ++exponent;
                }
            } else if (nibble == 10) {
                fraction = true;
            } else if (nibble == 11 || nibble == 12) {
                writtenSign = nibble == 11 ? 1 : -1;
            } else if (nibble == 14) {
                negative = true;
            } else if (nibble == 15) {
                done = true;
            } else {
                setEngineError(error, errors::kCffRealNibble);
            }
        }
    }
    *bytes = used;
    if (*error)
        return {};
    int64_t total = exponent + (writtenSign < 0 ? -written : written);
    if (total > INT32_MAX || total < INT32_MIN) {
        setEngineError(error, errors::kCffRealExponent);
        return {};
    }
    // mantissa x 10^total in 32.32.
    uint64_t value = uint64_t(mantissa) << 32;
    if (total > 0) {
        for (int64_t i = 0; i < total; ++i) {
            // Checked before multiplying, so the product can't overflow 64 bits.
            if ((value >> 32) > uint64_t(kExponentLimit)) {
                setEngineError(error, errors::kCffRealMagnitude);
                return {};
            }
            value *= 10;
        }
        if ((value >> 32) > uint64_t(kExponentLimit)) {
            setEngineError(error, errors::kCffRealMagnitude);
            return {};
        }
    } else if (total < 0) {
        // The value is below 2^63, so dividing by 10^19 or more leaves nothing.
        if (total < -18)
            return cffNumberFrom32Dot32(0, negative);
        // Steps of 10^5 bring the exponent into -4 to 0, the range of the table.
        while (total <= -5) {
            value /= 100000;
            total += 5;
        }
        static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000};
        value /= kPowers[-total];
    }
    return cffNumberFrom32Dot32(value, negative);
}

} // namespace fontengine
