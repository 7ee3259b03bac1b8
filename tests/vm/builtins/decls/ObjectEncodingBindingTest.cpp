// ObjectEncoding bound in the real builtin block: its class accessors and
// the refused construction.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"

namespace qorex::test {
namespace {

using ObjectEncodingBindingTest = BuiltinCoreTest;

TEST_P(ObjectEncodingBindingTest, DynamicPropertyWriterTakesOnlyImplementers)
{
    Atom cls = builtinClass(BuiltinClassId::ObjectEncoding)->atom();
    EXPECT_EQ(get(cls, "dynamicPropertyWriter"), kNullObjectAtom);
    // The setter's argument is coerced to IDynamicPropertyWriter: a plain Object is refused.
    Atom plain = construct(BuiltinClassId::Object, {});
    expectScriptError(core(), [&] { set(cls, "dynamicPropertyWriter", plain); }, BuiltinClassId::TypeError, 1034);
    set(cls, "dynamicPropertyWriter", kNullObjectAtom);
    EXPECT_EQ(get(cls, "dynamicPropertyWriter"), kNullObjectAtom);
    EXPECT_EQ(ObjectEncodingClass::dynamicPropertyWriterOf(toplevel()), nullptr);
    const std::pair<const char*, int32_t> constants[] = {{"AMF0", 0}, {"AMF3", 3}, {"DEFAULT", 3}};
    for (auto [name, value] : constants)
        EXPECT_EQ(get(cls, name), makeIntegerAtom(value)) << name;
    expectScriptError(core(), [&] { construct(BuiltinClassId::ObjectEncoding, {}); }, BuiltinClassId::ArgumentError, 2012);
}

QX_CORE_TEST_MODES(ObjectEncodingBindingTest);

} // namespace
} // namespace qorex::test
