// The Array natives that call script functions: every, some, filter,
// forEach and map, and sort's arguments with a comparator function. The
// functions are C++ bodies behind real function objects and closures.

#include "tests/vm/core/toplevel/MiniToplevel.h"

#include "vm/core/arrays/ArrayCallbackNatives.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArraySort.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/strings/String.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

using namespace array_natives;

// this is a log Array: each call appends element and index; the result
// says whether the element is even. The third argument must be the object
// being walked, kept in the log's "walked" property.
Atom logAndTestEven(MethodEnv*, int32_t argc, Atom* argv)
{
    // The this object arrives in argv[0] and is cast unchecked, so callers must pass an array made
    // by logFor.
    auto* log = static_cast<ArrayObject*>(atomPointer<OxmObject>(argv[0]));
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(argv[3], getPublicProperty(log, "walked"));
    // Element and index lie next to each other in argv[1] and argv[2], so one push of two atoms
    // stores both.
    log->push(&argv[1], 2);
    // The tag is tested first because a hole arrives as undefined, which has no integer value; it
    // counts as not even.
    return booleanAtom(atomTag(argv[1]) == AtomTag::kInteger && integerAtomValue(argv[1]) % 2 == 0);
}
// Truthy, but not the true atom; the tests use it to tell the two apart.
Atom answerOne(MethodEnv*, int32_t, Atom*) { return makeIntegerAtom(1); }
Atom doubleElement(MethodEnv*, int32_t, Atom* argv) { return makeIntegerAtom(2 * integerAtomValue(argv[1])); }
// The error is raised for element 3 only; other integers give true, so filter would keep them.
Atom raiseAtThree(MethodEnv* env, int32_t, Atom* argv)
{
    if (integerAtomValue(argv[1]) == 3)
        env->toplevel()->throwRangeError(1125);
    return kTrueAtom;
}
// Orders integers by value, descending.
Atom descendingValues(MethodEnv*, int32_t, Atom* argv)
{
    // A negative result puts the first operand in front: 9 - 10 is -1, so 10 comes before 9. The
    // plain subtraction suits small test values.
    return makeIntegerAtom(integerAtomValue(argv[2]) - integerAtomValue(argv[1]));
}
// Positive as a number, but 0 once it is cut to an integer, so the result shows which conversion
// the sort uses.
Atom answerHalf(MethodEnv* env, int32_t, Atom*) { return env->core()->doubleToAtom(0.5); }

class ArrayCallbackNativesTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        installEmptyBodies();
    }
    // Built from the toplevel's Array class, so arrays made by the natives get the same dispatch
    // table and prototype as those of the test.
    ArrayMaker maker()
    {
        ClassClosure* array = m_toplevel->getBuiltinClass(BuiltinClassId::Array);
        return {gc(), array->ivtable(), array->prototype()};
    }
    ArrayObject* ints(const std::vector<int32_t>& values)
    {
        ArrayObject* a = maker().make(0);
        for (int32_t v : values) {
            Atom atom = makeIntegerAtom(v);
            a->push(&atom, 1);
        }
        return a;
    }
    ArrayObject* arrayOf(const std::vector<Atom>& values)
    {
        ArrayObject* a = maker().make(0);
        a->push(values.data(), uint32_t(values.size()));
        return a;
    }
    Atom strAtom(const char* s) { return core()->strings().internStringLatin1(s)->toAtom(); }
    // Reads through length and indexed properties, so it takes objects that aren't arrays as well.
    // Holes appear as "undefined".
    std::string text(OxmObject* o)
    {
        std::string out;
        for (uint32_t i = 0; i < o->getLengthProperty(); ++i)
            out += (i ? "," : "") + utf8Of(core()->atomToString(o->getUintProperty(i)));
        return out;
    }
    FunctionObject* function(BoxedInvoker invoker) { return newFunction(invoker); }
    // Binds the receiver to the function's environment, giving a callback that already has its
    // this object.
    MethodClosure* closure(BoxedInvoker invoker, Atom receiver)
    {
        return MethodClosure::create(m_toplevel->getBuiltinClass(BuiltinClassId::MethodClosure),
                                     function(invoker)->callEnv(), receiver);
    }
    // A log for logAndTestEven walking 'walked'.
    ArrayObject* logFor(OxmObject* walked)
    {
        ArrayObject* log = maker().make(0);
        setPublicProperty(log, "walked", walked->atom());
        return log;
    }
};

