// Number, int, uint, Boolean, Math and Array compiled bodies bound in the
// real builtin block: class constants, TV3 methods and prototype functions.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/arrays/ArrayObject.h"

#include <cmath>
#include <string>

namespace qorex::test {
namespace {

// Behaviour is checked along two routes that must agree: callMethod reaches the TV3 method on the
// value, and callPrototype runs the function stored on a class prototype with a receiver of the
// test's choice. The second route can pass receivers of the wrong type, which is how the guards
// and the generic Array functions are exercised. Tables of cases hold the inputs, and SCOPED_TRACE
// names the failing row.
class PrimitivesBindingTest : public BuiltinCoreTest {
protected:
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }
    // The prototype function 'name' of class 'id' called with 'self' as this.
    Atom callPrototype(BuiltinClassId id, const char* name, Atom self, std::initializer_list<Atom> args = {})
    {
        Atom fn = get(builtinClass(id)->prototype()->atom(), name);
        EXPECT_TRUE(isObjectAtom(fn)) << name;
        // Slot 0 carries the receiver and the arguments start at slot 1, hence the extra element.
        // The count passed to call leaves the receiver out: one argument means a count of 1 with
        // two slots filled.
        Atom argv[kMaxArguments + 1] = {self};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        return atomPointer<OxmObject>(fn)->call(int32_t(args.size()), argv);
    }
    Atom proto(BuiltinClassId id) { return builtinClass(id)->prototype()->atom(); }
};

TEST_P(PrimitivesBindingTest, ClassConstants)
{
    Atom number = builtinClass(BuiltinClassId::Number)->atom();
    Atom math = builtinClass(BuiltinClassId::Math)->atom();
    EXPECT_EQ(core()->atomToNumber(get(number, "MIN_VALUE")), 5e-324);
    EXPECT_EQ(core()->atomToNumber(get(number, "MAX_VALUE")), 1.7976931348623157e+308);
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(core()->atomToNumber(get(number, "NaN"))));
    EXPECT_EQ(core()->atomToNumber(get(number, "PI")), core()->atomToNumber(get(math, "PI")));
    EXPECT_EQ(core()->atomToNumber(get(math, "SQRT1_2")), 0.7071067811865476);
    EXPECT_EQ(core()->atomToNumber(get(builtinClass(BuiltinClassId::Int)->atom(), "MIN_VALUE")), -2147483648.0);
    // The value is above the signed 32-bit range, so it is compared as a double.
    EXPECT_EQ(core()->atomToNumber(get(builtinClass(BuiltinClassId::Uint)->atom(), "MAX_VALUE")), 4294967295.0);
    // The count is 0, yet argv still has to supply the receiver, here the Math class itself.
    expectScriptError(core(), [&] { builtinClass(BuiltinClassId::Math)->call(0, &math); }, BuiltinClassId::TypeError, 1075);
}

