/*
 * Finds where a tab goes by trying the block's stops in list order, then falling back to the
 * default grid.
 */
#include "text/script/host/TabStopPlacement.h"

#include "base/Saturating.h"
#include "text/script/host/ResultCodes.h"

#include <cmath>

namespace coreplayer::textengine {

namespace {

// Indexed by TabStopEntry::alignment; end and decimal swap numbers (2 becomes 4, 3 stays 3).
constexpr int32_t kKindOfAlignment[] = { 1, 2, 4, 3 };

}

TabStopAnswer nextTabStop(int32_t position, double lineOffset, const TabStopEntry* stops, size_t count)
{
    // 64 bits, as the difference of two clamped values can pass the int range.
    const int64_t base = engineUnits(lineOffset);
    for (size_t i = 0; i < count; ++i) {
        if (!stops[i].present)
            continue;
        const int64_t stop = int64_t(engineUnits(stops[i].position)) - base;
        // A tab exactly on a stop moves on to a later one.
        if (position < stop) {
            TabStopAnswer answer;
            const int32_t alignment = stops[i].alignment;
            answer.kind = alignment >= 0 && alignment < 4 ? kKindOfAlignment[alignment] : 1;
            answer.position = base::saturatingCast<int32_t>(double(stop));
            answer.stopIndex = int32_t(i);
            return answer;
        }
    }
    // With an offset of 10 pixels and position 0, n is 0 and the stop is 48 - 10 = 38 pixels, or
    // 77824 units.
    const double n = std::floor((position / 2048.0 + lineOffset) / kDefaultTabInterval);
    TabStopAnswer answer;
    answer.position = engineUnits(n * kDefaultTabInterval + kDefaultTabInterval - lineOffset);
    return answer;
}

} // namespace coreplayer::textengine
