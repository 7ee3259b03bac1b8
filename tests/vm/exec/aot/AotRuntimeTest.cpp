// The entry points of compiled code: the exception protocol, type checks,
// late-bound access through a frame, the block lookups and the operators.

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/aot/AotRuntime.h"

#include <cmath>
#include <vector>

namespace qorex::test {
namespace {

// Runs each test as if it were compiled code inside a method of the Widget class: the entry points
// take either a method frame or a method environment, and both are ready here. The frame can only
// be entered once the base SetUp has built the class that env() reads, and it is left before the
// base class tears things down.
class AotRuntimeTest : public WidgetToplevelTest {
protected:
    void SetUp() override
    {
        WidgetToplevelTest::SetUp();
        m_frame.enter(core(), env());
    }
    void TearDown() override
    {
        m_frame.exit(core());
        WidgetToplevelTest::TearDown();
    }
    // The environment of Widget's instance initializer serves as the calling method throughout.
    MethodEnv* env() { return widgetClass()->ivtable()->init(); }
    Traits* errorType(BuiltinClassId id) { return instanceTraitsOf(id); }

    // The handler chosen for 'thrown' raised at 'pc', or -1 when the throw went on.
    template<class Throw>
    int32_t handlerFor(Throw&& thrown, int32_t pc, const AotExceptionHandler* table, Traits* const* types, int32_t count,
                       Atom* caught)
    {
        // Two frames are needed because findExceptionHandler has two ways out. It either returns
        // the index of a handler or throws again from within the inner catch, and that second
        // throw is caught by the outer try and reported as -1. The outer frame must exist before
        // the inner one so that it can take over the exception.
        ExceptionFrame outer(core());
        try {
            ExceptionFrame frame(core());
            try {
                thrown();
            } catch (const ScriptException&) {
                return AotRuntime::findExceptionHandler(env(), &frame, pc, count, table, types, caught);
            }
        } catch (const ScriptException&) {
            outer.beginCatch();
        }
        return -1;
    }

