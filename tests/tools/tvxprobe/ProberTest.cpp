// Probe expressions evaluated on the real builtin block, in both collector
// modes: results through the classes bound today, escaping script errors
// with and without their messages, and unparsable text.

#include "tools/tvxprobe/Prober.h"

#include "tools/tvxprobe/ProbeExpression.h"

#include "gc/config/GCConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

class ProberTest : public ::testing::TestWithParam<uint32_t> {
protected:
    Prober m_prober {GetParam()};
};

struct Case {
    const char* expression;
    Kind kind;
    const char* text;
};

void expectOutcomes(Prober& prober, std::initializer_list<Case> cases, bool withMessage)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        tvxrun::Outcome outcome = prober.evaluate(c.expression, withMessage);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST_P(ProberTest, CallsConstructionsAndReadsGiveTheResultsText)
{
    expectOutcomes(m_prober, {
        {"Math.max(1, 2)", Kind::Returned, "2"},
        {"Math.max(1.5, -2.25)", Kind::Returned, "1.5"},
        {"Math.min()", Kind::Returned, "Infinity"},
        {"Math.PI", Kind::Returned, "3.141592653589793"},
        {"Number.MAX_VALUE", Kind::Returned, "1.7976931348623157e+308"},
        {"String(-0)", Kind::Returned, "0"},
        {"String.fromCharCode(104, 105)", Kind::Returned, "hi"},
        {"String.fromCharCode(0x41, 0x42).toLowerCase()", Kind::Returned, "ab"},
        {"new String(\"a,b,c\").split(\",\").length", Kind::Returned, "3"},
        {"new Number(255).toString(16)", Kind::Returned, "ff"},
        {"new Array(1, null, undefined, 2).join()", Kind::Returned, "1,,,2"},
        {"new Array(3).length", Kind::Returned, "3"},
        {"new RegExp(\"a\", \"g\").toString()", Kind::Returned, "/a/g"},
        {R"x(new RegExp("(\\d+)").exec("ab12").index)x", Kind::Returned, "2"},
        {"new Date(0).getTime()", Kind::Returned, "0"},
        {"new Date(0).getUTCFullYear()", Kind::Returned, "1970"},
        {"JSON.parse(\"[1,2,3]\").length", Kind::Returned, "3"},
        // One key per object: key order follows addresses.
        {R"x(JSON.stringify([{a: [1, "x\"y", true, null]}, {"c d": {b: -0x10}}]))x", Kind::Returned,
         R"x([{"a":[1,"x\"y",true,null]},{"c d":{"b":-16}}])x"},
        {R"x(JSON.stringify([-0, 0.1, 1e21, "\\", "two\nlines"]))x", Kind::Returned,
         R"x([0,0.1,1e+21,"\\","two\nlines"])x"},
        {"JSON.stringify(\"\xc3\xa9\")", Kind::Returned, "\"\xc3\xa9\""},
        {"XML(\"<a><b>1</b></a>\").b", Kind::Returned, "1"},
        {"new XML(\"<a/>\").name()", Kind::Returned, "a"},
    }, false);
}

TEST_P(ProberTest, EscapingErrorsGiveClassAndIdWithTheMessageOnRequest)
{
    const std::initializer_list<Case> bare = {
        {"new Number(255).toString(37)", Kind::Raised, "RangeError #1003"},
        {"new Number(1).toFixed(21)", Kind::Raised, "RangeError #1002"},
        {"new Array(3.5)", Kind::Raised, "RangeError #1005"},
        {"Math()", Kind::Raised, "TypeError #1075"},
        {"JSON.parse(\"{\")", Kind::Raised, "SyntaxError #1132"},
        {"Nope.x", Kind::Raised, "ReferenceError #1065"},
        {"Math.nope(1)", Kind::Raised, "TypeError #1006"},
        {"Math.nope.x", Kind::Raised, "TypeError #1010"},
        {"JSON.parse(\"null\").x", Kind::Raised, "TypeError #1009"},
    };
    expectOutcomes(m_prober, bare, false);
    expectOutcomes(m_prober, {
        {"new Array(3.5)", Kind::Raised, "RangeError #1005: Array index is not a positive integer (3.5)."},
        {"Nope.x", Kind::Raised, "ReferenceError #1065: Variable Nope is not defined."},
        {"JSON.parse(\"null\").x", Kind::Raised,
         "TypeError #1009: Cannot access a property or method of a null object reference."},
    }, true);
}

// Namespace's TV3 methods and prototype functions, Date setters given more
// arguments than they declare, and numbers that need exact rounding.
TEST_P(ProberTest, NamespaceDateAndNumberTexts)
{
    expectOutcomes(m_prober, {
        {"new Namespace(\"p\", \"http://u\").toString()", Kind::Returned, "http://u"},
        {"new Namespace(\"p\", \"http://u\").valueOf()", Kind::Returned, "http://u"},
        {"new Namespace(\"http://v\").toString()", Kind::Returned, "http://v"},
        {"Namespace.prototype.toString()", Kind::Returned, ""},
        {"Namespace.prototype.valueOf()", Kind::Returned, ""},
        {"Namespace.prototype.toString.call(5)", Kind::Raised, "TypeError #1034"},
        {"Namespace.prototype.valueOf.call(\"x\")", Kind::Raised, "TypeError #1034"},
        {"new Date(0).setFullYear(2000, 1, 1, \"x\")", Kind::Returned, "NaN"},
        {"new Date(0).setUTCHours(1, 2, 3, 4, 5)", Kind::Returned, "3723004"},
        {"new Date(0).setUTCSeconds()", Kind::Returned, "0"},
        {"parseFloat(\"1.7976931348623158e308\")", Kind::Returned, "1.7976931348623157e+308"},
        {"Number(\"0.0000000000000000000000001\")", Kind::Returned, "1e-25"},
        {"Number(99.99).toPrecision(3)", Kind::Returned, "100"},
        {"Number(0.999).toPrecision(2)", Kind::Returned, "1.0"},
        {"Number(0.000001).toPrecision(1)", Kind::Returned, "0.000001"},
        {"Object.prototype.hasOwnProperty.call(null, \"zzzq\")", Kind::Returned, "false"},
        {"Object.prototype.propertyIsEnumerable.call(null, \"zzzq\")", Kind::Returned, "false"},
    }, false);
}

