// The radix and decimal readers over arbitrary 8-bit and 16-bit text, and
// the writers over what they read. A strict read that succeeds must agree
// with the lenient read of the same text.

#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberWriting.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int radix = data[0] % 40;   // 36 and above, and 0 and 1, are refused
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    std::vector<uint16_t> units((size - 1) / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size - 1; i += 2)
        units[i / 2] = uint16_t(data[1 + i] | data[2 + i] << 8);

    int32_t strictValue = 0, lenientValue = 0;
    if (base::parseIntRadix(text.data(), strictValue, radix, true)) {
        if (!base::parseIntRadix(text.data(), lenientValue, radix, false) || lenientValue != strictValue)
            __builtin_trap();
    }
    if (base::parseIntRadix(text.data(), lenientValue, radix, false)) {
        char written[base::kIntegerTextCapacity];
        if (!base::formatIntRadix(lenientValue, radix, written))
            __builtin_trap();
        // Writing and reading back an integer is exact in every radix.
        int32_t again = 0;
        if (!base::parseIntRadix(written, again, radix, true) || again != lenientValue)
            __builtin_trap();
    }
    int32_t wideValue = 0;
    (void)base::parseIntRadix16(units.data(), wideValue, radix, data[0] & 0x80);

    double strictNumber = 0, lenientNumber = 0;
    bool strictRead = base::parseDecimalNumber(text.data(), strictNumber, true);
    bool lenientRead = base::parseDecimalNumber(text.data(), lenientNumber, false);
    if (strictRead && (!lenientRead || std::memcmp(&strictNumber, &lenientNumber, sizeof(double)) != 0))
        __builtin_trap();
    if (lenientRead) {
        char written[base::kNumberTextCapacity];
        int length = base::formatNumber(lenientNumber, written);
        if (length <= 0 || length >= base::kNumberTextCapacity || std::strlen(written) != size_t(length))
            __builtin_trap();
        uint16_t written16[base::kNumberTextCapacity];
        if (base::formatNumber16(lenientNumber, written16) != length)
            __builtin_trap();
    }
    return 0;
}