    MethodFrame m_frame;
};

TEST_P(AotRuntimeTest, HandlersAreTriedInTableOrder)
{
    // The types are passed in a separate array that runs parallel to the table. At offset 5 the
    // first three entries are in range; at offset 25 only the last one is.
    const AotExceptionHandler table[] = {{0, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, {20, 30, 0, 0, 0}};
    Traits* types[] = {errorType(BuiltinClassId::RangeError), nullptr, errorType(BuiltinClassId::Error), nullptr};
    Atom caught = kUndefinedAtom;
    auto typeError = [&] { m_toplevel->throwTypeError(1034); };
    // The untyped entry comes before the Error entry, and a null type takes anything.
    EXPECT_EQ(handlerFor(typeError, 5, table, types, 4, &caught), 1);
    ASSERT_TRUE(isObjectAtom(caught));
    EXPECT_EQ(atomPointer<OxmObject>(caught)->traits(), errorType(BuiltinClassId::TypeError));
    EXPECT_EQ(handlerFor([&] { core()->errors().throwAtom(makeIntegerAtom(7)); }, 25, table, types, 4, &caught), 3);
    EXPECT_EQ(caught, makeIntegerAtom(7));
    // With the untyped entry gone, a TypeError is taken by the Error entry, as a subclass of it.
    // The integer 7 is an instance of neither type, so no handler is found.
    Traits* typedOnly[] = {errorType(BuiltinClassId::RangeError), errorType(BuiltinClassId::Error)};
    EXPECT_EQ(handlerFor(typeError, 5, table, typedOnly, 2, &caught), 1);
    EXPECT_EQ(handlerFor([&] { core()->errors().throwAtom(makeIntegerAtom(7)); }, 5, table, typedOnly, 2, &caught), -1);
    // Outside every range the exception goes on to the next frame.
    EXPECT_EQ(handlerFor(typeError, 15, table, types, 4, &caught), -1);
    // None of the throws may leave another method frame current, whether a handler was found or
    // not.
    EXPECT_EQ(core()->currentMethodFrame(), &m_frame);
}

// Compiled code stays inside one protected region while a handler runs, so an exception thrown by
// the handler comes back to the same frame with a new offset.
TEST_P(AotRuntimeTest, AHandlerRunsProtectedByTheSameFrame)
{
    const AotExceptionHandler table[] = {{0, 10, 0, 0, 0}};
    Traits* types[] = {nullptr};
    int rounds = 0;
    bool reachedOuter = false;
    ExceptionFrame outer(core());
    try {
        ExceptionFrame frame(core());
        try {
            m_toplevel->throwTypeError(1034);
        } catch (const ScriptException&) {
            Atom caught;
            ++rounds;
            // Offset 5 is in the range 0 to 10, so the lookup returns and execution goes on inside
            // this catch, just as a compiled handler would.
            EXPECT_EQ(AotRuntime::findExceptionHandler(env(), &frame, 5, 1, table, types, &caught), 0);
            try {
                m_toplevel->throwRangeError(1125);   // the handler's code throws at offset 12
            } catch (const ScriptException&) {
                ++rounds;
                // Offset 12 is outside the range, so this call is expected to throw on to the
                // outer frame instead of returning. If it did return, reachedOuter would stay
                // false.
                AotRuntime::findExceptionHandler(env(), &frame, 12, 1, table, types, &caught);
            }
        }
    } catch (const ScriptException&) {
        outer.beginCatch();
        // Checks that the second error arrived, not the first one, which had number 1034.
        reachedOuter = core()->errors().pendingException()->errorId() == 1125;
    }
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(reachedOuter);
}

TEST_P(AotRuntimeTest, UncatchableErrorsPassEveryHandler)
{
    const AotExceptionHandler table[] = {{0, 10, 0, 0, 0}};
    Traits* types[] = {nullptr};
    Atom caught;
    // The flag has to be on the exception before it is thrown. The table entry covers the offset
    // and has no type, so the flag alone keeps the handler from being chosen.
    auto uncatchable = [&] {
        Exception* e = Exception::create(gc(), makeIntegerAtom(1));
        e->setFlags(Exception::kNeverCaught);
        core()->errors().throwException(e);
    };
    EXPECT_EQ(handlerFor(uncatchable, 5, table, types, 1, &caught), -1);
}

// A compiled handler naming its variable: a catch scope of its own type,
// the caught value stored into its slot, read back by name and found on the
// scope chain. Names that are not plain qualified names of the pool are refused.
TEST_P(AotRuntimeTest, ANamedCatchVariableIsFoundThroughItsScope)
{
    PoolObject* pool = env()->method()->pool();
    int32_t plain = 0, notPlain = 0;
    // Takes the first plain and the first other name of the pool, starting from index 1, and stops
    // when it has both. A block may hold only plain names, so notPlain can stay 0 and is checked
    // again before use.
    for (uint32_t i = 1; i < pool->multinameCount() && !(plain && notPlain); ++i) {
        Multiname name;
        pool->parseMultiname(i, name);
        int32_t& pick = name.isPlainQName() ? plain : notPlain;
        if (!pick)
            pick = int32_t(i);
    }
    ASSERT_NE(plain, 0);
    Multiname name;
    pool->parseMultiname(uint32_t(plain), name);

    // The third field of the entry is the index of the variable's name. A nonzero index asks for a
    // catch type with a slot of that name.
    Traits* type = AotRuntime::catchScopeTraits(env(), {0, 10, plain, 0, 0});
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->kind(), TraitsKind::Catch);
    EXPECT_TRUE(type->isResolved());
    Atom scope = AotRuntime::newCatch(&m_frame, type);
    ASSERT_TRUE(isObjectAtom(scope));
    auto* object = atomPointer<OxmObject>(scope);
    EXPECT_EQ(object->traits(), type);
    // Without a delegate, a name lookup on the scope can find the variable only, and nothing
    // inherited.
    EXPECT_EQ(object->delegate(), nullptr);

    // The argument array has an entry for the receiver even when the argument count is 0.
    Atom noArguments[1] = {kNullObjectAtom};
    Atom caught = m_toplevel->getBuiltinClass(BuiltinClassId::RangeError)->construct(0, noArguments);
    object->setSlotAtom(0, caught);
    // A collection between the store and the read checks that the new scope object and the value
    // in its slot survive it.
    gc()->collect();
    EXPECT_EQ(AotRuntime::getPropertyLate(&m_frame, scope, name), caught);
    // Above a bottom scope value, as the handler pushes it.
    Atom scopes[2] = {env()->newobject(nullptr, 0), scope};
    EXPECT_EQ(AotRuntime::findPropStrict(&m_frame, name, scopes, 2, -1), scope);

    // The name count is the first index past the end, and -1 is below the start. Both must end in
    // a VerifyError, not in a read outside the table.
    std::vector<int32_t> refused = {int32_t(pool->multinameCount()), -1};
    if (notPlain)
        refused.push_back(notPlain);
    for (int32_t index : refused) {
        SCOPED_TRACE(index);
        expectScriptError(core(), [&] { AotRuntime::catchScopeTraits(env(), {0, 10, index, 0, 0}); },
                          BuiltinClassId::VerifyError, 1107);
    }
}

// A handler without a variable name gets plain Object as its scope type. Such a scope does have a
// delegate, unlike the named one.
TEST_P(AotRuntimeTest, CatchScopesAndNullErrors)
{
    AotExceptionHandler untyped = {0, 10, 0, 0, 0};
    Traits* objectType = AotRuntime::catchScopeTraits(env(), untyped);
    EXPECT_EQ(objectType, instanceTraitsOf(BuiltinClassId::Object));
    Atom scope = AotRuntime::newCatch(&m_frame, objectType);
    ASSERT_TRUE(isObjectAtom(scope));
    EXPECT_EQ(atomPointer<OxmObject>(scope)->delegate(), builtinClass(BuiltinClassId::Object)->prototype());

    // One error is built and returned, the other thrown, and both must carry the same number: 1009
    // for null and 1010 for undefined.
    for (Atom value : {kNullObjectAtom, kUndefinedAtom}) {
        int32_t id = value == kUndefinedAtom ? 1010 : 1009;
        Atom error = AotRuntime::newNullReferenceError(&m_frame, value);
        ASSERT_TRUE(isObjectAtom(error));
        EXPECT_EQ(atomPointer<OxmObject>(error)->traits(), errorType(BuiltinClassId::TypeError));
        EXPECT_EQ(getPublicProperty(atomPointer<OxmObject>(error), "errorID"), makeIntegerAtom(id));
        expectScriptError(core(), [&] { AotRuntime::throwNullOrUndefinedError(env(), value); }, BuiltinClassId::TypeError, id);
    }
    // The integer 0 is neither null nor undefined, so this call must simply return. Nothing here
    // would catch an exception from it.
    AotRuntime::throwNullOrUndefinedError(env(), makeIntegerAtom(0));
    expectScriptError(core(), [&] { AotRuntime::throwNullReferenceError(env()); }, BuiltinClassId::TypeError, 1009);
}

TEST_P(AotRuntimeTest, ObjectTypeChecks)
{
    Traits* widget = widgetClass()->ivtable()->traits();
    // Null and undefined both pass the check for an object type, and so does a Gadget where a
    // Widget is wanted.
    for (Atom passes : {kNullObjectAtom, kUndefinedAtom, newWidget()->atom(), gadgetClass()->constructNoArgs()})
        AotRuntime::coerceObjectToType(env(), passes, widget);
    // Numbers, strings, booleans and plain objects must each be refused with 1034.
    for (Atom fails : {makeIntegerAtom(1), str("s"), kTrueAtom, newObject()->atom()})
        expectScriptError(core(), [&] { AotRuntime::coerceObjectToType(env(), fails, widget); }, BuiltinClassId::TypeError,
                          1034);
    Atom ns = core()->namespaces().getPublicNamespace(0)->toAtom();
    EXPECT_EQ(AotRuntime::coerceToNamespace(&m_frame, ns), core()->namespaces().getPublicNamespace(0));
    // Null is let through as a null pointer, while a string is refused by the check below.
    EXPECT_EQ(AotRuntime::coerceToNamespace(&m_frame, kNullObjectAtom), nullptr);
    expectScriptError(core(), [&] { AotRuntime::checkNamespace(env(), str("x")); }, BuiltinClassId::TypeError, 1034,
                      {"\"x\"", "Namespace"});
    OxmObject* w = newWidget();
    EXPECT_TRUE(AotRuntime::isTypeLate(&m_frame, w->atom(), widgetClass()->atom()));
    // On a mismatch asType answers null and does not throw, unlike the coercions above.
    EXPECT_EQ(AotRuntime::asType(&m_frame, newObject()->atom(), widgetClass()->atom()), kNullObjectAtom);
    EXPECT_TRUE(AotRuntime::instanceOf(&m_frame, w->atom(), builtinClass(BuiltinClassId::Object)->atom()));
}

TEST_P(AotRuntimeTest, LateBoundAccessThroughTheFrame)
{
    OxmObject* w = newWidget();
    EXPECT_EQ(AotRuntime::getPropertyLate(&m_frame, w->atom(), publicName("g")), makeIntegerAtom(42));
    AotRuntime::setPropertyOnToplevel(&m_frame, w->atom(), publicName("v"), makeIntegerAtom(4));
    EXPECT_EQ(readV(w), makeIntegerAtom(4));
    // Here the count includes the receiver in argv[0], so a call with one argument passes 2. The
    // method m returns that argument, and below, called without any, it returns its receiver.
    Atom argv[2] = {w->atom(), makeIntegerAtom(5)};
    EXPECT_EQ(AotRuntime::callPropertyLate(&m_frame, publicName("m"), 2, argv), makeIntegerAtom(5));
    argv[0] = w->atom();
    EXPECT_EQ(AotRuntime::callPropLex(&m_frame, publicName("m"), 1, argv), w->atom());   // the closure keeps its receiver
    // A string can be neither called nor constructed, and the two attempts have different error
    // numbers.
    expectScriptError(core(), [&] { AotRuntime::callAtom(&m_frame, str("f"), 1, argv); }, BuiltinClassId::TypeError, 1006);
    expectScriptError(core(), [&] { AotRuntime::constructAtom(&m_frame, str("f"), 1, argv); }, BuiltinClassId::TypeError, 1007);
    // The construction below passes a count of 1 for no arguments, so the first entry is only the
    // place of the receiver and is set to null.
    argv[0] = kNullObjectAtom;
    Atom made = AotRuntime::constructAtom(&m_frame, widgetClass()->atom(), 1, argv);
    ASSERT_TRUE(isObjectAtom(made));

    // Run-time names: the name atom completes the multiname.
    OxmObject* o = newObject();
    // The multiname has a namespace but no name yet, and the flag says that the name comes with
    // each call.
    Multiname runtime(publicNs(), nullptr);
    runtime.setFlags(runtime.flags() | Multiname::kRuntimeName);
    AotRuntime::setPropertyRuntimeName(&m_frame, o->atom(), runtime, str("x"), makeIntegerAtom(1));
    EXPECT_EQ(AotRuntime::getPropertyRuntimeName(&m_frame, o->atom(), runtime, str("x")), makeIntegerAtom(1));
    EXPECT_EQ(AotRuntime::getPropertyRuntimeName(&m_frame, w->atom(), runtime, str("g")), makeIntegerAtom(42));
    EXPECT_TRUE(AotRuntime::deletePropertyRuntimeName(&m_frame, o->atom(), runtime, str("x")));
    // A property added to a plain object can be deleted, but the Widget's own v cannot; the
    // refusal is a false result, not an error.
    EXPECT_FALSE(AotRuntime::deletePropertyRuntimeName(&m_frame, w->atom(), runtime, str("v")));
    // The number 2.0 must address the same element as the integer 2, so the value is read back in
    // two ways by integer index.
    AotRuntime::setPropertyByDoubleIndex(&m_frame, o->atom(), 2.0, kTrueAtom);
    EXPECT_EQ(AotRuntime::getUintIndexFast(o, 2), kTrueAtom);
    EXPECT_EQ(AotRuntime::getPropertyByInt(&m_frame, o->atom(), 2), kTrueAtom);
    Atom list = ClassClosure::newInstanceObject(builtinClass(BuiltinClassId::XMLList))->atom();
    expectScriptError(core(), [&] { AotRuntime::checkDeleteOperand(&m_frame, list); }, BuiltinClassId::TypeError, 1119);
    // Dispatch indexes outside the table.
    expectScriptError(core(), [&] { AotRuntime::typeMethod(env(), w->atom(), 9999); }, BuiltinClassId::VerifyError, 1107);
    // A valid index, taken from the binding of m, must give the very environment held in the
    // object's dispatch table.
    Binding m = m_toplevel->getBindingChecked(w->traits(), publicName("m"));
    EXPECT_EQ(AotRuntime::typeMethod(env(), w->atom(), bindingIndex(m)), w->vtable()->methodEnv(bindingIndex(m)));
}

TEST_P(AotRuntimeTest, LiteralsAndArguments)
{
    // For an array the count is the number of elements. For the object literal below it counts
    // names and values together, so 2 stands for one pair.
    Atom values[] = {makeIntegerAtom(1), str("two")};
    Atom array = AotRuntime::newArray(&m_frame, 2, values);
    OxmObject* a = atomPointer<OxmObject>(array)->asArrayObject();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getLengthProperty(), 2u);
    EXPECT_EQ(a->getUintProperty(1), str("two"));
    Atom pairs[] = {str("k"), makeIntegerAtom(3)};
    Atom object = AotRuntime::newObject(&m_frame, 2, pairs);
    EXPECT_EQ(atomPointer<OxmObject>(object)->getAtomProperty(str("k")), makeIntegerAtom(3));
    // Enumeration starts from 0, and the index returned is what nextName and nextValue expect.
    int32_t index = env()->nextnameindex(object, 0);
    EXPECT_EQ(text(AotRuntime::nextName(&m_frame, object, index)), "k");
    EXPECT_EQ(AotRuntime::nextValue(&m_frame, object, index), makeIntegerAtom(3));
}

// One outer object is passed as a with scope when the class is made. The class must remember it
// behind the scopes of the calling method, and its instances must see the class itself one place
// further in.
TEST_P(AotRuntimeTest, ClassesOverOuterScopeValues)
{
    OxmObject* with = newObject();
    Traits* types[1] = {with->traits()};
    Atom values[1] = {with->atom()};
    ClassClosure* gadget = AotRuntime::newClass(env(), m_gadgetIndex, types, widgetClass(), 1, 1, values);
    Traits* ctraits = m_pool->getClassTraits(m_gadgetIndex);
    EXPECT_EQ(gadget->ivtable()->traits(), ctraits->instanceTraits());
    ScopeTypeChain* recorded = ctraits->declaredScope();
    ASSERT_NE(recorded, nullptr);
    // If the caller's chain held 1 scope, the with object would be at position 1 and the class's
    // chain would have size 2. The instance chain would then have size 3, with the class closure
    // at position 2.
    int32_t position = env()->scope()->size();
    ASSERT_EQ(recorded->size(), position + 1);
    EXPECT_TRUE(recorded->isWithAt(position));
    EXPECT_EQ(ctraits->instanceTraits()->declaredScope()->size(), position + 2);
    ScopeChain* instanceScope = gadget->ivtable()->init()->scope();
    EXPECT_EQ(instanceScope->getScope(position), with->atom());
    EXPECT_EQ(instanceScope->getScope(position + 1), gadget->atom());
    // The class index is checked against the pool, and one far out of range is refused as a
    // VerifyError.
    expectScriptError(core(), [&] { AotRuntime::newClass(env(), 9999, types, nullptr, 0, 0, values); },
                      BuiltinClassId::VerifyError, 1107);
}

// A function whose method needs an activation: its first closure records the
// activation's chain, the function's own scope extended by the activation.
TEST_P(AotRuntimeTest, AFunctionWithAnActivationRecordsTheActivationScope)
{
    TypeBlockBuilder b;
    uint32_t f = b.method(0, {}, 0x02);   // needs an activation
    // The body just added gets a slot named x, so the activation has something to hold. This must
    // be done before finish() and writeBlock, which produce the bytes that are parsed.
    b.block().bodies.back().traits = {TypeBlockBuilder::trait(b.pool().internPackageQName("", "x"), TraitKind::Slot)};
    std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
    NativeInitializer natives(core(), nullptr, nullptr, uint32_t(b.block().methods.size()), 0);
    PoolObject* pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &natives, 0);
    m_rooted[11] = pool;
    BytecodeEnv* blockEnv = BytecodeEnv::create(pool, nullptr, nullptr);
    Traits* script = pool->getScriptTraits(0);
    // Builds the script's scope by hand with room for one value, the script's own type. The value
    // itself is filled in by the next statement and has to be there before a closure captures the
    // chain.
    ScopeChain* scope = ScopeChain::create(gc(), widgetClass()->ivtable(), blockEnv,
                                           ScopeTypeChain::create(gc(), script, nullptr, &script, 1), nullptr, nullptr);
    scope->setScope(0, newObject()->atom());
    MethodEnv* scriptEnv = MethodEnv::create(gc(), pool->getMethodInfo(b.block().scripts[0].init), scope);

