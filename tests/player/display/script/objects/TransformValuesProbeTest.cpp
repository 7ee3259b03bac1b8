// The geometry values the display classes make for script code (a Point
// from localToGlobal and globalToLocal) carry the numbers they were made
// from, with a collection at every allocation too: each number is boxed
// while the earlier ones wait for the constructor, and none of them may be
// collected before it reads them.

#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

class TransformValuesProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    qorex::tvxprobe::Prober m_prober {qorex::tvxprobe::PlayerProbe {false, GetParam()}};
};

TEST_P(TransformValuesProbeTest, APointMadeForScriptKeepsItsCoordinates)
{
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"new zolvo.display.Sprite().localToGlobal(new zolvo.geom.Point(0.5, 0.25)).x", "0.5"},
        {"new zolvo.display.Sprite().localToGlobal(new zolvo.geom.Point(0.5, 0.25)).y", "0.25"},
        {"new zolvo.display.Sprite().globalToLocal(new zolvo.geom.Point(-2.75, 1.5)).x", "-2.75"},
        {"new zolvo.display.Sprite().globalToLocal(new zolvo.geom.Point(-2.75, 1.5)).y", "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        for (int run = 0; run < 3; ++run) {
            qorex::tvxrun::Outcome outcome = m_prober.evaluate(c.expression);
            EXPECT_EQ(outcome.kind, Kind::Returned);
            EXPECT_EQ(outcome.text, c.text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CollectorModes, TransformValuesProbeTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace coreplayer::test
