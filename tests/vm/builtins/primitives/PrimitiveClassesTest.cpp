// The class objects of Math, Number, int, uint and Boolean on the real
// builtin block: their natives called through their bindings, and their
// construct and call conversions.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace qorex::test {
namespace {

using PrimitiveClassesTest = BuiltinCoreTest;

constexpr double kInf = std::numeric_limits<double>::infinity();

bool sameDouble(double a, double b)
{
    // Comparing bits keeps -0.0 apart from 0.0, which == would treat as equal. NaN is handled
    // first because it never equals itself and has many bit patterns.
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST_P(PrimitiveClassesTest, MathAndNumberStaticsShareTheMathNatives)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    };
    // The rows pin the edge cases: round takes halves upwards (2.5 gives 3, -0.5 gives -0.0), max
    // prefers 0.0 to -0.0 and min the reverse, and one NaN decides the result of min. With no
    // arguments, max starts from -infinity and min from +infinity.
    const Case cases[] = {
        {"abs", {-0.0}, 0.0},        {"abs", {-3.5}, 3.5},          {"round", {-0.5}, -0.0},
        {"round", {2.5}, 3.0},       {"floor", {-1.5}, -2.0},       {"pow", {2, 10}, 1024.0},
        {"atan2", {0, -1}, M_PI},    {"max", {1, 2}, 2.0},          {"max", {}, -kInf},
        {"max", {1, 2, 7, 3}, 7.0},  {"max", {-0.0, 0}, 0.0},       {"min", {}, kInf},
        {"min", {4, 2, -0.0, 0}, -0.0}, {"min", {1, NAN, 0}, NAN},
    };
    for (BuiltinClassId cls : {BuiltinClassId::Math, BuiltinClassId::Number})
        for (const Case& c : cases) {
            Atom args[4];   // on the stack: boxed doubles stay visible to the collector
            // The array has to be as long as the longest row, now four arguments; the rest of a
            // longer row would be left out.
            size_t n = std::min(c.args.size(), std::size(args));
            for (size_t i = 0; i < n; ++i)
                args[i] = num(c.args[i]);
            double r = core()->atomToNumber(callMethod(builtinClass(cls)->atom(), c.name, std::span<const Atom>(args, n)));
            EXPECT_TRUE(sameDouble(r, c.result)) << c.name << " gave " << r << " on class " << int(cls);
        }
}

TEST_P(PrimitiveClassesTest, MathRestArgumentsConvertInOrderAndRandomStaysInRange)
{
    // The string is converted to a number before comparing, so "5" beats 2.
    EXPECT_EQ(core()->atomToNumber(callStatic(BuiltinClassId::Math, "max", {num(1), num(2), str("5")})), 5.0);
    for (int i = 0; i < 20; ++i) {
        double r = core()->atomToNumber(callStatic(BuiltinClassId::Number, "random", {}));
        EXPECT_TRUE(r >= 0 && r < 1) << r;
    }
    // abs requires its argument, whereas max and min accept none.
    expectScriptError(core(), [&] { callStatic(BuiltinClassId::Math, "abs", {}); }, BuiltinClassId::ArgumentError, 1063);
    ClassClosure* math = builtinClass(BuiltinClassId::Math);
    Atom argv[1] = {math->atom()};
    // Math is neither a constructor nor a function, and each use has its own error number.
    expectScriptError(core(), [&] { math->construct(0, argv); }, BuiltinClassId::TypeError, 1076);
    expectScriptError(core(), [&] { math->call(0, argv); }, BuiltinClassId::TypeError, 1075);
}