    OxmObject* outer = newObject();
    Traits* types[1] = {outer->traits()};
    Atom values[1] = {outer->atom()};
    Atom closure = AotRuntime::newFunction(scriptEnv, f, types, 0, 1, values);
    ASSERT_TRUE(isObjectAtom(closure));
    // The chains are recorded on the MethodInfo, which all closures of this function share, and
    // not on the closure.
    MethodInfo* method = pool->getMethodInfo(f);
    Traits* activation = method->activationTraits();
    ASSERT_NE(activation, nullptr);
    ScopeTypeChain* declared = method->declaredScope();
    ScopeTypeChain* recorded = method->activationScope();
    ASSERT_NE(declared, nullptr);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->size(), declared->size() + 1);
    // The recorded chain must repeat every type of the declared one in order and add the
    // activation as its last entry, so scope positions known from the declared chain stay valid.
    for (int32_t i = 0; i < declared->size(); ++i)
        EXPECT_EQ(recorded->typeAt(i), declared->typeAt(i)) << i;
    EXPECT_EQ(recorded->typeAt(declared->size()), activation);
    EXPECT_EQ(activation->declaredScope(), recorded);
    // A second closure keeps what the first recorded.
    AotRuntime::newFunction(scriptEnv, f, types, 0, 1, values);
    // The pointers are compared, so a second chain that is merely equal would fail too.
    EXPECT_EQ(method->activationScope(), recorded);
}

