// The compiled-code entries of the typed vectors and of Vector type
// application, on the real builtin block's classes.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/exec/aot/AotRuntime.h"

#include <cmath>
#include <limits>
#include <string>

namespace qorex::test {
namespace {

// One numeric vector kind: its class, entries and three distinct elements
// that survive only an exact store (sign, high bit, fraction).
struct IntKind {
    using Vector = IntVectorObject;
    static constexpr BuiltinClassId kClass = BuiltinClassId::VectorInt;
    // All three convert to double without loss, which checkRangesAndGrowth relies on when it
    // compares script reads as numbers.
    static constexpr int32_t kValues[3] = {-5, std::numeric_limits<int32_t>::min(), 1 << 29};
    static int32_t get(Vector* v, uint32_t i) { return AotRuntime::intVectorGet(v, i); }
    static void set(Vector* v, uint32_t i, int32_t x) { AotRuntime::intVectorSet(v, i, x); }
};
struct UIntKind {
    using Vector = UIntVectorObject;
    static constexpr BuiltinClassId kClass = BuiltinClassId::VectorUint;
    // 4000000000 lies above the int32 maximum of 2147483647; a read through a signed type would
    // give -294967296.
    static constexpr uint32_t kValues[3] = {4000000000u, 1u << 28, 7u};
    static uint32_t get(Vector* v, uint32_t i) { return AotRuntime::uintVectorGet(v, i); }
    static void set(Vector* v, uint32_t i, uint32_t x) { AotRuntime::uintVectorSet(v, i, x); }
};
struct DoubleKind {
    using Vector = DoubleVectorObject;
    static constexpr BuiltinClassId kClass = BuiltinClassId::VectorDouble;
    // An integer store would turn 0.5 into 0, and a single-precision one would turn -1e300 into an
    // infinity.
    static constexpr double kValues[3] = {0.5, -1e300, 3.0};
    static double get(Vector* v, uint32_t i) { return AotRuntime::doubleVectorGet(v, i); }
    static void set(Vector* v, uint32_t i, double x) { AotRuntime::doubleVectorSet(v, i, x); }
};

// Fixture that drives the AotRuntime entries directly, as compiled code would, on vectors built
// through their real classes. The Kind structs let one template check int, uint and double vectors
// alike; applyToVector and applyAny wrap the two type application entries so that a test can hold
// their results against each other.
class AotVectorEntriesTest : public BuiltinCoreTest {
protected:
    // Constructs through the class with the length as its argument. A failed cast is recorded here
    // but null is still returned, so checkRangesAndGrowth asserts again before it uses the vector.
    template<class Kind>
    typename Kind::Vector* newVector(uint32_t length)
    {
        auto* v = Kind::Vector::fromAtom(construct(Kind::kClass, {core()->uintToAtom(length)}));
        EXPECT_NE(v, nullptr);
        return v;
    }

    // Writes inside and at the length, reads them back through the entries
    // and through the script's index reads, then the range errors.
    template<class Kind>
    void checkRangesAndGrowth()
    {
        // The three kinds share these lines, so the trace tells which one failed.
        SCOPED_TRACE(builtinClassName(Kind::kClass));
        auto* v = newVector<Kind>(2);
        ASSERT_NE(v, nullptr);
        Kind::set(v, 0, Kind::kValues[0]);
        Kind::set(v, 1, Kind::kValues[1]);
        // Index 2 equals the length of 2, so this write appends and the length becomes 3. The loop
        // below reads three elements, hence the assertion that follows.
        Kind::set(v, 2, Kind::kValues[2]);   // at the length: grows
        ASSERT_EQ(v->length(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Kind::get(v, i), Kind::kValues[i]) << i;
            // The second read returns an atom by way of the script's path, so an entry pair that
            // agrees only with itself would still fail here.
            EXPECT_EQ(core()->atomToNumber(v->getUintProperty(i)), double(Kind::kValues[i])) << i;
        }
        // Growing at the length is for writes only: a read at index 3 of 3 elements raises. The
        // error's arguments are the index and then the length.
        expectScriptError(core(), [&] { Kind::get(v, 3); }, BuiltinClassId::RangeError, 1125, {"3", "3"});
        // Index 4 with length 3 would leave a gap, so the write is refused instead of growing by
        // two.
        expectScriptError(core(), [&] { Kind::set(v, 4, Kind::kValues[0]); }, BuiltinClassId::RangeError, 1125,
                          {"4", "3"});
        // The largest index must be reported unsigned; taken as a signed value it would read "-1".
        expectScriptError(core(), [&] { Kind::get(v, 0xFFFFFFFFu); }, BuiltinClassId::RangeError, 1125,
                          {"4294967295", "3"});
        // None of the refused accesses may have changed the length.
        EXPECT_EQ(v->length(), 3u);

        // A fixed vector does not grow, but its elements stay writable.
        v->setFixed(true);
        // The same kind of write, at the length, grew the vector before setFixed.
        expectScriptError(core(), [&] { Kind::set(v, 3, Kind::kValues[0]); }, BuiltinClassId::RangeError, 1125,
                          {"3", "3"});
        // Slot 2 held kValues[2], and the three values are distinct, so reading kValues[0] back
        // proves that the write took effect.
        Kind::set(v, 2, Kind::kValues[0]);
        EXPECT_EQ(Kind::get(v, 2), Kind::kValues[0]);
        EXPECT_EQ(v->length(), 3u);
    }

