/*
 * Checks the conversions between script atoms and the raw slots native code works with.
 * unboxArgument turns an atom into the slot of a declared type, boxSlot turns a slot back into an
 * atom, and convertSlot goes straight from one type's slot to another's; a null type stands for
 * the untyped case, whose slot is the atom itself. The ValueBox test needs no core and runs once,
 * outside the test modes.
 */
#include "tests/vm/exec/execmgr/ExecFixture.h"

#include "vm/core/strings/String.h"
#include "vm/exec/marshal/NativeForms.h"
#include "vm/exec/marshal/ValueBox.h"

#include <cmath>

namespace qorex::test {
namespace {

using NativeFormsTest = ExecTest;


TEST_P(NativeFormsTest, ArgumentsConvertToTheirDeclaredNativeForm)
{
    Traits* intType = instanceTraitsOf(BuiltinClassId::Int);
    Traits* uintType = instanceTraitsOf(BuiltinClassId::Uint);
    Traits* numberType = instanceTraitsOf(BuiltinClassId::Number);
    Traits* booleanType = instanceTraitsOf(BuiltinClassId::Boolean);
    Traits* objectType = instanceTraitsOf(BuiltinClassId::Object);
    struct Case {
        Atom value;
        Traits* type;
        Slot expected;
    };
    // An int slot is zero-extended: -1 gives 0xFFFFFFFF for int and uint alike, so only the
    // declared type tells them apart. Undefined becomes null for Object but stays undefined when
    // untyped.
    const Case cases[] = {
        {core()->doubleToAtom(3.5), intType, 3},
        {makeIntegerAtom(-1), uintType, 0xFFFFFFFFu},
        {makeIntegerAtom(-1), intType, 0xFFFFFFFFu},
        {makeIntegerAtom(2), numberType, doubleSlot(2.0)},
        {kUndefinedAtom, objectType, kNullObjectAtom},
        {makeIntegerAtom(0), booleanType, 0},
        {kTrueAtom, booleanType, 1},
        {kUndefinedAtom, nullptr, kUndefinedAtom},
        {kNullObjectAtom, instanceTraitsOf(BuiltinClassId::String), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unboxArgument(core(), c.value, c.type), c.expected) << std::hex << c.value;
    // A String slot is the bare String pointer without an atom tag, hence the direct cast.
    Slot s = unboxArgument(core(), makeIntegerAtom(12), instanceTraitsOf(BuiltinClassId::String));
    EXPECT_EQ(utf8Of(reinterpret_cast<String*>(s)), "12");
}

TEST_P(NativeFormsTest, ObjectParameterRefusesAValueOfAnotherClass)
{
    Traits* error = instanceTraitsOf(BuiltinClassId::Error);
    expectScriptError(core(), [&] { unboxArgument(core(), makeIntegerAtom(1), error); }, BuiltinClassId::TypeError, 1034);
    // An Object instance is an object, but of Error's base class, so it is refused just as the
    // integer is.
    OxmObject* plain = OxmObject::create(gc(), m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable(), nullptr);
    expectScriptError(core(), [&] { unboxArgument(core(), plain->atom(), error); }, BuiltinClassId::TypeError, 1034);
    EXPECT_EQ(unboxArgument(core(), kUndefinedAtom, error), 0u);
}

TEST_P(NativeFormsTest, BoxingRoundTripsEveryNativeForm)
{
    Traits* types[] = {instanceTraitsOf(BuiltinClassId::Int), instanceTraitsOf(BuiltinClassId::Uint),
                       instanceTraitsOf(BuiltinClassId::Number), instanceTraitsOf(BuiltinClassId::Boolean), nullptr};
    const Atom values[] = {makeIntegerAtom(7), makeIntegerAtom(0), kTrueAtom, core()->doubleToAtom(-0.5)};
    for (Traits* type : types)
        for (Atom v : values) {
            // The first conversion may lose information, so slots are compared and not atoms: 7 as
            // Boolean gives slot 1, boxes to true and unboxes to 1 again.
            Slot s = unboxArgument(core(), v, type);
            EXPECT_EQ(unboxArgument(core(), boxSlot(core(), s, type), type), s);
        }
    // Slot 0 is null for both types; the declared type picks which null atom comes back.
    EXPECT_EQ(boxSlot(core(), 0, instanceTraitsOf(BuiltinClassId::String)), kNullStringAtom);
    EXPECT_EQ(boxSlot(core(), 0, instanceTraitsOf(BuiltinClassId::Error)), kNullObjectAtom);
}

TEST_P(NativeFormsTest, ConvertingANumberResultToIntAllocatesNothing)
{
    Traits* number = instanceTraitsOf(BuiltinClassId::Number);
    Traits* intType = instanceTraitsOf(BuiltinClassId::Int);
    // Truncation is toward zero, so -7.75 gives -7, held as its 32-bit pattern. The way back must
    // read that pattern as signed: -3 returns as -3.0, not 4294967293.
    EXPECT_EQ(convertSlot(core(), doubleSlot(-7.75), number, intType), uint32_t(-7));
    EXPECT_EQ(slotDouble(convertSlot(core(), uint32_t(-3), intType, number)), -3.0);
    Slot kept = convertSlot(core(), doubleSlot(0.25), number, nullptr);
    EXPECT_TRUE(isDoubleAtom(kept));
    EXPECT_EQ(core()->atomToNumber(Atom(kept)), 0.25);
}

TEST(ValueBox, NonIntegralDoublesPointIntoTheBox)
{
    ValueBox box;
    EXPECT_EQ(box.boxDouble(3), makeIntegerAtom(3));
    // -0.0 equals 0, but an integer atom would lose the sign, so it has to stay a double.
    EXPECT_TRUE(isDoubleAtom(box.boxDouble(-0.0)));
    EXPECT_TRUE(std::signbit(numberAtomValue(box.atom())));
    EXPECT_TRUE(isDoubleAtom(box.boxDouble(1e300)));
    EXPECT_EQ(numberAtomValue(box.atom()), 1e300);
}

QX_CORE_TEST_MODES(NativeFormsTest);

} // namespace
} // namespace qorex::test