TEST_P(AotRuntimeTest, PoolStringsAndBlocksOfTheCore)
{
    // Index 0 never reads the pool.
    EXPECT_EQ(AotRuntime::getPoolString(nullptr, 0), core()->strings().emptyString());
    // stringCount() is the first index past the end, so it must be refused.
    expectScriptError(core(), [&] { AotRuntime::getPoolString(m_pool, m_pool->stringCount()); }, BuiltinClassId::VerifyError,
                      1107);
    EXPECT_EQ(utf8Of(AotRuntime::getPoolString(m_pool, 1)), utf8Of(m_pool->getString(1)));

    PoolObject* second = parse(makeObjectLibraryBlock());
    // These addresses are made up and only serve as values to compare. They must never be
    // dereferenced, so they may be added, searched past and removed, but nothing more.
    auto* otherCore = reinterpret_cast<OxmCore*>(uintptr_t(0x1000));
    auto* otherPool = reinterpret_cast<PoolObject*>(uintptr_t(0x2000));
    CompiledBlockDescriptor descriptor;
    EXPECT_EQ(AotRuntime::findForCore(m_pool, &descriptor), nullptr);
    descriptor.pools.add(m_pool, core());
    descriptor.pools.add(second, core());
    descriptor.pools.add(otherPool, otherCore);
    // Both m_pool and second belong to this core, and the one added later is chosen. The last
    // entry of all belongs to another core and is passed over.
    EXPECT_EQ(AotRuntime::findForCore(m_pool, &descriptor), second);
    descriptor.pools.remove(second);
    // The pool given as the argument only says which core is meant. It is no longer in the list
    // itself, yet the lookup still finds the other pool of the same core.
    EXPECT_EQ(AotRuntime::findForCore(second, &descriptor), m_pool);
    descriptor.pools.remove(m_pool);
    descriptor.pools.remove(otherPool);
}

