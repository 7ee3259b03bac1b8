// The vector classes bound in the real builtin block: construction and
// conversion through the class objects, type application, the natives and
// the compiled TV3 methods reached by name, and the prototype functions.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/arrays/ArrayObject.h"

#include <cmath>

#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Exercises the vector classes by three routes: methods found through a class's bindings,
// functions stored on its prototype, and calls or type application on the class object.
// intVector() builds a Vector.<int> from plain numbers and ints() reads one back, so most checks
// compare ordinary C++ vectors. callPrototype() and apply() lay out the argument array by hand,
// with the receiver in slot 0. The routes are kept apart because they can answer differently, for
// example on a null separator or on sort's result.
class VectorBindingTest : public BuiltinCoreTest {
protected:
    Atom intVector(std::initializer_list<int32_t> values)
    {
        Atom v = construct(BuiltinClassId::VectorInt, {});
        // Elements go in through the push method, so each test using this helper depends on push
        // working for a vector that is not fixed.
        for (int32_t x : values)
            callMethod(v, "push", {makeIntegerAtom(x)});
        return v;
    }
    std::vector<int32_t> ints(Atom v)
    {
        // A value that is no Vector.<int> gives null here. The expectation records the failure,
        // and the test on vector in the loop condition then makes the result empty instead of
        // reading through null.
        auto* vector = IntVectorObject::fromAtom(v);
        EXPECT_NE(vector, nullptr);
        std::vector<int32_t> out;
        for (uint32_t i = 0; vector && i < vector->length(); ++i)
            out.push_back(vector->getAt(i));
        return out;
    }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }
    // The prototype function 'name' called with 'self' as this.
    Atom callPrototype(BuiltinClassId cls, const char* name, Atom self, std::initializer_list<Atom> args = {})
    {
        Atom f = get(builtinClass(cls)->prototype()->atom(), name);
        EXPECT_TRUE(isObjectAtom(f)) << name;
        // Slot 0 is this and the arguments start at slot 1; the count passed to call() leaves the
        // receiver out.
        Atom argv[kMaxArguments + 1] = {self};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        return atomPointer<OxmObject>(f)->call(int32_t(args.size()), argv);
    }
    Atom apply(std::initializer_list<Atom> args)
    {
        // Slot 0 holds the generic Vector class and the type arguments follow, with the count
        // covering just the latter.
        Atom argv[kMaxArguments + 1] = {builtinClass(BuiltinClassId::Vector)->atom()};
        std::copy_n(args.begin(), args.size(), argv + 1);
        return builtinClass(BuiltinClassId::Vector)->applyTypeArgs(int32_t(args.size()), argv);
    }
};

TEST_P(VectorBindingTest, IndexWritesAppendAtTheLengthOnly)
{
    // Starts as {0, 0, 0}. Index 3 equals the length, so the write below appends; after that the
    // length is 4, and index 5 would leave a gap and is refused with both numbers in the error.
    Atom v = construct(BuiltinClassId::VectorInt, {makeIntegerAtom(3)});
    ASSERT_TRUE(dynamic_cast<IntVectorClass*>(builtinClass(BuiltinClassId::VectorInt)));
    auto* vector = IntVectorObject::fromAtom(v);
    ASSERT_NE(vector, nullptr);
    vector->setUintProperty(3, makeIntegerAtom(7));
    EXPECT_EQ(ints(v), (std::vector<int32_t>{0, 0, 0, 7}));
    expectScriptError(core(), [&] { vector->setUintProperty(5, makeIntegerAtom(1)); }, BuiltinClassId::RangeError, 1125,
                      {"5", "4"});
    // On an empty vector even index 0 is out of range, hence index 0 and length 0 in the error.
    expectScriptError(core(), [&] { callMethod(construct(BuiltinClassId::VectorInt, {}), "removeAt", {makeIntegerAtom(0)}); },
                      BuiltinClassId::RangeError, 1125, {"0", "0"});
    expectScriptError(core(), [&] { construct(BuiltinClassId::VectorInt, {makeIntegerAtom(-1)}); },
                      BuiltinClassId::RangeError, 1005);
    // Four elements remain, so the refused write at 5 changed nothing.
    EXPECT_EQ(get(v, "length"), makeIntegerAtom(4));   // the process goes on
}

TEST_P(VectorBindingTest, FixedVectorsRefusePushButNotSplice)
{
    // The second constructor argument makes the vector fixed: four zeros that push may not extend,
    // by either route.
    Atom v = construct(BuiltinClassId::VectorInt, {makeIntegerAtom(4), kTrueAtom});
    expectScriptError(core(), [&] { callMethod(v, "push", {makeIntegerAtom(1)}); }, BuiltinClassId::RangeError, 1126);
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::VectorInt, "push", v, {makeIntegerAtom(1)}); },
                      BuiltinClassId::RangeError, 1126);
    // -1 counts from the end, 4 - 1 = 3, and the five elements asked for are cut to the one that
    // is left. The zero at index 3 is returned and the length drops to 3 although the vector is
    // fixed.
    Atom removed = callMethod(v, "splice", {num(-1), num(5)});
    EXPECT_EQ(ints(removed), (std::vector<int32_t>{0}));
    EXPECT_EQ(get(v, "length"), makeIntegerAtom(3));
}

