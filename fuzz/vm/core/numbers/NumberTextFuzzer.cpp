// Number parsing of arbitrary 8-bit and 16-bit text, and formatting of
// whatever comes out, in every mode.

#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/numbers/NumberParsing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

void formatEveryWay(double value)
{
    (void)MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
    (void)MathUtils::convertDoubleToString(value, DoubleToStringMode::Exponential, 20);
    (void)MathUtils::convertDoubleToString(value, DoubleToStringMode::Precision, 21);
    // Comparisons with NaN are false, so NaN and the infinities skip the Fixed form along with
    // finite values of magnitude 1e21 or more.
    if (value > -1e21 && value < 1e21)
        (void)MathUtils::convertDoubleToString(value, DoubleToStringMode::Fixed, 20, true);
    (void)MathUtils::convertDoubleToStringRadix(value, 7);
}

template<typename Text>
void parseEveryWay(Text text, int radix)
{
    formatEveryWay(MathUtils::convertStringToNumber(text));
    double value = 0;
    if (MathUtils::convertStringToDouble(text, value, false))
        formatEveryWay(value);
    formatEveryWay(MathUtils::parseIntDigits(text, radix, false));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    int radix = data[0] % 38;   // 0, the valid radixes, and two invalid ones
    parseEveryWay(MathUtils::Latin1Text(data + 1, size - 1), radix);
    // Only whole 16-bit units after the radix byte count, and an odd last byte is dropped: a size
    // of 6 leaves 5 bytes, so 2 units.
    std::vector<char16_t> wide((size - 1) / 2);
    if (!wide.empty())
        std::memcpy(wide.data(), data + 1, wide.size() * sizeof(char16_t));
    parseEveryWay(MathUtils::Utf16Text(wide.data(), wide.size()), radix);
    // Nine bytes are the radix byte plus the eight of a double. The bits are copied because data +
    // 1 need not be aligned for a double; this formats bit patterns directly, whatever the parsers
    // return.
    if (size >= 9) {
        double raw;
        std::memcpy(&raw, data + 1, sizeof raw);
        formatEveryWay(raw);
    }
    return 0;
}