// These conversions work on plain values and need no running core, so this is an ordinary test
// outside the fixture.
TEST(AotRuntimeConversions, SaturatingAndNaNRules)
{
    struct UintCase {
        double in;
        uint32_t out;
    };
    // Out-of-range numbers are clamped: below zero gives 0 and above the maximum gives 4294967295.
    // Fractions are cut off, and NaN counts as 0.
    const UintCase uints[] = {{-1.5, 0}, {5e9, 4294967295u}, {NAN, 0}, {3.9, 3}, {4294967295.5, 4294967295u}, {-0.0, 0}};
    for (const UintCase& c : uints)
        EXPECT_EQ(AotRuntime::doubleToUint(c.in), c.out) << c.in;
    // The signed conversion wraps where the unsigned one clamps: 4294967301 is 2^32 + 5 and gives
    // 5.
    EXPECT_EQ(AotRuntime::doubleToInt32(4294967301.0), 5);
    EXPECT_EQ(AotRuntime::doubleToInt32(-1.5), -1);
    for (double falsy : {0.0, -0.0, double(NAN)})
        EXPECT_EQ(AotRuntime::doubleToBoolean(falsy), 0) << falsy;
    EXPECT_EQ(AotRuntime::doubleToBoolean(-0.5), 1);
    EXPECT_EQ(AotRuntime::numberAtomToIntOrZero(kNullObjectAtom), 0);
    EXPECT_EQ(AotRuntime::numberAtomToIntOrZero(makeIntegerAtom(-9)), -9);
    // The unsigned rule applies to integer atoms as well, so -9 becomes 0 and does not wrap to a
    // large number.
    EXPECT_EQ(AotRuntime::numberAtomToUint(makeIntegerAtom(-9)), 0u);
    // The remainder takes the sign of the dividend: -5 is -1 * 3 - 2, and 5 is -1 * -3 + 2.
    EXPECT_EQ(AotRuntime::fmod(-5, 3), -2);
    EXPECT_EQ(AotRuntime::fmod(5, -3), 2);
    EXPECT_EQ(AotRuntime::undefinedToNull(kUndefinedAtom), kNullObjectAtom);
    EXPECT_EQ(AotRuntime::undefinedToNull(kNullStringAtom), kNullStringAtom);
    EXPECT_EQ(AotRuntime::isTrueAtom(kTrueAtom), 1);
    // Only the atom for true itself counts. No conversion to Boolean takes place, so 1 is not
    // enough.
    EXPECT_EQ(AotRuntime::isTrueAtom(makeIntegerAtom(1)), 0);
    EXPECT_EQ(AotRuntime::stringEquals(nullptr, nullptr), 1);
    EXPECT_EQ(AotRuntime::atomToPointer(kNullObjectAtom), nullptr);
}

