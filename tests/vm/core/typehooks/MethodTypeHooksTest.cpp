// Type tests of values that are not objects.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/strings/String.h"
#include "vm/core/typehooks/MethodTypeHooks.h"

#include <cmath>

namespace qorex::test {
namespace {

using MethodTypeHooksTest = TypeTest;

// Each case sets one atom against one builtin type code. Rows tend to come in pairs that differ in
// a single respect, so a check that is too wide or too narrow fails at least one of them.
TEST_P(MethodTypeHooksTest, PrimitivesAgainstTheBuiltinTypes)
{
    PoolObject* pool = parse(TypeBlockBuilder().finish());
    // Every call makes a new Traits on which this test sets only the builtin code, so no class
    // definition from the block takes part in the answer.
    auto type = [&](BuiltinType code) {
        Traits* t = Traits::create(pool, nullptr, 0, 0, nullptr, TraitsKind::Instance);
        t->setBuiltinType(code);
        return t;
    };
    Atom string = core()->internStringLatin1("s")->toAtom();
    Atom half = core()->doubleToAtom(0.5);
    // 4294967295 lies above the int limit of 2147483647 but is still the largest uint, so this one
    // value must be accepted by UInt and refused by Int.
    Atom big = core()->doubleToAtom(4294967295.0);
    // -0.0 compares equal to 0, so a check that only compared the value with its integer
    // conversion would accept it. The table expects the sign to count.
    Atom negativeZero = core()->doubleToAtom(-0.0);
    struct Case {
        const char* what;
        Atom value;
        BuiltinType type;
        bool is;
    };
    const Case cases[] = {
        {"1 is int", makeIntegerAtom(1), BuiltinType::Int, true},
        {"-1 is not uint", makeIntegerAtom(-1), BuiltinType::UInt, false},
        {"2^32-1 is uint", big, BuiltinType::UInt, true},
        {"2^32-1 is not int", big, BuiltinType::Int, false},
        {"0.5 is Number", half, BuiltinType::Number, true},
        {"0.5 is not int", half, BuiltinType::Int, false},
        {"-0 is not int", negativeZero, BuiltinType::Int, false},
        {"a string is String", string, BuiltinType::String, true},
        {"null is not String", kNullStringAtom, BuiltinType::String, false},
        {"null is Object", kNullObjectAtom, BuiltinType::Object, true},
        {"undefined is not Object", kUndefinedAtom, BuiltinType::Object, false},
        {"undefined is void", kUndefinedAtom, BuiltinType::Void, true},
        {"true is Boolean", kTrueAtom, BuiltinType::Boolean, true},
        {"1 is not Boolean", makeIntegerAtom(1), BuiltinType::Boolean, false},
        {"a string is not a class", string, BuiltinType::None, false},
        {"null is not a class", kNullObjectAtom, BuiltinType::None, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPrimitiveOfType(c.value, type(c.type)), c.is) << c.what;
}

QX_CORE_TEST_MODES(MethodTypeHooksTest);

} // namespace
} // namespace qorex::test
