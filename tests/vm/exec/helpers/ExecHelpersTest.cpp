// The shared execution operations: coercion, calls and constructs by
// binding, the add operator in both forms, type application and the
// floating-point accesses of domain memory.

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <cmath>
#include <cstring>

namespace qorex::test {
namespace {

Atom answerReceiver(MethodEnv*, int32_t, Atom* argv) { return argv[0]; }
Atom answerSeven(MethodEnv*, int32_t, Atom*) { return makeIntegerAtom(7); }
Atom answerT(MethodEnv* env, int32_t, Atom*) { return Atom(env->core()->strings().internStringLatin1("T")) | AtomTag::kString; }

// Code contexts of the oldest content, whose compatibility record has no bits.
class ContentVersionOneHooks final : public EnvironmentHooks {
public:
    CompatibilityRecord compatibilityOf(const CodeContext*) const override { return CompatibilityRecord::forContentVersion(1); }
};

class ExecHelpersTest : public WidgetToplevelTest {
protected:
    Traits* typeOf(BuiltinClassId id) { return instanceTraitsOf(id); }
};

TEST_P(ExecHelpersTest, CoercionByTargetType)
{
    struct Case {
        Atom value;
        BuiltinClassId target;   // Object with 'any': no type
        bool any;
        Atom expected;
    };
    Atom one = makeIntegerAtom(1);
    const Case cases[] = {
        {kUndefinedAtom, BuiltinClassId::Object, false, kNullObjectAtom},
        {kUndefinedAtom, BuiltinClassId::String, false, kNullStringAtom},
        {kNullObjectAtom, BuiltinClassId::String, false, kNullStringAtom},
        {kUndefinedAtom, BuiltinClassId::Int, false, makeIntegerAtom(0)},
        {kUndefinedAtom, BuiltinClassId::Boolean, false, kFalseAtom},
        {one, BuiltinClassId::Number, false, one},
        {core()->doubleToAtom(-3.7), BuiltinClassId::Int, false, makeIntegerAtom(-3)},
        {makeIntegerAtom(-1), BuiltinClassId::Uint, false, core()->uintToAtom(0xFFFFFFFFu)},
        {str("12"), BuiltinClassId::Number, false, makeIntegerAtom(12)},
        {str("x"), BuiltinClassId::Boolean, false, kTrueAtom},
        {kUndefinedAtom, BuiltinClassId::Array, false, kNullObjectAtom},
        {str("x"), BuiltinClassId::Object, true, str("x")},
    };
    for (const Case& c : cases) {
        Atom got = ExecHelpers::coerce(m_toplevel, c.value, c.any ? nullptr : typeOf(c.target));
        EXPECT_EQ(core()->strictEquals(got, c.expected), kTrueAtom) << text(c.value) << " -> " << int(c.target);
        EXPECT_EQ(atomTag(got), atomTag(c.expected)) << text(c.value);
    }
    OxmObject* w = newWidget();
    EXPECT_EQ(ExecHelpers::coerce(m_toplevel, w->atom(), typeOf(BuiltinClassId::Object)), w->atom());
    EXPECT_EQ(ExecHelpers::coerce(m_toplevel, w->atom(), w->traits()), w->atom());
    expectScriptError(core(), [&] { ExecHelpers::coerce(m_toplevel, str("w"), w->traits()); }, BuiltinClassId::TypeError,
                      1034, {"\"w\"", "Widget"});
    expectScriptError(core(), [&] { ExecHelpers::coerce(m_toplevel, newObject()->atom(), w->traits()); },
                      BuiltinClassId::TypeError, 1034);
}

TEST_P(ExecHelpersTest, CallsByBindingKind)
{
    OxmObject* w = newWidget();
    DispatchTable* vt = w->vtable();
    auto call = [&](const char* name, int32_t argc, Atom arg) {
        Atom argv[2] = {kUndefinedAtom, arg};
        Multiname mn = publicName(name);
        return ExecHelpers::callPropertyByBinding(m_toplevel, w->atom(), mn, argc, argv, vt,
                                                  ExecHelpers::getBinding(m_toplevel, w->traits(), mn));
    };
    EXPECT_EQ(call("m", 1, makeIntegerAtom(5)), makeIntegerAtom(5));
    EXPECT_EQ(call("m", 0, kUndefinedAtom), w->atom());
    // A slot holding a function calls it with the receiver.
    writeV(w, newFunction(&answerReceiver)->atom());
    EXPECT_EQ(call("v", 0, kUndefinedAtom), w->atom());
    writeV(w, makeIntegerAtom(1));
    expectScriptError(core(), [&] { call("v", 0, kUndefinedAtom); }, BuiltinClassId::TypeError, 1006, {"value"});
    expectScriptError(core(), [&] { call("g", 0, kUndefinedAtom); }, BuiltinClassId::TypeError, 1006, {"value"});
    expectScriptError(core(), [&] { call("s", 0, kUndefinedAtom); }, BuiltinClassId::ReferenceError, 1077);

    // Without a binding: an object's dynamic property, a primitive's prototype.
    OxmObject* o = newObject();
    o->setAtomProperty(str("f"), newFunction(&answerReceiver)->atom());
    Atom argv[1] = {kUndefinedAtom};
    EXPECT_EQ(ExecHelpers::callPropertyByBinding(m_toplevel, o->atom(), publicName("f"), 0, argv, o->vtable(), kNoBinding),
              o->atom());
    builtinClass(BuiltinClassId::String)->prototype()->setAtomProperty(str("self"), newFunction(&answerReceiver)->atom());
    Atom s = str("abc");
    EXPECT_EQ(ExecHelpers::callPropertyByBinding(m_toplevel, s, publicName("self"), 0, argv, m_toplevel->vtableOf(s),
                                                 kNoBinding),
              s);
    expectScriptError(core(), [&] {
        ExecHelpers::callPropertyByBinding(m_toplevel, s, publicName("none"), 0, argv, m_toplevel->vtableOf(s), kNoBinding);
    }, BuiltinClassId::TypeError, 1006);

    expectScriptError(core(), [&] { ExecHelpers::callFunctionAtom(m_toplevel, str("f"), 0, argv); },
                      BuiltinClassId::TypeError, 1006, {"value"});
    EXPECT_EQ(ExecHelpers::callVirtual24WithTrue(newFunction(&answerReceiver, w->atom())), w->atom());
}

TEST_P(ExecHelpersTest, ConstructsByBindingKind)
{
    OxmObject* w = newWidget();
    DispatchTable* vt = w->vtable();
    auto construct = [&](const char* name) {
        Atom argv[1] = {w->atom()};
        return ExecHelpers::constructPropertyByBinding(m_toplevel, publicName(name), 0, argv, vt);
    };
    expectScriptError(core(), [&] { construct("m"); }, BuiltinClassId::TypeError, 1064);
    writeV(w, widgetClass()->atom());
    Atom made = construct("v");
    ASSERT_TRUE(isObjectAtom(made));
    EXPECT_EQ(atomPointer<OxmObject>(made)->traits(), w->traits());
    writeV(w, newObject()->atom());
    // Content whose compatibility has bit 1 constructs any value: a plain object cannot.
    ASSERT_TRUE(core()->currentCompatibilityFlags().has(2));
    expectScriptError(core(), [&] { construct("v"); }, BuiltinClassId::TypeError, 1007);
    {
        ContentVersionOneHooks hooks;
        hooks.setCore(core());
        hooks.setDefaultToplevel(m_toplevel);
        core()->setHooks(&hooks);
        MethodFrame frame;
        frame.enter(core(), m_widgetContext);
        expectScriptError(core(), [&] { construct("v"); }, BuiltinClassId::TypeError, 1115, {"v"});
        frame.exit(core());
        core()->setHooks(&m_runtime->hooks());
    }
    expectScriptError(core(), [&] { construct("g"); }, BuiltinClassId::TypeError, 1007);
    expectScriptError(core(), [&] { construct("s"); }, BuiltinClassId::ReferenceError, 1077);
    // Without a binding: the property of the receiver (a primitive's prototype).
    OxmObject* o = newObject();
    FunctionObject* maker = newFunction(&answerSeven);
    o->setAtomProperty(str("Maker"), maker->atom());
    Atom argv[1] = {o->atom()};
    made = ExecHelpers::constructPropertyByBinding(m_toplevel, publicName("Maker"), 0, argv, o->vtable());
    ASSERT_TRUE(isObjectAtom(made));
    EXPECT_EQ(atomPointer<OxmObject>(made)->delegate(), maker->prototype());
    Atom primitive[1] = {makeIntegerAtom(1)};
    expectScriptError(core(), [&] {
        ExecHelpers::constructPropertyByBinding(m_toplevel, publicName("Maker"), 0, primitive, m_toplevel->vtableOf(primitive[0]));
    }, BuiltinClassId::TypeError, 1007);
}

TEST_P(ExecHelpersTest, AddInBothForms)
{
    Atom big = makeIntegerAtom(kIntAtomMax);
    struct Case {
        Atom left, right;
        const char* interpreted;
        const char* compiled;
    };
    const Case cases[] = {
        {makeIntegerAtom(1), str("a"), "1a", "1a"},
        {str("a"), makeIntegerAtom(1), "a1", "a1"},
        {str("a"), str("b"), "ab", "ab"},
        {makeIntegerAtom(1), core()->doubleToAtom(2.5), "3.5", "3.5"},
        {big, big, "536870910", "536870910"},
        {kTrueAtom, makeIntegerAtom(1), "2", "2"},
        {kNullObjectAtom, str("x"), "nullx", "nullx"},
        {kUndefinedAtom, makeIntegerAtom(1), "NaN", "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(ExecHelpers::opAdd(core(), c.left, c.right)), c.interpreted) << c.interpreted;
        EXPECT_EQ(text(ExecHelpers::opAddCompiled(core(), c.left, c.right)), c.compiled) << c.compiled;
    }
    // Beyond the integer-atom range the sum is a boxed double.
    EXPECT_EQ(atomTag(ExecHelpers::opAdd(core(), big, big)), AtomTag::kDouble);
    // An object before a string: the interpreter takes its string conversion,
    // compiled code its default value.
    OxmObject* o = newObject();
    o->setAtomProperty(str("valueOf"), newFunction(&answerSeven)->atom());
    o->setAtomProperty(str("toString"), newFunction(&answerT)->atom());
    EXPECT_EQ(text(ExecHelpers::opAdd(core(), o->atom(), str("x"))), "Tx");
    EXPECT_EQ(text(ExecHelpers::opAddCompiled(core(), o->atom(), str("x"))), "7x");
    EXPECT_EQ(text(ExecHelpers::opAdd(core(), o->atom(), makeIntegerAtom(1))), "8");
}

TEST_P(ExecHelpersTest, TypeApplicationNeedsAParameterizedType)
{
    Atom argv[2] = {kUndefinedAtom, kNullObjectAtom};
    for (Atom factory : {makeIntegerAtom(3), kNullObjectAtom, newObject()->atom(), widgetClass()->atom()})
        expectScriptError(core(), [&] { ExecHelpers::applyTypeArguments(m_toplevel, factory, 1, argv); },
                          BuiltinClassId::TypeError, 1127);
}

TEST(ExecHelpersFloats, DomainMemoryValuesAreLittleEndianWithCanonicalNaN)
{
    struct Case {
        double value;
        uint8_t single[4];
        uint8_t wide[8];
    };
    const Case cases[] = {
        {1.0, {0x00, 0x00, 0x80, 0x3F}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {-2.0, {0x00, 0x00, 0x00, 0xC0}, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        {-0.0, {0x00, 0x00, 0x00, 0x80}, {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
        {-std::nan("0x5"), {0x00, 0x00, 0xC0, 0x7F}, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[8] = {};
        ExecHelpers::storeFloat32(bytes, c.value);
        EXPECT_EQ(std::memcmp(bytes, c.single, 4), 0) << c.value;
        ExecHelpers::storeFloat64(bytes, c.value);
        EXPECT_EQ(std::memcmp(bytes, c.wide, 8), 0) << c.value;
    }
    // A single-precision store rounds; the load widens what was stored.
    uint8_t bytes[8] = {};
    ExecHelpers::storeFloat32(bytes, 0.1);
    EXPECT_EQ(ExecHelpers::loadFloat32(bytes), double(0.1f));
    EXPECT_NE(ExecHelpers::loadFloat32(bytes), 0.1);
    ExecHelpers::storeFloat64(bytes, 0.1);
    EXPECT_EQ(ExecHelpers::loadFloat64(bytes), 0.1);
}

TEST_P(ExecHelpersTest, FunctionsAndCodeContextsOfObjects)
{
    FunctionObject* f = newFunction(&answerReceiver);
    OxmObject* w = newWidget();
    EXPECT_TRUE(ExecHelpers::isBuiltin112Instance(f));
    EXPECT_FALSE(ExecHelpers::isBuiltin112Instance(w));
    EXPECT_FALSE(ExecHelpers::isBuiltin112Instance(nullptr));
    EXPECT_EQ(ExecHelpers::callVirtual32IfBuiltin112(w), nullptr);
    EXPECT_EQ(ExecHelpers::callVirtual32IfBuiltin112(f), f->getFunctionCodeContext());
    // The peer of an object is the code context of its class's block.
    EXPECT_EQ(ExecHelpers::playerPeerOf(w), m_widgetContext);
    EXPECT_EQ(ExecHelpers::playerPeerOf(f), nullptr);
    EXPECT_EQ(ExecHelpers::playerPeerOf(nullptr), nullptr);
    expectScriptError(core(), [&] { ExecHelpers::throwNotAFunctionEnv(widgetClass()->ivtable()->init()); },
                      BuiltinClassId::TypeError, 1006, {"value"});
    expectScriptError(core(), [&] { ExecHelpers::throwRangeError(widgetClass()->ivtable()->init()); },
                      BuiltinClassId::RangeError, 1506);
}

QX_CORE_TEST_MODES(ExecHelpersTest);

} // namespace
} // namespace qorex::test
