// zolvo.sampler's package functions and zolvo.trace.Trace as movie code
// sees them through the player probe's evaluator: without a sampler or a
// debugger object, and with the core's sampler made.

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

struct Case {
    std::string expression;
    bool raises;
    std::string text;
};

void expectCases(Prober& prober, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = prober.evaluate(c.expression, true);
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(SamplerScript, WithoutASamplerOrADebuggerEveryFunctionAnswersItsUnavailableValue)
{
    Prober prober {PlayerProbe {false, 0}};
    expectCases(prober, {
        {"zolvo.sampler.getSampleCount()", false, "-1"},
        {"zolvo.sampler.getSize(1.5)", false, "0"},
        {"zolvo.sampler.getSize(null)", false, "0"},
        {"zolvo.sampler.getMasterString(\"abc\")", false, "null"},
        {"zolvo.sampler.startSampling()", false, "undefined"},
        {"zolvo.sampler.pauseSampling()", false, "undefined"},
        {"zolvo.sampler.clearSamples()", false, "undefined"},
        {"zolvo.sampler.stopSampling()", false, "undefined"},
        {"zolvo.sampler.sampleInternalAllocs(true)", false, "undefined"},
        {"zolvo.trace.Trace.getLevel()", false, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", false, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", false, "0"},
        // No debugger object: even a bad listener is ignored.
        {"zolvo.trace.Trace.setListener(1)", false, "undefined"},
        {"zolvo.trace.Trace.getListener()", false, "null"},
        {"zolvo.trace.Trace.LISTENER", false, "2"},
        {"zolvo.trace.Trace.METHODS_AND_LINES_WITH_ARGS", false, "4"},
    });
}

TEST(SamplerScript, SizesFollowTheValueWordsAndSamplingNeedsATrustedSandbox)
{
    Prober prober {PlayerProbe {false, 0}};
    SamplerOptions options;
    options.tickThread = false;
    ProfilerSampler* sampler = ProfilerSampler::makeFor(prober.playerToplevel()->core(), options);
    ASSERT_NE(sampler, nullptr);
    const std::string word = std::to_string(sizeof(Atom));
    expectCases(prober, {
        {"zolvo.sampler.getSampleCount()", false, "0"},
        {"zolvo.sampler.getSize(1.5)", false, std::to_string(sizeof(double))},
        {"zolvo.sampler.getSize(1)", false, word},
        {"zolvo.sampler.getSize(null)", false, word},
        {"zolvo.sampler.getSize(true)", false, word},
    });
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
    expectCases(prober, {
        {"zolvo.trace.Trace.getLevel()", false, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", false, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", false, "3"},
        {"zolvo.trace.Trace.getLevel(0)", false, "3"},
        {"zolvo.trace.Trace.getLevel()", false, "0"},
        {"zolvo.trace.Trace.setLevel(2)", false, "undefined"},
        {"zolvo.trace.Trace.getLevel(2)", false, "2"},
        {"zolvo.trace.Trace.getLevel(7)", false, "2"},
        {"zolvo.trace.Trace.getLevel(1)", false, "3"},
        {"zolvo.trace.Trace.setListener(1)", true,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(\"f\")", true,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(null)", false, "undefined"},
        {"zolvo.trace.Trace.getListener()", false, "null"},
        // Clearing the listener keeps its level.
        {"zolvo.trace.Trace.getLevel()", false, "2"},
    });
}

} // namespace
} // namespace qorex::tvxprobe
