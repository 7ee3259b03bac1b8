// Type tests of values that are not objects.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/hooks/MethodTypeHooks.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinTypes.h"

#include <cmath>
#include <cstdlib>

namespace qorex::test {
namespace {

using MethodTypeHooksTest = TypeTest;

// Each row pairs one atom with a builtin type code and the answer expected from isPrimitiveOfType.
// A mismatch prints the row's text, so the loop can cover all rows without hiding which one
// failed.
TEST_P(MethodTypeHooksTest, PrimitivesAgainstTheBuiltinTypes)
{
    PoolObject* pool = parse(TypeBlockBuilder().finish());
    // Makes a bare type that carries nothing but the builtin code, since these checks need no
    // name, base or members. A fresh one is made for each row, so no state passes from one row to
    // the next.
    auto type = [&](BuiltinType code) {
        Traits* t = Traits::create(pool, nullptr, 0, 0, nullptr, TraitsKind::Instance);
        t->setBuiltinType(code);
        return t;
    };
    Atom string = core()->strings().internStringLatin1("s")->toAtom();
    Atom half = core()->doubleToAtom(0.5);
    // 4294967295 is 2^32-1, the largest uint32 and well above the largest int32, 2147483647. One
    // value can thus be accepted as UInt and refused as Int.
    Atom big = core()->doubleToAtom(4294967295.0);
    // In C++ -0.0 == 0 holds, so a test that only compared the value with its integer conversion
    // would take this for an int. The row below expects Int to refuse it.
    Atom negativeZero = core()->doubleToAtom(-0.0);
    struct Case {
        const char* what;
        Atom value;
        BuiltinType type;
        bool is;
    };
    // The empty values differ by kind: the null string is not a String, the null object is an
    // Object, and undefined belongs to Void but not to Object. The rows with BuiltinType::None
    // cover a type without a builtin code, which neither a string nor null matches.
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

// The method and type hooks on a core that has no method environments,
// code contexts or objects: asking for those stops the process.
class MethodAndTypeOnlyHooks final : public MethodTypeHooks {
public:
    MethodInfo* methodOf(const MethodEnv*) const override { std::abort(); }
    bool isBuiltinPool(const MethodEnv*) const override { std::abort(); }
    int32_t poolApiVersion(const MethodEnv*) const override { std::abort(); }
    CodeContext* codeContextOf(const MethodEnv*) const override { std::abort(); }
    Namespace* scopeDefaultXmlNamespace(const MethodEnv*) const override { std::abort(); }
    Toplevel* toplevelOf(const MethodEnv*) const override { std::abort(); }
    int32_t apiVersionOf(const CodeContext*) const override { std::abort(); }
    CompatibilityRecord compatibilityOf(const CodeContext*) const override { std::abort(); }
    bool entryCatches(const CallStackEntry&, Exception*) const override { std::abort(); }
    String* objectTypeName(Atom) const override { std::abort(); }
    bool errorStackTrace(Atom, StackTrace**) const override { std::abort(); }
    String* xmlToXMLString(Atom) const override { std::abort(); }

protected:
    // Both exception values in the test below are primitives, a string and an integer. If the
    // handler search took either for an object, it would end up here and the process would stop.
    bool objectIsType(Atom, const Traits*) const override { std::abort(); }
};

// Searches a two-entry handler table through the core's error service while the hooks above are
// installed. The typed handler needs a type test, so the search shows that the method and type
// hooks are enough for it.
TEST_P(MethodTypeHooksTest, ABytecodeMethodsHandlersAreSearchedWithTheTypeTests)
{
    TypeBlockBuilder b;
    uint32_t run = b.method();
    PoolObject* pool = parse(b.finish());
    MethodInfo* method = pool->getMethodInfo(run);
    Traits* stringType = builtinTraits(core(), BuiltinType::String);
    ASSERT_NE(stringType, nullptr);
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 2);
    // Both handlers cover the same range, 0 to 10, and the search asks for position 5. The String
    // handler comes first because the one after it has no type and takes any value; in the other
    // order it would take the string too.
    table->setHandler(0, stringType, nullptr, 100, 0, 10);
    table->setHandler(1, nullptr, nullptr, 200, 0, 10);
    method->setExceptionHandlers(table);
    ASSERT_EQ(method->exceptionHandlers(), table);

    MethodAndTypeOnlyHooks hooks;
    // The core is given the address of a local object, so the hooks have to be taken out again
    // before this test returns.
    core()->setHooks(&hooks);
    Exception* text = Exception::create(gc(), core()->strings().internStringLatin1("x")->toAtom());
    Exception* number = Exception::create(gc(), makeIntegerAtom(3));
    // Neither handler has the index -2, so the checks below can pass only if the search writes the
    // index.
    int32_t index = -2;
    EXPECT_EQ(core()->errors().findExceptionHandler(method, method->exceptionHandlers(), 5, text, &index)->target, 100);
    EXPECT_EQ(index, 0);
    // The integer 3 fails the String test of handler 0, and the search goes on to the untyped
    // handler 1 with target 200.
    EXPECT_EQ(core()->errors().findExceptionHandler(method, method->exceptionHandlers(), 5, number, &index)->target, 200);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(hooks.methodFlags(method), method->flags());
    EXPECT_EQ(utf8Of(hooks.methodName(method)), "<anonymous>");   // no debug name, no declaring type
    core()->setHooks(nullptr);
}

QX_CORE_TEST_MODES(MethodTypeHooksTest);

} // namespace
} // namespace qorex::test
