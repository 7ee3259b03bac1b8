// zolvo.sampler's package functions and zolvo.trace.Trace as movie code
// sees them through the player probe's evaluator: without a sampler or a
// debugger object, and with the core's sampler made.

#include "tests/tools/tvxprobe/ProbeCases.h"
#include "tools/tvxprobe/Prober.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;
using test::expectOutcomes;

TEST(SamplerScript, WithoutASamplerOrADebuggerEveryFunctionAnswersItsUnavailableValue)
{
    Prober prober {PlayerProbe {false, 0}};
    expectOutcomes(prober, {
        {"zolvo.sampler.getSampleCount()", Kind::Returned, "-1"},
        {"zolvo.sampler.getSize(1.5)", Kind::Returned, "0"},
        {"zolvo.sampler.getSize(null)", Kind::Returned, "0"},
        {"zolvo.sampler.getMasterString(\"abc\")", Kind::Returned, "null"},
        {"zolvo.sampler.startSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.pauseSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.clearSamples()", Kind::Returned, "undefined"},
        {"zolvo.sampler.stopSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.sampleInternalAllocs(true)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "0"},
        // No debugger object: even a bad listener is ignored.
        {"zolvo.trace.Trace.setListener(1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getListener()", Kind::Returned, "null"},
        {"zolvo.trace.Trace.LISTENER", Kind::Returned, "2"},
        {"zolvo.trace.Trace.METHODS_AND_LINES_WITH_ARGS", Kind::Returned, "4"},
    }, true);
}

TEST(SamplerScript, SizesFollowTheValueWordsAndSamplingNeedsATrustedSandbox)
{
    Prober prober {PlayerProbe {false, 0}};
    SamplerOptions options;
    options.tickThread = false;
    ProfilerSampler* sampler = ProfilerSampler::makeFor(prober.playerToplevel()->core(), options);
    ASSERT_NE(sampler, nullptr);
    const std::string word = std::to_string(sizeof(Atom));
    const std::string doubleSize = std::to_string(sizeof(double));
    expectOutcomes(prober, {
        {"zolvo.sampler.getSampleCount()", Kind::Returned, "0"},
        {"zolvo.sampler.getSize(1.5)", Kind::Returned, doubleSize.c_str()},
        {"zolvo.sampler.getSize(1)", Kind::Returned, word.c_str()},
        {"zolvo.sampler.getSize(null)", Kind::Returned, word.c_str()},
        {"zolvo.sampler.getSize(true)", Kind::Returned, word.c_str()},
    }, true);
    // The probe's code runs in no security context: the controls are
    // refused, as for a remote movie.
    EXPECT_EQ(prober.evaluate("zolvo.sampler.startSampling()").text, "undefined");
    EXPECT_FALSE(sampler->isSampling());
    EXPECT_EQ(prober.evaluate("zolvo.sampler.sampleInternalAllocs(true)").text, "undefined");
    EXPECT_FALSE(sampler->sampleInternalAllocs());
    EXPECT_EQ(prober.evaluate("zolvo.sampler.getMasterString(\"abc\")").text, "null");
}

TEST(SamplerScript, TraceKeepsTheFileAndListenerLevelsApart)
{
    Prober prober {PlayerProbe {true, 0}};
    expectOutcomes(prober, {
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.getLevel(0)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(2)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(2)", Kind::Returned, "2"},
        {"zolvo.trace.Trace.getLevel(7)", Kind::Returned, "2"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.setListener(1)", Kind::Raised,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(\"f\")", Kind::Raised,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(null)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getListener()", Kind::Returned, "null"},
        // Clearing the listener keeps its level.
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "2"},
    }, true);
}

} // namespace
} // namespace qorex::tvxprobe
