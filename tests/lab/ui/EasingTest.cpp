// Every easing function at the start, the middle and the end of its
// duration against its closed form, called through the lab block's classes
// as a tween calls them.

#include "tests/lab/LabWorld.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace lab::test {
namespace {

TEST(Easing, EveryFamilyAgainstItsClosedForm)
{
    // A change of c from b over d: each closed form of x = t / d.
    constexpr double b = 3, c = 10, d = 2;
    // The class is written with "::" before its name, and the loop below depends on that
    // separator. The closed form takes x, not the time t.
    struct Case {
        const char* cls;
        const char* function;
        std::function<double(double)> closed;
    };
    auto linear = [](double x) { return b + c * x; };
    // The Bounce forms hold just at the sampled 0, 0.5 and 1, so sampling another x needs the real
    // curve there. Its easeIn mirrors easeOut, hence 1 - 0.765625 = 0.234375 halfway. For Regular
    // and Strong easeInOut, both halves meet at b + c / 2 = 8.
    const Case cases[] = {
        {"zo.transitions.easing::None", "easeNone", linear},
        {"zo.transitions.easing::None", "easeIn", linear},
        {"zo.transitions.easing::None", "easeOut", linear},
        {"zo.transitions.easing::None", "easeInOut", linear},
        {"zo.transitions.easing::Regular", "easeIn", [](double x) { return b + c * x * x; }},
        {"zo.transitions.easing::Regular", "easeOut", [](double x) { return b + c * x * (2 - x); }},
        {"zo.transitions.easing::Regular", "easeInOut",
         [](double x) { return x < 0.5 ? b + 2 * c * x * x : b + c * (1 - 2 * (1 - x) * (1 - x)); }},
        {"zo.transitions.easing::Strong", "easeIn", [](double x) { return b + c * std::pow(x, 5); }},
        {"zo.transitions.easing::Strong", "easeOut", [](double x) { return b + c * (1 - std::pow(1 - x, 5)); }},
        {"zo.transitions.easing::Strong", "easeInOut",
         [](double x) { return x < 0.5 ? b + 16 * c * std::pow(x, 5) : b + c * (1 - 16 * std::pow(1 - x, 5)); }},
        // Halfway lies in the second band: 0.75 + 7.5625 (1/2 - 1.5/2.75)^2.
        {"zo.motion.easing::Bounce", "easeOut", [](double x) { return b + c * (x == 0 ? 0 : x == 1 ? 1 : 0.765625); }},
        {"zo.motion.easing::Bounce", "easeIn", [](double x) { return b + c * (x == 0 ? 0 : x == 1 ? 1 : 0.234375); }},
        {"zo.motion.easing::Bounce", "easeInOut", [](double x) { return b + c * x; }},
    };
    probe::LabProber prober({});
    for (const Case& e : cases) {
        for (double x : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(std::string(e.cls) + "." + e.function + " at " + std::to_string(x));
            // Builds calls such as zo.transitions.easing.Regular.easeIn(1.000000, 3.000000,
            // 10.000000, 2.000000), which should give 3 + 10 × 0.25 = 5.5. std::to_string keeps
            // six decimals, so samples and constants must be exact within them or the tolerance
            // below is missed. A class name without "::" would make replace throw.
            const std::string expression = std::string(e.cls).replace(std::string(e.cls).find("::"), 2, ".") + "." + e.function + "("
                + std::to_string(x * d) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d) + ")";
            qorex::tvxrun::Outcome outcome = prober.evaluate(expression);
            // This has to stop the test before std::stod, which throws on text that does not start
            // with a number, such as an error's name.
            ASSERT_EQ(outcome.kind, Kind::Returned) << outcome.text;
            // The tolerance allows for the script and the closed form rounding in a different
            // order.
            EXPECT_NEAR(std::stod(outcome.text), e.closed(x), 1e-12);
        }
    }
}

TEST(Easing, PartsEdgeCases)
{
    probe::LabProber prober({});
    // Results are compared as text here, without a tolerance, so even the order of the arithmetic
    // matters: the first landing, at 1 / 2.75, must print 0.9999999999999999 and not 1. The bounce
    // tops lie at 1.5, 2.25 and 2.625 over 2.75. With a duration of 0, 1 / 0 gives Infinity and 0
    // / 0 gives NaN, which also swallows the start value 5.
    expectOutcomes(prober, {
        {"zo.transitions.easing.Regular.easeOut(0.5, 0, 1, 1)", Kind::Returned, "0.75"},
        {"zo.transitions.easing.Regular.easeIn(0.5, 0, 1, 1)", Kind::Returned, "0.25"},
        {"zo.transitions.easing.Strong.easeOut(0.5, 0, 1, 1)", Kind::Returned, "0.96875"},
        // The landings, and the tops of the bounces between them.
        {"zo.motion.easing.Bounce.easeOut(0.36363636363636365, 0, 1, 1)", Kind::Returned, "0.9999999999999999"},
        {"zo.motion.easing.Bounce.easeOut(0.5454545454545454, 0, 1, 1)", Kind::Returned, "0.75"},
        {"zo.motion.easing.Bounce.easeOut(0.8181818181818182, 0, 1, 1)", Kind::Returned, "0.9375"},
        {"zo.motion.easing.Bounce.easeOut(0.9545454545454546, 0, 1, 1)", Kind::Returned, "0.984375"},
        {"zo.motion.easing.Bounce.easeOut(1, 0, 1, 1)", Kind::Returned, "1"},
        // A duration of 0 follows the arithmetic.
        {"zo.transitions.easing.None.easeNone(1, 0, 1, 0)", Kind::Returned, "Infinity"},
        {"zo.transitions.easing.Regular.easeIn(0, 5, 1, 0)", Kind::Returned, "NaN"},
    });
}

} // namespace
} // namespace lab::test
