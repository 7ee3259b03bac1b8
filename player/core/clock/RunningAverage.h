#pragma once
// A moving sum over the last eight samples. Empty: sum 0, index 8; the first
// sample fills all eight slots.

#include <cstdint>

namespace coreplayer {

struct RunningAverage {
    static constexpr int kSlots = 8;
    static constexpr int kEmpty = 8;

    uint32_t sum = 0;
    int index = kEmpty;
    uint32_t values[kSlots] = {};

    // A sample above 'window' (when 'window' is not 0) is ignored; a negative
    // sample counts as 0.
    void add(int64_t sample, uint32_t window);
    uint32_t average() const { return sum / kSlots; }
    bool empty() const { return index == kEmpty; }
    void clear() { *this = RunningAverage(); }
};

} // namespace coreplayer
