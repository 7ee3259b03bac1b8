// Conversions and operators of atoms over numbers, booleans, strings, null
// and undefined.

#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace qorex::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class AtomOperations : public CoreTest {
protected:
    Atom str(const char* text) { return core()->strings().newStringUTF8(text)->toAtom(); }
    // Lets the core choose the representation: an integer atom where the value fits, a box
    // otherwise.
    Atom num(double value) { return core()->doubleToAtom(value); }
    // Forces a box even for a whole number, so box(2.0) and makeIntegerAtom(2) are different atoms
    // with one value.
    Atom box(double value) { return boxDouble(gc(), value); }
    // Narrows each code unit to a char, which is faithful only for the plain ASCII results
    // compared here.
    static std::string text(const String* s)
    {
        std::string out;
        for (int32_t i = 0; i < s->length(); ++i)
            out += char(s->codeUnitAt(i));
        return out;
    }
};

TEST_P(AtomOperations, ToBoolean)
{
    struct Case { Atom atom; bool value; };
    // A string is false only when empty, so "0" and "false" are true. Each typed null is false
    // like the object null, and so are NaN and a boxed -0.
    const Case cases[] = {
        { core()->strings().emptyString()->toAtom(), false }, { str("0"), true }, { str("false"), true },
        { box(-0.0), false }, { num(kNaN), false }, { kNullStringAtom, false }, { kUndefinedAtom, false },
        { kNullObjectAtom, false }, { kNullNamespaceAtom, false }, { kTrueAtom, true }, { kFalseAtom, false },
        { makeIntegerAtom(0), false }, { makeIntegerAtom(-1), true }, { num(0.5), true }, { num(-kInf), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->atomToBoolean(c.atom), c.value) << std::hex << c.atom;
    EXPECT_EQ(core()->atomToBooleanAtom(str("x")), kTrueAtom);
}

TEST_P(AtomOperations, ToNumberAndToInt32)
{
    EXPECT_EQ(core()->atomToNumber(kNullObjectAtom), 0.0);
    EXPECT_TRUE(std::isnan(core()->atomToNumber(kUndefinedAtom)));
    EXPECT_EQ(core()->atomToNumber(kTrueAtom), 1.0);
    EXPECT_EQ(core()->atomToNumber(str(" 12.5 ")), 12.5);
    EXPECT_EQ(core()->atomToNumber(str("0x10")), 16.0);
    // 4294967297 is 2^32 + 1, and reduction modulo 2^32 leaves 1. In the same way -2147483649 lies
    // one below the int32 range and wraps to 2147483647.
    EXPECT_EQ(core()->atomToInt32(str("4294967297")), 1);
    EXPECT_EQ(core()->atomToInt32(kTrueAtom), 1);
    EXPECT_EQ(core()->atomToInt32(num(-2147483649.0)), 2147483647);
    EXPECT_EQ(core()->atomToUint32(makeIntegerAtom(-1)), 4294967295u);
    EXPECT_EQ(core()->numberAtom(kNullStringAtom), makeIntegerAtom(0));
    // NaN never equals itself as a double, so the check compares the atom with the shared NaN
    // constant.
    EXPECT_EQ(core()->numberAtom(kUndefinedAtom), core()->strings().constants().nanAtom);
    EXPECT_EQ(core()->numberAtom(kTrueAtom), makeIntegerAtom(1));
    EXPECT_EQ(core()->numberAtom(str("7")), makeIntegerAtom(7));
    // One past kIntAtomMax is 268435456, which no longer fits an integer atom. The sum must move
    // to a double box instead of overflowing into the tag bits.
    Atom over = core()->incrementInt32Atom(makeIntegerAtom(kIntAtomMax), 1);
    ASSERT_TRUE(isDoubleAtom(over));
    EXPECT_EQ(boxedDoubleValue(over), 268435456.0);
    // The addition itself is done in 32 bits: 2147483647 + 1 wraps to -2147483648 rather than
    // growing to 2147483648.
    Atom wrapped = core()->incrementInt32Atom(num(2147483647.0), 1);
    EXPECT_EQ(core()->atomToNumber(wrapped), -2147483648.0);
    EXPECT_EQ(core()->incrementInt32Atom(kTrueAtom, 1), makeIntegerAtom(2));
}

TEST_P(AtomOperations, ToStringAndTypeOf)
{
    // These compare String pointers, not text: conversions of constants must hand back the shared
    // constant strings.
    EXPECT_EQ(core()->atomToString(kTrueAtom), core()->strings().constants().trueText);
    EXPECT_EQ(core()->atomToString(kNullNamespaceAtom), core()->strings().constants().null);
    EXPECT_EQ(core()->atomToString(kUndefinedAtom), core()->strings().constants().undefined);
    EXPECT_EQ(text(core()->atomToString(makeIntegerAtom(-5))), "-5");
    EXPECT_EQ(text(core()->atomToString(num(0.1))), "0.1");
    EXPECT_EQ(text(core()->atomToString(num(-kInf))), "-Infinity");
    EXPECT_EQ(text(core()->atomToString(num(1e21))), "1e+21");
    // Unlike atomToString, which gives the text "undefined", this variant maps undefined to a null
    // pointer.
    EXPECT_EQ(core()->atomToStringOrNull(kUndefinedAtom), nullptr);
    // Interning yields one String per text, so pointer equality is enough to show that number and
    // literal meet in the same object.
    EXPECT_EQ(core()->internAtomString(makeIntegerAtom(42)), core()->strings().internStringLatin1("42"));
    EXPECT_EQ(core()->internAtomString(num(2.5)), core()->strings().internStringLatin1("2.5"));
    EXPECT_EQ(core()->internAtomString(kFalseAtom), core()->strings().constants().falseText);
    String* plain = core()->strings().newStringLatin1("plain text");
    // No equal text was interned before, so the string itself becomes the interned one and no copy
    // is made.
    EXPECT_EQ(core()->internStringAtom(plain->toAtom()), plain);
    EXPECT_EQ(core()->uintToString(4294967295u)->length(), 10);
    struct Case { Atom atom; const char* type; };
    const Case cases[] = {
        { kNullObjectAtom, "object" }, { kUndefinedAtom, "undefined" }, { kTrueAtom, "boolean" },
        { makeIntegerAtom(3), "number" }, { num(0.5), "number" }, { str("s"), "string" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(core()->typeOf(c.atom)), c.type);
}

TEST_P(AtomOperations, Equality)
{
    struct Case { Atom a, b; bool loose, strict; };
    // Strict equality ignores representation but not type: integer 0 equals a boxed -0, and the
    // object null equals the string null, while "1" and 1 are only loosely equal. Loose equality
    // converts booleans and strings to numbers, so true == "1" holds through 1 == 1. Null is not
    // converted, which is why it differs from both 0 and false.
    const Case cases[] = {
        { kNullObjectAtom, kUndefinedAtom, true, false },
        { str("1"), makeIntegerAtom(1), true, false },
        { kTrueAtom, makeIntegerAtom(1), true, false },
        { kTrueAtom, str("1"), true, false },
        { num(kNaN), num(kNaN), false, false },
        { makeIntegerAtom(0), box(-0.0), true, true },
        { kUndefinedAtom, makeIntegerAtom(0), false, false },
        { kNullObjectAtom, makeIntegerAtom(0), false, false },
        { kNullObjectAtom, kNullStringAtom, true, true },
        { box(2.0), makeIntegerAtom(2), true, true },
        { str("abc"), core()->strings().newStringUTF16(u"abc", 3)->toAtom(), true, true },
        { str("abc"), str("abd"), false, false },
        { kUndefinedAtom, kUndefinedAtom, true, true },
        { kFalseAtom, str(""), true, false },
        { kFalseAtom, kNullObjectAtom, false, false },
        { str(" 0x10 "), makeIntegerAtom(16), true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core()->equals(c.a, c.b), booleanAtom(c.loose)) << std::hex << c.a << " == " << c.b;
        // Both operators must be symmetric, so each row is run with its operands swapped as well.
        EXPECT_EQ(core()->equals(c.b, c.a), booleanAtom(c.loose)) << std::hex << c.b << " == " << c.a;
        EXPECT_EQ(core()->strictEquals(c.a, c.b), booleanAtom(c.strict)) << std::hex << c.a << " === " << c.b;
        EXPECT_EQ(core()->strictEquals(c.b, c.a), booleanAtom(c.strict)) << std::hex << c.b << " === " << c.a;
    }
}

TEST_P(AtomOperations, LessThan)
{
    struct Case { Atom a, b; Atom result; };
    // Two strings compare by code units, so "10" < "9" is true because '1' comes before '9'; with
    // a number on one side the comparison is numeric, and "10" < 9 is false. The result is
    // undefined, not false, when either side converts to NaN. The last row compares U+00E9 with
    // U+20AC.
    const Case cases[] = {
        { str("a"), str("ab"), kTrueAtom }, { str("b"), str("ab"), kFalseAtom },
        { makeIntegerAtom(1), num(kNaN), kUndefinedAtom }, { kNullObjectAtom, makeIntegerAtom(1), kTrueAtom },
        { kUndefinedAtom, makeIntegerAtom(1), kUndefinedAtom }, { makeIntegerAtom(-3), makeIntegerAtom(2), kTrueAtom },
        { makeIntegerAtom(2), makeIntegerAtom(2), kFalseAtom }, { str("10"), makeIntegerAtom(9), kFalseAtom },
        { str("10"), str("9"), kTrueAtom }, { num(-kInf), num(-1e308), kTrueAtom }, { box(-0.0), makeIntegerAtom(0), kFalseAtom },
        { kFalseAtom, kTrueAtom, kTrueAtom }, { str("\xC3\xA9"), str("\xE2\x82\xAC"), kTrueAtom },
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->compareLessThan(c.a, c.b), c.result) << std::hex << c.a << " < " << c.b;
}

// A collected holder of atom slots.
struct Slots final : KKgc::GCTraceableObject {
    // The object is allocated as exactly traced, so its references are reported here. Four slots
    // fit in one call, and false tells the collector that no further slice follows.
    bool gcTrace(KKgc::GC* gc, size_t) override
    {
        for (Atom a : atoms)
            gc->markAtom(a);
        return false;
    }
    Atom atoms[4] = {};
};

TEST_P(AtomOperations, BarriersCountStringReferences)
{
    // The holder is kept in root memory so that it stays reachable while the test works on its
    // slots.
    auto** root = static_cast<Slots**>(gc()->allocRootMemory(sizeof(Slots*)));
    *root = new (gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced) Slots;
    Slots* slots = *root;
    String* s = core()->strings().newStringLatin1("counted text");
    // The Init form is for a slot that holds no earlier value; the plain form also releases what
    // it overwrites. Both count the new string, so two slots give a count of 2.
    OxmCore::atomWriteBarrierInit(gc(), slots, &slots->atoms[0], s->toAtom());
    OxmCore::atomWriteBarrier(gc(), slots, &slots->atoms[1], s->toAtom());
    EXPECT_EQ(s->refCount(), 2u);
    // Overwriting slot 1 with an integer drops that slot's reference, and the integer itself is
    // not counted: 2 becomes 1.
    OxmCore::atomWriteBarrier(gc(), slots, &slots->atoms[1], makeIntegerAtom(3));
    EXPECT_EQ(s->refCount(), 1u);
    OxmCore::atomWriteBarrier(gc(), slots, &slots->atoms[2], s->toAtom());
    // At this point slots 0 and 2 hold the string and slot 1 an integer. Releasing the three takes
    // the count from 2 to 0 and leaves the null object atom in the slots.
    OxmCore::releaseAtomRangeToNull(slots->atoms, 3);
    EXPECT_EQ(s->refCount(), 0u);
    EXPECT_EQ(slots->atoms[0], kNullObjectAtom);
    // Reaching a count of zero does not free the string at once, so it can be stored again and
    // counted from 0 to 1.
    OxmCore::atomWriteBarrier(gc(), slots, &slots->atoms[3], s->toAtom());
    // Clearing also gives up the reference but leaves a raw zero in the slot, where releasing a
    // range leaves kNullObjectAtom.
    OxmCore::clearAtomSlot(&slots->atoms[3]);
    EXPECT_EQ(slots->atoms[3], Atom(0));
    EXPECT_EQ(s->refCount(), 0u);
    gc()->freeRootMemory(root);
}

QX_CORE_TEST_MODES(AtomOperations);

} // namespace
} // namespace qorex::test
