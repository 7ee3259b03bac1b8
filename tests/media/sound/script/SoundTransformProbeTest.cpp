// zolvo.media.SoundTransform as script code constructs it, through the
// evaluator of `tvxprobe --player`: the constructor's volume and pan, and
// the mix and pan that pan derives; and the sound classes on a player
// without a movie; in both collector modes.

#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

class SoundTransformProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    Prober m_prober {PlayerProbe {false, GetParam()}};
};

TEST_P(SoundTransformProbeTest, ConstructorSetsVolumeThenPan)
{
    struct Case {
        const char* arguments;
        const char* volume;
        const char* leftToLeft;
        const char* leftToRight;
        const char* rightToRight;
        const char* rightToLeft;
        const char* pan;
    };
    const Case cases[] = {
        {"", "1", "1", "0", "1", "0", "0"},
        {"0.295", "0.295", "1", "0", "1", "0", "0"},
        // Fully left: sqrt(2) and 0; pan reads 1 - leftToLeft squared.
        {"1, -1", "1", "1.4142135623730951", "0", "0", "0", "-1.0000000000000004"},
        {"2, 0.5", "2", "0.7071067811865476", "0", "1.224744871391589", "0", "0.4999999999999999"},
        // Beyond the range: the square root of a negative number.
        {"1, 2", "1", "NaN", "0", "1.7320508075688772", "0", "NaN"},
        // Plain Numbers, no range check.
        {"-3, -5", "-3", "2.449489742783178", "0", "NaN", "0", "-4.999999999999999"},
    };
    const char* members[] = {"volume", "leftToLeft", "leftToRight", "rightToRight", "rightToLeft", "pan"};
    for (const Case& c : cases) {
        const char* expected[] = {c.volume, c.leftToLeft, c.leftToRight, c.rightToRight, c.rightToLeft, c.pan};
        for (size_t i = 0; i < std::size(members); ++i) {
            const std::string expression = std::string("new zolvo.media.SoundTransform(") + c.arguments + ")." + members[i];
            SCOPED_TRACE(expression);
            tvxrun::Outcome outcome = m_prober.evaluate(expression);
            EXPECT_EQ(outcome.kind, Kind::Returned);
            EXPECT_EQ(outcome.text, expected[i]);
        }
    }
}

// The sound classes with no movie behind them: no asset can be bound, so a
// Sound is empty; the loader context's defaults and stores; a channel that
// was never started.
TEST_P(SoundTransformProbeTest, SoundClassesWithoutAMovie)
{
    struct Case {
        const char* expression;
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"new zolvo.media.SoundLoaderContext().bufferTime", Kind::Returned, "1000"},
        {"new zolvo.media.SoundLoaderContext().checkPolicyFile", Kind::Returned, "false"},
        {"new zolvo.media.SoundLoaderContext(5, true).bufferTime", Kind::Returned, "5"},
        {"new zolvo.media.SoundLoaderContext(5, true).checkPolicyFile", Kind::Returned, "true"},
        {"new zolvo.media.Sound().length", Kind::Returned, "0"},
        {"new zolvo.media.Sound().bytesTotal", Kind::Returned, "0"},
        {"new zolvo.media.Sound().isBuffering", Kind::Returned, "false"},
        {"new zolvo.media.Sound().url", Kind::Returned, "null"},
        // Without a security context no sound's content is within reach.
        {"new zolvo.media.Sound().isURLInaccessible", Kind::Returned, "true"},
        {"new zolvo.media.Sound().id3.songName", Kind::Returned, "null"},
        {"new zolvo.media.Sound().play()", Kind::Raised, "ArgumentError #2068"},
        {"new zolvo.media.Sound().close()", Kind::Raised, "IOError #2029"},
        // The probe's code runs in no security context: a URL load does nothing.
        {"new zolvo.media.Sound(new zolvo.net.URLRequest(\"a.mp3\")).isBuffering", Kind::Returned, "false"},
        {"new zolvo.media.Sound(new zolvo.net.URLRequest(\"a.mp3\")).close()", Kind::Raised, "IOError #2029"},
        {"new zolvo.media.SoundChannel().position", Kind::Returned, "0"},
        {"new zolvo.media.SoundChannel().leftPeak", Kind::Returned, "0"},
        {"new zolvo.media.SoundChannel().soundTransform.leftToLeft", Kind::Returned, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        tvxrun::Outcome outcome = m_prober.evaluate(c.expression);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(CollectorModes, SoundTransformProbeTest,
                         ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace qorex::tvxprobe