TEST_P(AotRuntimeTest, ComparisonsWithNaNAreFalse)
{
    Atom nan = core()->doubleToAtom(NAN);
    Atom one = makeIntegerAtom(1), two = makeIntegerAtom(2);
    struct Case {
        Atom a, b;
        int32_t le, ge, eq;
    };
    // With NaN, less-or-equal cannot be computed as "not greater": 1 > NaN is false, yet 1 <= NaN
    // must be false as well. Undefined compares like NaN in an ordering. Null and undefined are
    // equal but not ordered, so only the last column of their row is 1.
    const Case cases[] = {{nan, one, 0, 0, 0},       {one, nan, 0, 0, 0},       {one, two, 1, 0, 0},
                          {two, one, 0, 1, 0},       {one, one, 1, 1, 1},       {str("a"), str("b"), 1, 0, 0},
                          {kUndefinedAtom, one, 0, 0, 0}, {kNullObjectAtom, kUndefinedAtom, 0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(AotRuntime::lessEquals(core(), c.a, c.b), c.le) << text(c.a) << " <= " << text(c.b);
        EXPECT_EQ(AotRuntime::greaterEquals(core(), c.a, c.b), c.ge) << text(c.a) << " >= " << text(c.b);
        EXPECT_EQ(AotRuntime::equals(core(), c.a, c.b), c.eq) << text(c.a) << " == " << text(c.b);
    }
    EXPECT_EQ(AotRuntime::strictEquals(core(), kNullObjectAtom, kUndefinedAtom), 0);
    // An integer atom has no negative zero, so -0.0 must stay a double, whereas 3.0 is reduced to
    // an integer atom.
    EXPECT_EQ(atomTag(AotRuntime::doubleToAtom(core(), -0.0)), AtomTag::kDouble);
    EXPECT_EQ(AotRuntime::doubleToAtom(core(), 3.0), makeIntegerAtom(3));
    // typeOf returns the string without an atom tag, so the tag is added before the value can be
    // treated as an atom.
    EXPECT_EQ(text(Atom(AotRuntime::typeOf(core(), newFunction(&widgetNothing)->atom())) | AtomTag::kString), "function");
    // Coercion keeps undefined apart as a null string, while conversion spells it out as text. A
    // null string in a concatenation is also spelled out, as "null".
    EXPECT_EQ(AotRuntime::coerceToString(core(), kUndefinedAtom), nullptr);
    EXPECT_EQ(utf8Of(AotRuntime::convertToString(core(), kUndefinedAtom)), "undefined");
    EXPECT_EQ(utf8Of(AotRuntime::concatStrings(core(), nullptr, string("x"))), "nullx");
    EXPECT_EQ(text(AotRuntime::opAdd(core(), makeIntegerAtom(1), str("a"))), "1a");
}

QX_CORE_TEST_MODES(AotRuntimeTest);

} // namespace
} // namespace qorex::test