TEST_P(ArrayCallbackNativesTest, EachNativeCallsWithElementIndexAndReceiverUntilItsResultDecides)
{
    ArrayObject* a = ints({1, 2, 3, 4});
    FunctionObject* even = function(&logAndTestEven);
    // A new log is made before each native; otherwise the pairs of the previous walk would stand
    // in front.
    ArrayObject* log = logFor(a);
    EXPECT_FALSE(every(core(), a->atom(), even, log->atom()));
    EXPECT_EQ(text(log), "1,0");   // stopped at the first false
    log = logFor(a);
    EXPECT_TRUE(some(core(), a->atom(), even, log->atom()));
    // some stops at the first true: 1 at index 0 is odd, 2 at index 1 ends the walk.
    EXPECT_EQ(text(log), "1,0,2,1");
    log = logFor(a);
    forEach(core(), a->atom(), even, log->atom());
    // forEach ignores the results, so all four elements are visited.
    EXPECT_EQ(text(log), "1,0,2,1,3,2,4,3");
    log = logFor(a);
    EXPECT_EQ(text(filter(core(), maker(), a->atom(), even, log->atom())), "2,4");
    EXPECT_EQ(text(log), "1,0,2,1,3,2,4,3");
    // Collects the results themselves, so doubling 1 to 4 gives 2, 4, 6 and 8.
    EXPECT_EQ(text(map(core(), maker(), a->atom(), function(&doubleElement), kNullObjectAtom)), "2,4,6,8");

    // Any object with a length and indexed properties; holes read as undefined.
    OxmObject* generic = atomPointer<OxmObject>(m_toplevel->getBuiltinClass(BuiltinClassId::Object)->constructNoArgs());
    // The length is set by hand and index 1 is left out, so the callback is still called for the
    // hole, with undefined.
    setPublicProperty(generic, "length", makeIntegerAtom(3));
    generic->setUintProperty(0, makeIntegerAtom(6));
    generic->setUintProperty(2, makeIntegerAtom(8));
    log = logFor(generic);
    EXPECT_EQ(text(filter(core(), maker(), generic->atom(), even, log->atom())), "6,8");
    EXPECT_EQ(text(log), "6,0,undefined,1,8,2");
}

TEST_P(ArrayCallbackNativesTest, OnlyTheTrueAtomCountsAsTrue)
{
    ArrayObject* a = ints({1, 2});
    FunctionObject* one = function(&answerOne);
    // The result 1 isn't taken as true, so every fails at once, some never succeeds and filter
    // keeps nothing. map doesn't test results and stores them.
    EXPECT_FALSE(every(core(), a->atom(), one, kNullObjectAtom));
    EXPECT_FALSE(some(core(), a->atom(), one, kNullObjectAtom));
    EXPECT_EQ(filter(core(), maker(), a->atom(), one, kNullObjectAtom)->getLength(), 0u);
    EXPECT_EQ(text(map(core(), maker(), a->atom(), one, kNullObjectAtom)), "1,1");
}

TEST_P(ArrayCallbackNativesTest, NoCallbackOrNoObjectGivesTheEmptyAnswer)
{
    ArrayObject* a = ints({1, 2});
    FunctionObject* one = function(&answerOne);
    // Three pairs: an array without a callback, then a number and undefined with one. The cast on
    // nullptr gives the pairs one type, which the braced list needs.
    for (auto [receiver, callback] : {std::pair{a->atom(), static_cast<FunctionObject*>(nullptr)},
                                      std::pair{makeIntegerAtom(5), one}, std::pair{kUndefinedAtom, one}}) {
        // The answers are those of an empty array: every is true, some is false, and filter and
        // map return new empty arrays.
        EXPECT_TRUE(every(core(), receiver, callback, kNullObjectAtom));
        EXPECT_FALSE(some(core(), receiver, callback, kNullObjectAtom));
        forEach(core(), receiver, callback, kNullObjectAtom);
        EXPECT_EQ(filter(core(), maker(), receiver, callback, kNullObjectAtom)->getLength(), 0u);
        EXPECT_EQ(map(core(), maker(), receiver, callback, kNullObjectAtom)->getLength(), 0u);
    }
}

TEST_P(ArrayCallbackNativesTest, AMethodClosureTakesNoThisObjectExceptInMap)
{
    ArrayObject* a = ints({1, 2});
    MethodClosure* method = closure(&answerOne, a->atom());
    // Any this object but null is refused, even undefined and the closure's own receiver.
    for (Atom thisObject : {kUndefinedAtom, a->atom(), makeIntegerAtom(0)}) {
        expectScriptError(core(), [&] { every(core(), a->atom(), method, thisObject); }, BuiltinClassId::TypeError, 1510);
        expectScriptError(core(), [&] { some(core(), a->atom(), method, thisObject); }, BuiltinClassId::TypeError, 1510);
        expectScriptError(core(), [&] { forEach(core(), a->atom(), method, thisObject); }, BuiltinClassId::TypeError, 1510);
        expectScriptError(core(), [&] { filter(core(), maker(), a->atom(), method, thisObject); },
                          BuiltinClassId::TypeError, 1510);
        EXPECT_EQ(text(map(core(), maker(), a->atom(), method, thisObject)), "1,1");
    }
    // Null is accepted. The answer is false because the callback returns 1, not because of the
    // closure.
    EXPECT_FALSE(every(core(), a->atom(), method, kNullObjectAtom));
    // A plain function takes any this object.
    EXPECT_FALSE(every(core(), a->atom(), function(&answerOne), kUndefinedAtom));
}

