#include "legacy/natives/GlobalNatives.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>
#include <limits>

namespace legacy {

void MathNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    const double x = call.args.size() > 0 ? atomToNumberCoerced(call.args[0], rules) : NAN;
    const double y = call.args.size() > 1 ? atomToNumberCoerced(call.args[1], rules) : NAN;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double r = NAN;
    switch (call.id) {
    case 0: r = std::fabs(x); break;
    case 1: r = call.args.empty() ? kInfinity : (std::isnan(x) || std::isnan(y)) ? NAN : std::min(x, y); break;
    case 2: r = call.args.empty() ? -kInfinity : (std::isnan(x) || std::isnan(y)) ? NAN : std::max(x, y); break;
    case 3: r = std::sin(x); break;
    case 4: r = std::cos(x); break;
    case 5: r = std::atan2(x, y); break;
    case 6: r = std::tan(x); break;
    case 7: r = std::exp(x); break;
    case 8: r = std::log(x); break;
    case 9: r = std::sqrt(x); break;
    case 10: r = std::floor(x + 0.5); break;
    case 11: r = double(base::randomFastNext(m_random)) * std::ldexp(1.0, -31); break;
    case 12: r = std::floor(x); break;
    case 13: r = std::ceil(x); break;
    case 14: r = std::atan(x); break;
    case 15: r = std::asin(x); break;
    case 16: r = std::acos(x); break;
    case 17: r = std::pow(x, y); break;
    case 18: call.result.setBoolean(std::isnan(x)); return;
    case 19: call.result.setBoolean(std::isfinite(x)); return;
    default: break;
    }
    call.result = heap.number(r);
}

} // namespace legacy