TEST_P(VectorBindingTest, ClassCallsConvertAndTypeApplicationChecksItsArguments)
{
    ClassClosure* intVectors = builtinClass(BuiltinClassId::VectorInt);
    Atom source = toplevel()->newArray(nullptr, 0)->atom();
    Atom values[] = {num(1.5), str("2"), kTrueAtom};
    for (Atom value : values)
        atomPointer<ArrayObject>(source)->push(&value, 1);
    // Calling the class converts its argument element by element: 1.5 becomes 1, "2" becomes 2 and
    // true becomes 1.
    Atom argv[2] = {intVectors->atom(), source};
    EXPECT_EQ(ints(intVectors->call(1, argv)), (std::vector<int32_t>{1, 2, 1}));

    ClassClosure* objectClass = builtinClass(BuiltinClassId::Object);
    Atom ofObject = apply({objectClass->atom()});
    // Vector.<Object> is a class of its own and not another name for Vector.<*>.
    EXPECT_NE(ofObject, builtinClass(BuiltinClassId::VectorObject)->atom());
    EXPECT_EQ(apply({objectClass->atom()}), ofObject);   // made once
    EXPECT_EQ(utf8Of(atomPointer<ClassClosure>(ofObject)->ivtable()->traits()->name()), "Vector.<Object>");
    // For int the application answers the existing builtin class instead of making a new one.
    EXPECT_EQ(apply({builtinClass(BuiltinClassId::Int)->atom()}), intVectors->atom());
    expectScriptError(core(), [&] { apply({objectClass->atom(), objectClass->atom()}); }, BuiltinClassId::TypeError, 1128);
    // Vector.<int> is already specialised, so it cannot take a type argument; this is a different
    // error from giving the generic class too many.
    Atom again[2] = {intVectors->atom(), builtinClass(BuiltinClassId::Int)->atom()};
    expectScriptError(core(), [&] { intVectors->applyTypeArgs(1, again); }, BuiltinClassId::TypeError, 1127);
}

// The TV3 methods: compiled bodies reached through the classes' bindings.
TEST_P(VectorBindingTest, PositionsAreClampedAgainstTheLength)
{
    Atom five = intVector({1, 2, 3, 4, 5});
    EXPECT_EQ(ints(callMethod(five, "slice", {})), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // A negative start is added to the length: 5 - 2 = 3, which leaves the elements at 3 and 4.
    EXPECT_EQ(ints(callMethod(five, "slice", {num(-2)})), (std::vector<int32_t>{4, 5}));
    // An end before the start gives an empty vector, not an error.
    EXPECT_EQ(ints(callMethod(five, "slice", {num(3), num(1)})), (std::vector<int32_t>{}));
    Atom three = intVector({7, 8, 7});
    struct Case { const char* method; double from; double expected; };
    // Searches for 7 in {7, 8, 7}. indexOf from -1 starts at 3 - 1 = 2 and hits there; from 1 it
    // passes the 8 and finds 2. lastIndexOf from 100 starts at the last element, and from 1 it
    // goes back over the 8 to 0. The fractional starts check that a position need not be a whole
    // number.
    const Case cases[] = {{"indexOf", -1, 2}, {"indexOf", 1, 2}, {"lastIndexOf", 100, 2}, {"lastIndexOf", 1, 0},
                          {"indexOf", 2.7, 2}, {"lastIndexOf", -2.5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(core()->atomToNumber(callMethod(three, c.method, {makeIntegerAtom(7), num(c.from)})), c.expected)
            << c.method << " " << c.from;
    Atom doubles = construct(BuiltinClassId::VectorDouble, {});
    // NaN is not equal to itself, so it is not found even though it is the one element.
    callMethod(doubles, "push", {num(std::nan(""))});
    EXPECT_EQ(core()->atomToNumber(callMethod(doubles, "indexOf", {num(std::nan(""))})), -1);
}

TEST_P(VectorBindingTest, JoinAndStringForms)
{
    Atom v = intVector({1, 2});
    // The method turns a null separator into the text "null", while the prototype function below
    // falls back to the comma for the same argument.
    EXPECT_EQ(text(callMethod(v, "join", {kNullObjectAtom})), "1null2");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::VectorInt, "join", v, {kNullObjectAtom})), "1,2");
    EXPECT_EQ(text(callMethod(v, "toString", {})), "1,2");
    // Null elements give only their separator; others answer their own
    // toLocaleString (here an inner vector of two nulls: ",").
    Atom inner = construct(BuiltinClassId::VectorObject, {makeIntegerAtom(2)});
    Atom atoms = construct(BuiltinClassId::VectorObject, {});
    for (Atom a : {kNullObjectAtom, inner, kNullObjectAtom})
        callMethod(atoms, "push", {a});
    // The nulls add no text. Two outer separators with the inner vector's own comma between them
    // make three commas.
    EXPECT_EQ(text(callMethod(atoms, "toLocaleString", {})), ",,,");
}