TEST_P(ArrayCallbackNativesTest, ACallbackErrorStopsTheWalk)
{
    // The callback accepts 2 and raises at 3, so the error comes in the middle of the walk and
    // reaches the caller instead of a partial array.
    ArrayObject* a = ints({2, 3, 4});
    FunctionObject* raising = function(&raiseAtThree);
    expectScriptError(core(), [&] { filter(core(), maker(), a->atom(), raising, kNullObjectAtom); },
                      BuiltinClassId::RangeError, 1125);
    expectScriptError(core(), [&] { map(core(), maker(), a->atom(), raising, kNullObjectAtom); },
                      BuiltinClassId::RangeError, 1125);
}

TEST_P(ArrayCallbackNativesTest, SortArgumentsChooseOptionsAndComparator)
{
    CompatibilityRecord record = core()->defaultCompatibility();
    // Takes a new array for each call, so one order doesn't affect the next. The result must be
    // the same array, which shows that the sort works in place.
    auto sorted = [&](std::vector<Atom> args) {
        ArrayObject* a = ints({10, 9, 1, 100});
        Atom result = sortWithArguments(core(), maker(), a->atom(), arrayOf(args), record);
        EXPECT_EQ(result, a->atom());
        return text(a);
    };
    FunctionObject* descending = function(&descendingValues);
    // Without options the elements compare as strings, so "100" comes before "9".
    EXPECT_EQ(sorted({}), "1,10,100,9");
    EXPECT_EQ(sorted({makeIntegerAtom(16)}), "1,9,10,100");
    EXPECT_EQ(sorted({core()->doubleToAtom(18.75)}), "100,10,9,1");   // ToInt32: numeric, descending
    EXPECT_EQ(sorted({descending->atom()}), "100,10,9,1");
    // With a comparator the options come second. Here they reverse the descending order, which
    // gives the ascending one.
    EXPECT_EQ(sorted({descending->atom(), makeIntegerAtom(2)}), "1,9,10,100");
    ArrayObject* a = ints({2, 1});
    // A single argument has to be a function or a number; a string is refused with an error that
    // names both.
    expectScriptError(core(), [&] { sortWithArguments(core(), maker(), a->atom(), arrayOf({strAtom("x")}), record); },
                      BuiltinClassId::TypeError, 1034, {"x", "Function"});
    expectScriptError(core(),
                      [&] {
                          // The options aren't converted from a string: even "2" is refused.
                          sortWithArguments(core(), maker(), a->atom(), arrayOf({descending->atom(), strAtom("2")}),
                                            record);
                      },
                      BuiltinClassId::TypeError, 1034, {"2", "Number"});
    // Both errors come before any element is moved.
    EXPECT_EQ(text(a), "2,1");
    // A receiver that isn't an object gives undefined and no error.
    EXPECT_EQ(sortWithArguments(core(), maker(), makeIntegerAtom(3), arrayOf({}), record), kUndefinedAtom);
}

TEST_P(ArrayCallbackNativesTest, AComparatorsHalfIsEqualUnlessTheRecordSaysToNumber)
{
    FunctionObject* half = function(&answerHalf);
    for (bool toNumber : {false, true}) {
        CompatibilityRecord record;
        // Without the flag 0.5 becomes 0, so neighbours count as equal; with it 0.5 stays
        // positive, so no two are equal.
        record.low = toNumber ? uint16_t(kComparatorResultToNumber) : 0;
        ArrayObject* a = ints({3, 1, 2});
        // Unique sort: equal neighbours make the result 0 and leave the array as it was.
        Atom result = sortWithArguments(core(), maker(), a->atom(), arrayOf({half->atom(), makeIntegerAtom(4)}), record);
        // Equal neighbours end the unique sort with 0; otherwise the array itself comes back, so
        // exactly one of the two checks holds for each setting.
        EXPECT_EQ(result == makeIntegerAtom(0), !toNumber) << toNumber;
        EXPECT_EQ(result == a->atom(), toNumber) << toNumber;
    }
}

QX_CORE_TEST_MODES(ArrayCallbackNativesTest);

} // namespace
} // namespace qorex::test
