#pragma once
// The one conversion from double to an integer type: truncate toward zero,
// clamp at the type's limits, NaN gives 0. A static_cast of an out-of-range
// double is undefined behaviour; nothing else in the codebase does that.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace base {

template<typename Int>
constexpr Int saturatingCast(double value)
{
    static_assert(std::is_integral_v<Int>);
    using Limits = std::numeric_limits<Int>;
    if (value != value)
        return 0;
    // Compare against the limits as doubles: for 64-bit types max() rounds up
    // to 2^63 (or 2^64), which is itself out of range, hence >=.
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    if (value <= static_cast<double>(Limits::min()))
        return Limits::min();
    return static_cast<Int>(value);
}

constexpr int32_t saturatingToInt32(double v) { return saturatingCast<int32_t>(v); }
constexpr uint32_t saturatingToUInt32(double v) { return saturatingCast<uint32_t>(v); }
constexpr int64_t saturatingToInt64(double v) { return saturatingCast<int64_t>(v); }
constexpr uint64_t saturatingToUInt64(double v) { return saturatingCast<uint64_t>(v); }

} // namespace base