TEST_P(VectorBindingTest, SortReturnsTheVectorOrWhatTheNativeAnswered)
{
    Atom v = intVector({10, 9, 1});
    // The result is in numeric order; sorted as text, 10 would come before 9. The method answers
    // the vector it was called on.
    EXPECT_EQ(callMethod(v, "sort", {makeIntegerAtom(16)}), v);
    EXPECT_EQ(ints(v), (std::vector<int32_t>{1, 9, 10}));
    Atom reversed = intVector({3, 1, 2});
    // With these options the order of the elements is left alone, and the method still answers the
    // vector itself. The prototype function below passes on the native's answer instead.
    EXPECT_EQ(callMethod(reversed, "sort", {makeIntegerAtom(8 | 16)}), reversed);
    EXPECT_EQ(ints(reversed), (std::vector<int32_t>{3, 1, 2}));
    Atom indexes = callPrototype(BuiltinClassId::VectorInt, "sort", reversed, {makeIntegerAtom(8 | 16)});
    ASSERT_NE(indexes, reversed);
    auto* order = atomPointer<OxmObject>(indexes);
    std::vector<Atom> seen;
    for (uint32_t i = 0; i < order->getLengthProperty(); ++i)
        seen.push_back(order->getUintProperty(i));
    // The answer lists positions in sorted order: in {3, 1, 2} the 1 is at index 1, the 2 at index
    // 2 and the 3 at index 0.
    EXPECT_EQ(seen, (std::vector<Atom>{makeIntegerAtom(1), makeIntegerAtom(2), makeIntegerAtom(0)}));
    expectScriptError(core(), [&] { callMethod(v, "sort", {kUndefinedAtom}); }, BuiltinClassId::TypeError, 1034);
}

TEST_P(VectorBindingTest, ConcatTakesOnlyVectorsOfTheClass)
{
    Atom a = intVector({1}), b = intVector({2}), c = intVector({3});
    EXPECT_EQ(ints(callMethod(a, "concat", {b, c})), (std::vector<int32_t>{1, 2, 3}));
    Atom array = toplevel()->newArray(nullptr, 0)->atom();
    // An Array is refused as the wrong type, and null is refused under a different error id.
    expectScriptError(core(), [&] { callMethod(a, "concat", {array}); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { callMethod(a, "concat", {kNullObjectAtom}); }, BuiltinClassId::TypeError, 1009);
}

// A prototype function is called on any value: it checks the receiver.
TEST_P(VectorBindingTest, PrototypeFunctionsCheckTheirReceiver)
{
    for (const char* name : {"indexOf", "join", "slice", "splice"})
        expectScriptError(core(), [&] { callPrototype(BuiltinClassId::VectorInt, name, makeIntegerAtom(5), {makeIntegerAtom(0)}); },
                          BuiltinClassId::TypeError, 1034) << name;
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::VectorInt, "pop", str("x")); }, BuiltinClassId::TypeError, 1034);
    // An atom for a new vector is not 0, so the receiver is a Vector.<Number>. The check is for
    // the exact vector class: another vector kind is refused just like a string.
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::VectorInt, "pop", intVector({}) == 0 ? 0 : construct(BuiltinClassId::VectorDouble, {})); },
                      BuiltinClassId::TypeError, 1034);
    Atom v = intVector({4, 5});
    EXPECT_EQ(callPrototype(BuiltinClassId::VectorInt, "pop", v), makeIntegerAtom(5));
    // The pop above left {4}. The argument is converted to the element type first, so the string
    // "4" finds the number at index 0.
    EXPECT_EQ(core()->atomToNumber(callPrototype(BuiltinClassId::VectorInt, "indexOf", v, {str("4")})), 0);
    // Removes one element at 0 and puts 8 and 9 in its place. The removed elements come back as a
    // new vector, while v itself is changed.
    EXPECT_EQ(ints(callPrototype(BuiltinClassId::VectorInt, "splice", v, {num(0), num(1), makeIntegerAtom(8), makeIntegerAtom(9)})),
              (std::vector<int32_t>{4}));
    EXPECT_EQ(ints(v), (std::vector<int32_t>{8, 9}));
    // unshift answers the new length, 2 + 1 = 3.
    EXPECT_EQ(callPrototype(BuiltinClassId::VectorInt, "unshift", v, {makeIntegerAtom(1)}), makeIntegerAtom(3));
    OxmObject* prototype = builtinClass(BuiltinClassId::VectorInt)->prototype();
    EXPECT_TRUE(prototype->hasAtomProperty(str("push")));
    // The function is there for lookups but hidden from enumeration, so for-in over a vector does
    // not meet it.
    EXPECT_FALSE(prototype->getAtomPropertyIsEnumerable(str("push")));
}

QX_CORE_TEST_MODES(VectorBindingTest);

} // namespace
} // namespace qorex::test