    // Vector.<int> [10, 20, 30].
    IntVectorObject* tens()
    {
        // Starts empty and writes at the current length each time, so the indexes are 0, 1 and 2
        // and each write grows the vector by one.
        auto* v = newVector<IntKind>(0);
        for (int32_t x : {10, 20, 30})
            AotRuntime::intVectorSet(v, v->length(), x);
        return v;
    }

    // Supplies the method environment for the frames below; the init method of the Vector class
    // serves for this.
    MethodEnv* env() { return builtinClass(BuiltinClassId::Vector)->vtable()->init(); }
    Atom applyToVector(Atom factory, Atom argument)
    {
        // The entry receives the frame's address, so the scope has to stay alive across the call.
        MethodFrameScope scope(core(), env());
        // argv[0] is the receiver's place and is null here; the count of 1 passed below covers
        // argv[1] only.
        Atom argv[2] = {kNullObjectAtom, argument};
        return AotRuntime::applyTypeToVector(&scope.frame(), factory, 1, argv);
    }
    // The same call through the general entry, which takes the same frame, factory and argument
    // layout.
    Atom applyAny(Atom factory, Atom argument)
    {
        MethodFrameScope scope(core(), env());
        Atom argv[2] = {kNullObjectAtom, argument};
        return AotRuntime::applyType(&scope.frame(), factory, 1, argv);
    }
    Atom vectorClassAtom() { return builtinClass(BuiltinClassId::Vector)->atom(); }
};

TEST_P(AotVectorEntriesTest, ElementEntriesCheckTheRangeAndGrowAtTheLength)
{
    checkRangesAndGrowth<IntKind>();
    checkRangesAndGrowth<UIntKind>();
    checkRangesAndGrowth<DoubleKind>();
}

// The index arrives as an atom. A string such as "2" counts as its number, while fractions,
// negatives, NaN and values past the end raise an error that names the index as it was given.
TEST_P(AotVectorEntriesTest, ConvertedReadsTakeIntegralNumbersOnly)
{
    IntVectorObject* v = tens();
    struct Case {
        const char* what;
        Atom index;
        int32_t element;       // when 'error' is null
        const char* error;     // the index as RangeError 1125 names it
    };
    // The large indexes guard against narrowing: 5e9 cut to 32 bits would be 705032704, and 3e9 as
    // an int32 would be -1294967296, but the error has to show the full number. Likewise 1.5 must
    // not be cut to 1, which is a valid index here.
    const Case cases[] = {
        {"integer atom", makeIntegerAtom(1), 20, nullptr},
        {"numeric string", str("2"), 30, nullptr},
        {"zero string", str("0"), 10, nullptr},
        {"fraction", num(1.5), 0, "1.5"},
        {"NaN", num(std::nan("")), 0, "NaN"},
        {"negative integer", makeIntegerAtom(-1), 0, "-1"},
        {"negative double", num(-2.0), 0, "-2"},
        {"integral double past the end", num(268435456.0), 0, "268435456"},
        {"beyond 32 bits", num(5e9), 0, "5000000000"},
        {"unsigned past int32", num(3e9), 0, "3000000000"},
        {"not numeric", str("x"), 0, "x"},
        {"at the length", makeIntegerAtom(3), 0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without error text expects a value and ends here; all others go on to the error
        // check, where 3 is the length of tens().
        if (!c.error) {
            EXPECT_EQ(AotRuntime::intVectorGetConverted(v, c.index), c.element);
            continue;
        }
        expectScriptError(core(), [&] { AotRuntime::intVectorGetConverted(v, c.index); }, BuiltinClassId::RangeError,
                          1125, {c.error, "3"});
    }
}

// Only the index is converted by these entries; the element is passed in its native type. The
// vector starts as 10, 20, 30, so indexes 0 to 2 overwrite and 3 appends.
TEST_P(AotVectorEntriesTest, ConvertedWritesGrowAtTheLengthUnlessFixed)
{
    IntVectorObject* v = tens();
    AotRuntime::intVectorSetConverted(v, str("1"), -7);
    EXPECT_EQ(v->getAt(1), -7);
    // 3.0 equals the length, so the double is accepted as an index and appends, giving length 4.
    AotRuntime::intVectorSetConverted(v, num(3.0), 40);   // grows
    ASSERT_EQ(v->length(), 4u);
    EXPECT_EQ(v->getAt(3), 40);
    // Cutting 4.5 down to 4 would hit the length and grow the vector, so this also shows that
    // fractions are not rounded.
    expectScriptError(core(), [&] { AotRuntime::intVectorSetConverted(v, num(4.5), 1); }, BuiltinClassId::RangeError,
                      1125, {"4.5", "4"});
    expectScriptError(core(), [&] { AotRuntime::intVectorSetConverted(v, makeIntegerAtom(-1), 1); },
                      BuiltinClassId::RangeError, 1125, {"-1", "4"});
    // Two past the length of 4, so the write would leave a gap and is refused even though the
    // vector is not yet fixed.
    expectScriptError(core(), [&] { AotRuntime::intVectorSetConverted(v, makeIntegerAtom(6), 1); },
                      BuiltinClassId::RangeError, 1125, {"6", "4"});
    v->setFixed(true);
    // Index 4 is at the length and would have appended before setFixed.
    expectScriptError(core(), [&] { AotRuntime::intVectorSetConverted(v, makeIntegerAtom(4), 1); },
                      BuiltinClassId::RangeError, 1125, {"4", "4"});
    EXPECT_EQ(v->length(), 4u);

    // The uint and Number forms convert the same way.
    auto* u = newVector<UIntKind>(1);
    // A value above the int32 range, so that a signed read shows up.
    u->setAt(0, 4000000000u);
    EXPECT_EQ(AotRuntime::uintVectorGetConverted(u, str("0")), 4000000000u);
    // Index 0 exists, so cutting 0.25 down to 0 would return an element instead of raising.
    expectScriptError(core(), [&] { AotRuntime::uintVectorGetConverted(u, num(0.25)); }, BuiltinClassId::RangeError,
                      1125, {"0.25", "1"});
    auto* d = newVector<DoubleKind>(0);
    // The vector is empty, so index "0" is at its length and the write appends. Negative zero
    // compares equal to 0.0, which is why the read below tests the sign bit.
    AotRuntime::doubleVectorSetConverted(d, str("0"), -0.0);
    ASSERT_EQ(d->length(), 1u);
    EXPECT_TRUE(std::signbit(AotRuntime::doubleVectorGetConverted(d, num(0.0))));
    expectScriptError(core(), [&] { AotRuntime::doubleVectorSetConverted(d, num(std::nan("")), 1.0); },
                      BuiltinClassId::RangeError, 1125, {"NaN", "1"});
    // Reading at the length raises for doubles too.
    expectScriptError(core(), [&] { AotRuntime::doubleVectorGetConverted(d, makeIntegerAtom(1)); },
                      BuiltinClassId::RangeError, 1125, {"1", "1"});
}

// Applying Vector to the same element type twice has to give the identical class, and both
// application entries have to agree on it.
TEST_P(AotVectorEntriesTest, VectorApplicationGivesOneClassPerElementType)
{
    // The numeric element types give the builtin classes; any other its own "Vector.<T>".
    struct Case {
        BuiltinClassId element;
        const char* name;
        BuiltinClassId builtin;   // Object: a class made on first use
    };
    // For the first three rows the name serves only as the trace label and the class is compared
    // by identity; for the last two the name is compared with that of the class made.
    const Case cases[] = {{BuiltinClassId::Int, "int", BuiltinClassId::VectorInt},
                          {BuiltinClassId::Uint, "uint", BuiltinClassId::VectorUint},
                          {BuiltinClassId::Number, "Number", BuiltinClassId::VectorDouble},
                          {BuiltinClassId::String, "Vector.<String>", BuiltinClassId::Object},
                          {BuiltinClassId::Date, "Vector.<Date>", BuiltinClassId::Object}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Atom first = applyToVector(vectorClassAtom(), builtinClass(c.element)->atom());
        ASSERT_TRUE(isObjectAtom(first));
        // Asserted non-null next, because the name check dereferences it.
        ClassClosure* cls = atomPointer<OxmObject>(first)->asClassClosure();
        ASSERT_NE(cls, nullptr);
        if (c.builtin != BuiltinClassId::Object)
            EXPECT_EQ(cls, builtinClass(c.builtin));
        else
            EXPECT_EQ(utf8Of(cls->ivtable()->traits()->name()), c.name);
        // Equal atoms mean the same class object, so the second application finds the first one's
        // class and makes no new one.
        EXPECT_EQ(applyToVector(vectorClassAtom(), builtinClass(c.element)->atom()), first);
        EXPECT_EQ(applyAny(vectorClassAtom(), builtinClass(c.element)->atom()), first);
    }
    // A null type argument stands for "*" and gives the built-in Vector.<*> class.
    EXPECT_EQ(applyToVector(vectorClassAtom(), kNullObjectAtom), builtinClass(BuiltinClassId::VectorObject)->atom());

    // The class made is usable: its instances coerce to the element type.
    Atom dates = applyToVector(vectorClassAtom(), builtinClass(BuiltinClassId::Date)->atom());
    // Length 1 keeps index 0 in range, so the error below can only come from coercing "x" to Date.
    Atom v = construct(atomPointer<OxmObject>(dates)->asClassClosure(), {makeIntegerAtom(1)});
    expectScriptError(core(), [&] { atomPointer<OxmObject>(v)->setUintProperty(0, str("x")); },
                      BuiltinClassId::TypeError, 1034);
}

// Only the generic Vector class can be applied. Classes that are already applied, such as
// Vector.<int>, are refused like plain objects, primitives, null and undefined, and through both
// entries.
TEST_P(AotVectorEntriesTest, ApplicationToAnythingButVectorIsRefused)
{
    struct Case {
        const char* what;
        Atom factory;
    };
    const Case cases[] = {{"Object", builtinClass(BuiltinClassId::Object)->atom()},
                          {"Vector.<int>", builtinClass(BuiltinClassId::VectorInt)->atom()},
                          {"Vector.<*>", builtinClass(BuiltinClassId::VectorObject)->atom()},
                          {"a plain object", construct(BuiltinClassId::Object, {})},
                          {"a number", makeIntegerAtom(3)},
                          {"null", kNullObjectAtom},
                          {"undefined", kUndefinedAtom}};
    // A valid element type, so that the factory alone causes the errors in the loop.
    Atom element = builtinClass(BuiltinClassId::Int)->atom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScriptError(core(), [&] { applyToVector(c.factory, element); }, BuiltinClassId::TypeError, 1127);
        expectScriptError(core(), [&] { applyAny(c.factory, element); }, BuiltinClassId::TypeError, 1127);
    }
    // The generic class still checks its argument.
    expectScriptError(core(), [&] { applyToVector(vectorClassAtom(), makeIntegerAtom(1)); },
                      BuiltinClassId::VerifyError, 1107);
}

QX_CORE_TEST_MODES(AotVectorEntriesTest);

} // namespace
} // namespace qorex::test