TEST_P(PrimitiveClassesTest, NumberFormattingNatives)
{
    auto text = [&](Atom a) { return utf8Of(core()->atomToString(a)); };
    EXPECT_EQ(text(callStatic(BuiltinClassId::Number, "_numberToString", {num(255), makeIntegerAtom(16)})), "ff");
    EXPECT_EQ(text(callStatic(BuiltinClassId::Number, "_numberToString", {num(-0.5), makeIntegerAtom(10)})), "-0.5");
    // NaN is answered before the radix is checked: radix 1 is accepted here but raises an error
    // for 7 below.
    EXPECT_EQ(text(callStatic(BuiltinClassId::Number, "_numberToString", {num(NAN), makeIntegerAtom(1)})), "NaN");
    // 1 and 37 lie just outside the valid range of 2 to 36.
    for (int32_t radix : {1, 37, -2})
        expectScriptError(core(), [&] {
            callStatic(BuiltinClassId::Number, "_numberToString", {num(7), makeIntegerAtom(radix)});
        }, BuiltinClassId::RangeError, 1003);

    struct Case {
        double value;
        int32_t precision, mode;
        const char* text;   // null: RangeError 1002
    };
    // In mode 1 the precision counts digits after the point, and 20 is accepted but 21 and -1 are
    // not. In mode 2 it counts significant digits, so 123.456 with 4 gives 123.5, and 0 and 22 are
    // refused. Mode 3 uses exponent form with that many decimals: 12345 with 2 gives 1.23e+4. Mode
    // 0 does not pad 2.5 to three digits.
    const Case cases[] = {
        {3.14159, 2, 1, "3.14"}, {1.0, 20, 1, "1.00000000000000000000"}, {1.0, 21, 1, nullptr}, {1.0, -1, 1, nullptr},
        {123.456, 4, 2, "123.5"}, {1.0, 0, 2, nullptr}, {1.0, 22, 2, nullptr}, {12345.0, 2, 3, "1.23e+4"},
        {2.5, 3, 0, "2.5"},
    };
    for (const Case& c : cases) {
        // Wrapped in a lambda so that a row expecting an error raises it inside expectScriptError.
        auto call = [&] {
            return callStatic(BuiltinClassId::Number, "_convert", {num(c.value), makeIntegerAtom(c.precision), makeIntegerAtom(c.mode)});
        };
        if (c.text)
            EXPECT_EQ(text(call()), c.text) << c.value << " " << c.precision << " " << c.mode;
        else
            expectScriptError(core(), call, BuiltinClassId::RangeError, 1002);
    }
    // 5e-324 is the smallest positive double, a subnormal; a result flushed to zero would fail
    // here.
    EXPECT_TRUE(sameDouble(core()->atomToNumber(callStatic(BuiltinClassId::Number, "_minValue", {})), 5e-324));
}

// Constructing and calling convert the first argument; no argument gives the type's zero.
TEST_P(PrimitiveClassesTest, ValueClassesConvertWhenConstructedOrCalled)
{
    struct Case {
        BuiltinClassId cls;
        int32_t argc;
        const char* text;   // the argument: this string, else the number
        double number;
        double result;      // a Boolean result is 0 or 1
    };
    // int cuts towards zero, so -7.9 gives -7. uint wraps modulo 2 to the power 32, so -1 gives
    // 4294967295. The empty string is false, and the last row passes a second argument that must
    // have no effect.
    const Case cases[] = {
        {BuiltinClassId::Number, 0, nullptr, 0, 0},       {BuiltinClassId::Number, 1, "12", 0, 12},
        {BuiltinClassId::Int, 1, nullptr, -7.9, -7},      {BuiltinClassId::Int, 0, nullptr, 0, 0},
        {BuiltinClassId::Uint, 1, nullptr, -1, 4294967295.0},
        {BuiltinClassId::Boolean, 0, nullptr, 0, 0},      {BuiltinClassId::Boolean, 1, "", 0, 0},
        {BuiltinClassId::Boolean, 2, "x", 0, 1},
    };
    for (const Case& c : cases) {
        ClassClosure* cls = builtinClass(c.cls);
        for (bool construct : {true, false}) {
            Atom argv[3] = {cls->atom(), c.text ? str(c.text) : num(c.number), str("ignored")};
            Atom r = construct ? cls->construct(c.argc, argv) : cls->call(c.argc, argv);
            // Booleans are compared as atoms. Numbers are compared by value, since an integer and
            // a double atom can hold the same number, and isNumberAtom rules out a result that
            // merely converts to it.
            if (c.cls == BuiltinClassId::Boolean)
                EXPECT_EQ(r, booleanAtom(c.result != 0)) << c.argc << " construct " << construct;
            else
                EXPECT_TRUE(isNumberAtom(r) && core()->atomToNumber(r) == c.result)
                    << int(c.cls) << " with " << c.argc << " arguments, construct " << construct;
        }
    }
}

QX_CORE_TEST_MODES(PrimitiveClassesTest);

} // namespace
} // namespace qorex::test
