/*
 * Both clamps truncate first and compare as doubles, so the cast to int32_t sees only values from
 * 0 to length.
 */
#include "vm/core/natives/IndexClamping.h"

#include "vm/core/numbers/MathUtils.h"

namespace qorex {

int32_t clampFromEnd(double x, int32_t length)
{
    x = MathUtils::toInteger(x);
    // With length 5, -2 gives 3 and -9 gives 0.
    if (x < 0)
        x = length + x < 0 ? 0 : length + x;
    return x > length ? length : int32_t(x);
}

int32_t clampToLength(double x, int32_t length)
{
    x = MathUtils::toInteger(x);
    if (x < 0)
        return 0;
    return x > length ? length : int32_t(x);
}

} // namespace qorex