TEST_P(PrimitivesBindingTest, NumberFormatting)
{
    struct Case { Atom self; const char* name; Atom arg; const char* expected; };
    // 1.5 is exact in binary, so its 20 decimals are a 5 and nineteen zeros. Null counts as no
    // precision given; read as 0 it would raise a RangeError.
    const Case cases[] = {
        {makeIntegerAtom(255), "toString", makeIntegerAtom(16), "ff"},
        {makeIntegerAtom(7), "toString", makeIntegerAtom(2), "111"},
        {num(1.5), "toFixed", makeIntegerAtom(20), "1.50000000000000000000"},
        {num(123.456), "toPrecision", kUndefinedAtom, "123.456"},
        {num(123.456), "toPrecision", kNullObjectAtom, "123.456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(callMethod(c.self, c.name, {c.arg})), c.expected);   // TV3
        EXPECT_EQ(text(callPrototype(BuiltinClassId::Number, c.name, c.self, {c.arg})), c.expected);
    }
    // The unguarded formatting functions convert the receiver first.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Number, "toFixed", str("1.5"), {makeIntegerAtom(1)})), "1.5");
    // The same function name is taken from the prototype of int here, which has its own guard, and
    // must format 7 in base 2 as Number does.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Int, "toString", makeIntegerAtom(7), {makeIntegerAtom(2)})), "111");
    EXPECT_EQ(text(callMethod(makeIntegerAtom(7), "toString", {makeIntegerAtom(2)})), "111");
}

TEST_P(PrimitivesBindingTest, RangeErrors)
{
    struct Case { const char* name; Atom arg; int32_t id; };
    // Each pair sits just outside the accepted range: radix 2 to 36, toFixed digits 0 to 20,
    // toPrecision digits 1 to 21.
    const Case cases[] = {
        {"toString", makeIntegerAtom(37), 1003}, {"toString", makeIntegerAtom(1), 1003},
        {"toFixed", makeIntegerAtom(21), 1002},  {"toFixed", makeIntegerAtom(-1), 1002},
        {"toPrecision", makeIntegerAtom(0), 1002}, {"toPrecision", makeIntegerAtom(22), 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectScriptError(core(), [&] { callPrototype(BuiltinClassId::Number, c.name, makeIntegerAtom(5), {c.arg}); },
                          BuiltinClassId::RangeError, c.id);
    }
}

TEST_P(PrimitivesBindingTest, GuardedReceivers)
{
    // The guards let the prototypes themselves through as receivers, and these answer with the
    // default of their type, 0 and false.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Number, "toString", proto(BuiltinClassId::Number))), "0");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Boolean, "toString", proto(BuiltinClassId::Boolean))), "false");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Boolean, "toString", kTrueAtom)), "true");
    EXPECT_EQ(core()->atomToNumber(callPrototype(BuiltinClassId::Number, "valueOf", num(2.5))), 2.5);
    struct Case { BuiltinClassId cls; const char* name; Atom self; };
    // Guarded functions do not convert: a string is no Number, 3.5 is no int, -1 is no uint, and 1
    // is no Boolean.
    const Case bad[] = {
        {BuiltinClassId::Number, "toString", str("x")},
        {BuiltinClassId::Number, "toLocaleString", str("x")},
        {BuiltinClassId::Int, "toString", num(3.5)},
        {BuiltinClassId::Uint, "valueOf", makeIntegerAtom(-1)},
        {BuiltinClassId::Boolean, "valueOf", makeIntegerAtom(1)},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        expectScriptError(core(), [&] { callPrototype(c.cls, c.name, c.self); }, BuiltinClassId::TypeError, 1004);
    }
}

TEST_P(PrimitivesBindingTest, ArrayConstructionAndJoin)
{
    // A single number is taken as the length, so it must be a whole one; several arguments, as
    // below, become the elements.
    expectScriptError(core(), [&] { construct(BuiltinClassId::Array, {num(3.5)}); }, BuiltinClassId::RangeError, 1005);
    Atom a = construct(BuiltinClassId::Array, {makeIntegerAtom(1), kNullObjectAtom, kUndefinedAtom, makeIntegerAtom(2)});
    // Null and undefined elements join as empty text but keep their separators, so four elements
    // give three commas.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "join", a)), "1,,,2");
    // An explicit null separator is the text "null", not the default comma.
    EXPECT_EQ(text(callMethod(a, "join", {kNullObjectAtom})), "1nullnullnull2");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "toString", a)), "1,,,2");
    // A null receiver is the global object (no length): nothing to join.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "join", kNullObjectAtom)), "");
    // Called directly, the class function gets the null as it is and raises, whereas the prototype
    // function above was given the global object in its place.
    expectScriptError(core(), [&] { callStatic(BuiltinClassId::Array, "_join", {kNullObjectAtom, kUndefinedAtom}); },
                      BuiltinClassId::TypeError, 1009);
    Atom plain = construct(BuiltinClassId::Object, {});
    // Unlike join, toString accepts only a real Array.
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::Array, "toString", plain); },
                      BuiltinClassId::TypeError, 1034);
    // Without arguments splice returns undefined, not an empty Array, and removes nothing, so the
    // length stays 4.
    EXPECT_EQ(callMethod(a, "splice", {}), kUndefinedAtom);
    EXPECT_EQ(atomPointer<ArrayObject>(a)->getLength(), 4u);
}

TEST_P(PrimitivesBindingTest, GenericPushAndUnshiftOnPlainObjects)
{
    Atom o = construct(BuiltinClassId::Object, {});
    // An object without a length counts as empty: "a" and "b" go to indexes 0 and 1, and the
    // length property is created as 2.
    EXPECT_EQ(callPrototype(BuiltinClassId::Array, "push", o, {str("a"), str("b")}), makeIntegerAtom(2));
    EXPECT_EQ(core()->atomToNumber(get(o, "length")), 2);
    EXPECT_EQ(callPrototype(BuiltinClassId::Array, "unshift", o, {str("z")}), makeIntegerAtom(3));
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "join", o, {str("-")})), "z-a-b");
    // A negative start counts from the end: 3 - 2 = 1, so the elements at 1 and 2 are copied.
    Atom tail = callPrototype(BuiltinClassId::Array, "slice", o, {makeIntegerAtom(-2)});
    EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "join", tail)), "a,b");
}

TEST_P(PrimitivesBindingTest, SortOptionsThroughTheScriptLayer)
{
    Atom array = builtinClass(BuiltinClassId::Array)->atom();
    auto option = [&](const char* n) { return get(array, n); };
    struct Case { Atom options; const char* expected; };
    // With no options the elements compare as text, which puts "10" before "2".
    const Case cases[] = {
        {makeIntegerAtom(0), "1,10,2"},
        {option("NUMERIC"), "1,2,10"},
        {option("DESCENDING"), "2,10,1"},
        {makeIntegerAtom(16 | 2), "10,2,1"},
        {makeIntegerAtom(16 | 8), "2,0,1"},   // NUMERIC | RETURNINDEXEDARRAY: the sorted order's indexes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // sort reorders the receiver, so each case needs a fresh array in the same starting order.
        Atom a = construct(BuiltinClassId::Array, {makeIntegerAtom(2), makeIntegerAtom(10), makeIntegerAtom(1)});
        Atom sorted = callMethod(a, "sort", {c.options});
        EXPECT_EQ(text(callPrototype(BuiltinClassId::Array, "join", sorted)), c.expected);
    }
    Atom dup = construct(BuiltinClassId::Array, {makeIntegerAtom(1), makeIntegerAtom(1)});
    // Equal elements make a unique sort answer 0 in place of an Array.
    EXPECT_EQ(callPrototype(BuiltinClassId::Array, "sort", dup, {option("UNIQUESORT")}), makeIntegerAtom(0));
    expectScriptError(core(), [&] { callMethod(dup, "sort", {str("x")}); }, BuiltinClassId::TypeError, 1034);
}

QX_CORE_TEST_MODES(PrimitivesBindingTest);

} // namespace
} // namespace qorex::test
