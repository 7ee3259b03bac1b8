// Coordinate arrays changed in place four values at a time: every value,
// wherever it falls in a run (a full group of four or the tail), changes as
// its own saturating step changes it, and nothing past the run moves.

#include "text/engine/fonts/truetype/TrueTypeCoordinateRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fontengine {
namespace {

int32_t held(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Values on both sides of every limit the steps have.
std::vector<int32_t> edgeValues()
{
    std::vector<int32_t> v{0,          1,           -1,           (1 << 21) - 1, 1 << 21,   (1 << 21) + 1,
                           -(1 << 21), -(1 << 21) + 1, -(1 << 21) - 1, INT32_MIN,  INT32_MIN + 1, INT32_MAX,
                           INT32_MAX - 1, 1 << 30,  -(1 << 30),    12345,      -54321,    (1 << 20) + 7};
    uint32_t seed = 7;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Every magnitude: a random value shifted down by a random amount.
        v.push_back(int32_t(seed) >> ((seed >> 27) & 31));
    }
    return v;
}

TEST(TrueTypeCoordinateRuns, EachValueChangesAsItsOwnStepDoes)
{
    struct Step {
        std::string name;
        std::function<void(int32_t*, uint32_t)> run;
        std::function<int32_t(int32_t)> one;
    };
    std::vector<Step> steps{
        {"16.16", coordinatesTo16Dot16, [](int32_t v) { return held(int64_t(v) * 1024); }},
        {"negated", negateCoordinates, [](int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }},
    };
    for (int32_t d : {0, 1, -1, 1 << 20, -(1 << 20), INT32_MAX, INT32_MIN, INT32_MAX - 5, INT32_MIN + 5})
        steps.push_back({"offset " + std::to_string(d),
                         [d](int32_t* values, uint32_t count) { offsetCoordinates(values, count, d); },
                         [d](int32_t v) { return held(int64_t(v) + d); }});
    const std::vector<int32_t> values = edgeValues();
    const int32_t guard = 0x5A5A5A5A;
    for (const Step& step : steps)
        for (uint32_t count = 0; count <= 11; ++count)
            for (size_t from = 0; from + count <= values.size(); from += count ? count : 1) {
                // The run starts one value into the buffer, so that groups
                // of four fall both ways around any alignment; guards on
                // both sides.
                std::vector<int32_t> buffer(count + 2, guard);
                std::copy(values.begin() + long(from), values.begin() + long(from + count), buffer.begin() + 1);
                step.run(buffer.data() + 1, count);
                EXPECT_EQ(buffer.front(), guard) << step.name;
                EXPECT_EQ(buffer.back(), guard) << step.name << ", " << count << " values";
                for (uint32_t i = 0; i < count; ++i)
                    ASSERT_EQ(buffer[1 + i], step.one(values[from + i]))
                        << step.name << " of " << values[from + i] << ", value " << i << " of " << count;
                if (count == 0)
                    break;
            }
}

} // namespace
} // namespace fontengine