// toPrecision writes the exponent form when the rounded value's first digit
// stands 10^-7 or lower, or at or above 10^precision; plain otherwise. A
// carry into a new digit can push a value over either line.
TEST_P(ProberTest, ToPrecisionUsesTheExponentFormOutsideItsPlainRange)
{
    expectOutcomes(m_prober, {
        {"Number(1e-7).toPrecision(1)", Kind::Returned, "1e-7"},
        {"Number(1e-7).toString()", Kind::Returned, "1e-7"},
        {"Number(0.00000000012).toPrecision(2)", Kind::Returned, "1.2e-10"},
        {"Number(-0.000000123).toPrecision(2)", Kind::Returned, "-1.2e-7"},
        {"Number(0.00000099996).toPrecision(2)", Kind::Returned, "0.0000010"},
        {"Number(0.000001).toPrecision(1)", Kind::Returned, "0.000001"},
        {"Number(-0.000123).toPrecision(2)", Kind::Returned, "-0.00012"},
        {"Number(0.5).toPrecision(1)", Kind::Returned, "0.5"},
        {"Number(123).toPrecision(3)", Kind::Returned, "123"},
        {"Number(123).toPrecision(5)", Kind::Returned, "123.00"},
        {"Number(1234).toPrecision(3)", Kind::Returned, "1.23e+3"},
        {"Number(12345).toPrecision(2)", Kind::Returned, "1.2e+4"},
        {"Number(9.5).toPrecision(1)", Kind::Returned, "1e+1"},
        {"Number(99.5).toPrecision(2)", Kind::Returned, "1.0e+2"},
        {"Number(1e21).toPrecision(1)", Kind::Returned, "1e+21"},
        {"Number(-1e21).toPrecision(3)", Kind::Returned, "-1.00e+21"},
        {"Number(0).toPrecision(3)", Kind::Returned, "0.00"},
        {"Number(1).toPrecision(21)", Kind::Returned, "1.00000000000000000000"},
        {"Number(1).toPrecision(22)", Kind::Raised, "RangeError #1002"},
    }, false);
}

// Leading reads that spell a package of the block name its classes; the
// longest package wins, and a name the package does not hold stays unknown.
TEST_P(ProberTest, PackagedClassesAreNamedByTheirPackage)
{
    expectOutcomes(m_prober, {
        {"new zolvo.utils.ByteArray().length", Kind::Returned, "0"},
        {"zolvo.utils.ByteArray", Kind::Returned, "[class ByteArray]"},
        {"zolvo.system.WorkerState.RUNNING", Kind::Returned, "running"},
        {"new zolvo.utils.Dictionary()", Kind::Returned, "[object Dictionary]"},
        {"zolvo.utils.NoSuchClass", Kind::Raised, "ReferenceError #1065"},
        {"zolvo.NoSuchPackage.ByteArray", Kind::Raised, "ReferenceError #1065"},
        {"Math.max(1, 2)", Kind::Returned, "2"},
    }, false);
}

TEST_P(ProberTest, TextThatDoesNotParseRunsNothing)
{
    tvxrun::Outcome outcome = m_prober.evaluate("Math.max(1 2)");
    EXPECT_EQ(outcome.kind, Kind::BadProgram);
    EXPECT_EQ(outcome.text, "column 12: expected ',' or ')'");
    EXPECT_EQ(outcome.exitCode(), 2);
    // The VM is still usable afterwards, and after a raised error.
    EXPECT_EQ(m_prober.evaluate("new Array(-1)").exitCode(), 1);
    EXPECT_EQ(m_prober.evaluate("Math.max(3, 4)").text, "4");
}

TEST_P(ProberTest, ListsAndNestingUpToTheParsersLimits)
{
    std::string args;
    for (size_t i = 1; i <= kMaxListLength; ++i)
        args += (i > 1 ? "," : "") + std::to_string(i);
    EXPECT_EQ(m_prober.evaluate("Math.max(" + args + ")").text, std::to_string(kMaxListLength));
    EXPECT_EQ(m_prober.evaluate("JSON.stringify([" + args + "])").text, "[" + args + "]");
    // The outermost literal is at depth 0.
    std::string nested = "\"s\"";
    for (size_t i = 1; i < kMaxNesting; ++i)
        nested = (i % 2 ? "[" : "{k: ") + nested + (i % 2 ? "]" : "}");
    std::string json = "\"s\"";
    for (size_t i = 1; i < kMaxNesting; ++i)
        json = (i % 2 ? "[" : "{\"k\":") + json + (i % 2 ? "]" : "}");
    EXPECT_EQ(m_prober.evaluate("JSON.stringify(" + nested + ")").text, json);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProberTest,
                         ::testing::Values(KKgc::GCConfig::kModeIncremental, KKgc::GCConfig::kModeGreedy));

} // namespace
} // namespace qorex::tvxprobe
