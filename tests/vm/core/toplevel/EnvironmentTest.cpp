// Toplevel errors by class, method environments, function objects, method
// closures and their cache, and dispatch-table resolution.

#include "tests/vm/core/toplevel/MiniToplevel.h"

#include "gc/barriers/GCWeakRef.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/traits/TraitsBindings.h"

#include <iterator>

namespace qorex::test {
namespace {

using EnvironmentTest = MiniToplevelTest;

// The error value pending after 'call' raised.
template<class Call>
OxmObject* caughtError(OxmCore* core, Call&& call)
{
    // The frame must exist before the call raises, and beginCatch() must come first in the
    // handler, before the pending exception is read. The exception stays pending after the return,
    // and some tests go on to read it from the core.
    ExceptionFrame frame(core);
    try {
        call();
    } catch (const ScriptException&) {
        frame.beginCatch();
        Atom value = core->errors().pendingException()->atom();
        // The thrown value may be any atom, so its tag is checked before it is used as a pointer.
        // Null means that nothing was raised or that the value was not an object.
        return isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr;
    }
    return nullptr;
}

TEST_P(EnvironmentTest, CoreErrorsAreErrorObjectsOfTheirClassMadeOnce)
{
    struct Case {
        BuiltinClassId cls;
        int32_t id;
    };
    // TypeError is listed twice, and each row raises its error twice, so the count at the end can
    // show whether the class was made again.
    const Case cases[] = {{BuiltinClassId::TypeError, 1034}, {BuiltinClassId::RangeError, 1125},
                          {BuiltinClassId::TypeError, 1009}, {BuiltinClassId::VerifyError, 1107}};
    for (const Case& c : cases) {
        EXPECT_TRUE(raisesScriptError(core(), [&] { core()->errors().throwErrorV(c.cls, c.id); }, c.cls, c.id));
        OxmObject* error = caughtError(core(), [&] { core()->errors().throwErrorV(c.cls, c.id); });
        ASSERT_NE(error, nullptr) << c.id;
        // The exact class is checked first: an object of plain Error would pass the subtype check
        // alone.
        EXPECT_EQ(error->traits(), instanceTraitsOf(c.cls));
        EXPECT_TRUE(error->traits()->isSubtypeOf(instanceTraitsOf(BuiltinClassId::Error)));
        EXPECT_EQ(getPublicProperty(error, "errorID"), makeIntegerAtom(c.id));
        EXPECT_EQ(utf8Of(core()->atomToString(getPublicProperty(error, "message"))),
                  "Error #" + std::to_string(c.id));
    }
    // The native part of an error object lies below its dynamic table.
    for (BuiltinClassId id : {BuiltinClassId::Error, BuiltinClassId::TypeError}) {
        // The dynamic table starts at its offset within the instance. If that offset lay inside
        // ErrorObject, storing a dynamic property would overwrite native fields. The total size
        // must also leave room for the table, at least two pointers.
        EXPECT_GE(instanceTraitsOf(id)->nativeSize(), sizeof(ErrorObject));
        EXPECT_GE(instanceTraitsOf(id)->dynamicTableOffset(), sizeof(ErrorObject));
        EXPECT_GE(instanceTraitsOf(id)->totalSize(), instanceTraitsOf(id)->dynamicTableOffset() + 2 * sizeof(void*));
    }
    // Four raises of TypeError made its class once. Error, the base of all these classes, was made
    // once as well and not once for each subclass.
    EXPECT_EQ(m_runtime->made().at("TypeError"), 1);
    EXPECT_EQ(m_runtime->made().at("Error"), 1);
}

TEST_P(EnvironmentTest, ArraysKeepTheirElementsBesideTheirNamedProperties)
{
    ClassClosure* arrayClass = m_toplevel->getBuiltinClass(BuiltinClassId::Array);
    // Starts with no elements, so the dense block has to grow while names are being added.
    ArrayObject* a = ArrayMaker{gc(), arrayClass->ivtable(), arrayClass->prototype()}.make(0);
    EXPECT_GE(a->traits()->dynamicTableOffset(), sizeof(ArrayObject));
    // Elements and names interleaved, so that the dense block and the table both grow.
    const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    const uint32_t count = uint32_t(std::size(names));
    for (uint32_t i = 0; i < count; ++i) {
        // Element and named value differ for every i above 0: at i = 3 the element is 30 and the
        // property "d" is 3. A write that landed in the wrong store would be seen.
        Atom element = makeIntegerAtom(int32_t(i * 10));
        a->push(&element, 1);
        setPublicProperty(a, names[i], makeIntegerAtom(int32_t(i)));
    }
    // The length counts the elements only; the twelve names do not add to it.
    ASSERT_EQ(a->getLength(), count);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(a->getUintProperty(i), makeIntegerAtom(int32_t(i * 10))) << i;
        EXPECT_EQ(getPublicProperty(a, names[i]), makeIntegerAtom(int32_t(i))) << names[i];
    }
}

TEST_P(EnvironmentTest, AnErrorWhileMakingAnErrorIsRaisedWithoutRecursing)
{
    MethodInfo* init = instanceTraitsOf(BuiltinClassId::RangeError)->initializer();
    // The class is fetched while its constructor still works, so that the failure below comes from
    // making the error object and not from making the class.
    m_toplevel->getBuiltinClass(BuiltinClassId::RangeError);
    init->setInvokers(nullptr, nullptr);   // its constructor cannot run
    // Raising 1125 needs a RangeError object, and running its constructor fails with VerifyError
    // 1107. That second error is what arrives; trying to raise the first one again would fail in
    // the same way without end.
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->throwRangeError(1125); }, BuiltinClassId::VerifyError, 1107));
    // The mark that an error is being raised must be cleared although the function was left by a
    // throw, or later errors would look nested.
    EXPECT_FALSE(m_toplevel->isRaisingError());
    // Other classes still raise error objects.
    EXPECT_NE(caughtError(core(), [&] { m_toplevel->throwTypeError(1034); }), nullptr);
}

TEST_P(EnvironmentTest, ToplevelEntryPointsRaiseTheirClass)
{
    // Undefined and null are told apart: undefined raises 1010, null raises 1009.
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->toPrototype(kUndefinedAtom); }, BuiltinClassId::TypeError, 1010));
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->toTraits(kNullObjectAtom); }, BuiltinClassId::TypeError, 1009));
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->throwArgumentError(2012); }, BuiltinClassId::ArgumentError, 2012));
    // The argument's name is expected as the text filled into the message, so it is checked along
    // with the class and the id.
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->throwNullArgumentError("aliasName"); },
                                  BuiltinClassId::TypeError, 2007, {"aliasName"}));
    EXPECT_TRUE(raisesScriptError(core(), [&] { m_toplevel->throwEOFError(2030); }, BuiltinClassId::EOFError, 2030));
}

TEST_P(EnvironmentTest, TheVmAnswersTheEmbeddingOperationsItself)
{
    Toplevel* toplevel = m_toplevel;   // through the base, as every caller reaches them
    EXPECT_EQ(toplevel->workerClass(), toplevel->getBuiltinClass(BuiltinClassId::Worker));
    EXPECT_EQ(toplevel->workerDomainClass(), toplevel->getBuiltinClass(BuiltinClassId::WorkerDomain));
    EXPECT_TRUE(toplevel->sandboxPermits());
    // A real object and null are both tried: without an embedder, findClassSymbol() hands back the
    // atom it was given.
    Atom object = ClassClosure::newInstanceObject(toplevel->getBuiltinClass(BuiltinClassId::Object))->atom();
    EXPECT_EQ(toplevel->findClassSymbol(object), object);
    EXPECT_EQ(toplevel->findClassSymbol(kNullObjectAtom), kNullObjectAtom);
    EXPECT_EQ(toplevel->currentDomainEnv(), toplevel->bytecodeEnv()->domainEnv());
}

TEST_P(EnvironmentTest, ThrownErrorUnwindsToTheInnermostFrameAndRestoresTheCore)
{
    ExceptionFrame outer(core());
    bool outerCaught = false, innerCaught = false;
    try {
        // The inner frame takes the first error. The second is raised inside the inner handler, so
        // it passes the inner try and lands in the outer one.
        ExceptionFrame inner(core());
        try {
            m_toplevel->throwRangeError(1125);
        } catch (const ScriptException&) {
            inner.beginCatch();
            innerCaught = true;
            inner.beginTry();   // a handler protected by the same frame throws on
            m_toplevel->throwTypeError(1034);
        }
    } catch (const ScriptException&) {
        outer.beginCatch();
        outerCaught = true;
        // The pending exception must be the later TypeError, not the RangeError that was already
        // handled.
        Atom value = core()->errors().pendingException()->atom();
        ASSERT_TRUE(isObjectAtom(value));
        EXPECT_EQ(atomPointer<OxmObject>(value)->traits(), instanceTraitsOf(BuiltinClassId::TypeError));
    }
    EXPECT_TRUE(innerCaught);
    EXPECT_TRUE(outerCaught);
    // The throws skipped the normal returns, so the core's current method frame must have been put
    // back by the exception frames.
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
}

TEST_P(EnvironmentTest, HandlersMatchByErrorClassAndNeverMatchAnUncatchableError)
{
    OxmObject* error = caughtError(core(), [&] { m_toplevel->throwTypeError(1034); });
    ASSERT_NE(error, nullptr);
    // The exception caught just above is still pending, so the search below runs on a real one.
    Exception* e = core()->errors().pendingException();
    // Handlers covering offsets 0-10: RangeError, Error, any type; offset 5 is covered by all.
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 3);
    // Rooted, because the table is otherwise known only to this function.
    m_rooted[2] = table;
    // The handlers are searched in order. A TypeError is no RangeError, so index 0 is passed over;
    // it is an Error, so index 1 matches. Index 2, whose null type accepts anything, would match
    // too but comes later.
    table->setHandler(0, instanceTraitsOf(BuiltinClassId::RangeError), nullptr, 20, 0, 10);
    table->setHandler(1, instanceTraitsOf(BuiltinClassId::Error), nullptr, 30, 0, 10);
    table->setHandler(2, nullptr, nullptr, 40, 0, 10);
    MethodInfo* method = m_pool->getMethodInfo(0);
    int32_t index = -1;
    const ExceptionHandler* found = core()->errors().findExceptionHandler(method, table, 5, e, &index);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(index, 1);   // the innermost handler whose type accepts a TypeError
    // Offset 12 lies outside every range, so no handler applies, whatever its type.
    EXPECT_EQ(core()->errors().findExceptionHandler(method, table, 12, e, &index), nullptr);

    // The flag outweighs the types: even the handler that accepts anything is skipped.
    e->setFlags(e->flags() | Exception::kNeverCaught);
    EXPECT_EQ(core()->errors().findExceptionHandler(method, table, 5, e, &index), nullptr);
    // A failed search leaves -1 in the index, not the 1 of the earlier match.
    EXPECT_EQ(index, -1);
}

TEST_P(EnvironmentTest, ErrorTextIsTheErrorThenItsTrace)
{
    // The default record of a core has compatibility bit 19: errors capture the call stack.
    ASSERT_TRUE(core()->currentCompatibilityFlags().has(ErrorObject::kStackTraceCompatibilityBit));
    OxmObject* error = caughtError(core(), [&] { m_toplevel->throwTypeError(1034); });
    auto* errorObject = dynamic_cast<ErrorObject*>(error);
    ASSERT_NE(errorObject, nullptr);
    ASSERT_NE(errorObject->stackTrace(), nullptr);
    // The expected text is built from the parts: the error's own text, a line break, then the
    // formatted trace.
    EXPECT_EQ(utf8Of(errorObject->getStackTrace()),
              utf8Of(errorObject->toString()) + "\n" + utf8Of(errorObject->stackTrace()->format(core())));
    // The exception and the error object share one trace object; it is not captured a second time.
    EXPECT_EQ(core()->errors().pendingException()->stackTrace(), errorObject->stackTrace());
}

// An invoker that answers its receiver, and one that counts its arguments.
Atom answerReceiver(MethodEnv*, int32_t, Atom* argv) { return argv[0]; }
// The receiver is argv[0] and argc does not count it, so the arguments run from 1 to argc
// inclusive. The answer packs sum and count into one number: 2 and 5 give 7 * 10 + 2 = 72, so a
// wrong count shows as well as a wrong value.
Atom answerArgumentSum(MethodEnv*, int32_t argc, Atom* argv)
{
    int32_t sum = 0;
    for (int32_t i = 1; i <= argc; ++i)
        sum += integerAtomValue(argv[i]);
    return makeIntegerAtom(sum * 10 + argc);
}

class FunctionTest : public MiniToplevelTest {
protected:
    // Hides the base method to check each new function once more: the environment it is called
    // through must point back to it.
    FunctionObject* newFunction(BoxedInvoker invoker, Atom global)
    {
        FunctionObject* f = MiniToplevelTest::newFunction(invoker, global);
        EXPECT_EQ(f->callEnv()->function(), f);
        return f;
    }
};

TEST_P(FunctionTest, CallAndApplyChooseTheReceiverAndArguments)
{
    OxmObject* global = newObject();
    OxmObject* other = newObject();
    FunctionObject* f = newFunction(&answerReceiver, global->atom());
    // A null or undefined receiver is replaced by the global object the function was made with;
    // any other object is passed through unchanged.
    EXPECT_EQ(f->callWith(kNullObjectAtom, 0, nullptr), global->atom());
    EXPECT_EQ(f->callWith(kUndefinedAtom, 0, nullptr), global->atom());
    EXPECT_EQ(f->callWith(other->atom(), 0, nullptr), other->atom());
    EXPECT_EQ(f->apply(other->atom(), kUndefinedAtom), other->atom());
    // The second argument must be an array, or null or undefined for no arguments. The number 3 is
    // neither and raises an error.
    EXPECT_TRUE(raisesScriptError(core(), [&] { f->apply(kNullObjectAtom, makeIntegerAtom(3)); }, BuiltinClassId::TypeError, 1116));

    FunctionObject* sum = newFunction(&answerArgumentSum, global->atom());
    Atom args[] = {makeIntegerAtom(2), makeIntegerAtom(5)};
    EXPECT_EQ(sum->callWith(kNullObjectAtom, 2, args), makeIntegerAtom(72));
    // Null in place of the array means a call with no arguments: sum 0, count 0.
    EXPECT_EQ(sum->apply(kNullObjectAtom, kNullObjectAtom), makeIntegerAtom(0));
}

Atom answerNull(MethodEnv*, int32_t, Atom*) { return kNullObjectAtom; }
Atom answerSeven(MethodEnv*, int32_t, Atom*) { return makeIntegerAtom(7); }

TEST_P(FunctionTest, ConstructAnswersTheResultOnlyWhenNullOrAnObject)
{
    FunctionObject* nullMaker = newFunction(&answerNull, kUndefinedAtom);
    FunctionObject* numberMaker = newFunction(&answerSeven, kUndefinedAtom);
    // One slot is needed even for no arguments, because argv[0] belongs to the receiver.
    Atom argv[1] = {kUndefinedAtom};
    EXPECT_EQ(nullMaker->construct(0, argv), kNullObjectAtom);
    // The function answers 7, which is neither null nor an object, so construct() answers the new
    // object instead. Its delegate shows that it was made from this function's prototype.
    Atom made = numberMaker->construct(0, argv);
    ASSERT_TRUE(isObjectAtom(made));
    EXPECT_EQ(atomPointer<OxmObject>(made)->delegate(), numberMaker->prototype());
}

TEST_P(FunctionTest, MethodClosuresAreCachedBoundAndDoNotKeepTheirReceiver)
{
    ClassClosure* closureClass = m_toplevel->getBuiltinClass(BuiltinClassId::MethodClosure);
    FunctionObject* f = newFunction(&answerReceiver, kUndefinedAtom);
    MethodEnv* env = f->callEnv();
    // The collections below do not scan the stack, so the environment has to be rooted to live
    // through them.
    m_rooted[2] = env;
    OxmObject* receiver = newObject();
    MethodClosure* first = MethodClosure::create(closureClass, env, receiver->atom());
    // The same environment and receiver give the same closure object as long as the first one is
    // alive.
    EXPECT_EQ(MethodClosure::create(closureClass, env, receiver->atom()), first);
    // An explicit receiver never replaces the bound one.
    OxmObject* other = newObject();
    EXPECT_EQ(first->callWith(other->atom(), 0, nullptr), receiver->atom());
    Atom argv[1] = {kUndefinedAtom};
    // A bound method cannot be used as a constructor, so this raises an error instead of making an
    // object.
    EXPECT_TRUE(raisesScriptError(core(), [&] { first->construct(0, argv); }, BuiltinClassId::TypeError, 1064));

    // Dropped, the receiver and its closure are collected; a new closure compares equal.
    KKgc::GCWeakRef* receiverRef = gc()->getWeakRef(receiver);
    // The weak references are collected objects too. They are rooted below so that they can still
    // be asked after their targets are gone.
    KKgc::GCWeakRef* closureRef = gc()->getWeakRef(first);
    m_rooted[3] = receiverRef;
    m_rooted[4] = closureRef;
    receiver = nullptr;
    first = nullptr;
    other = nullptr;
    // Clearing the locals may still leave old copies of the pointers on the stack. Skipping the
    // stack scan keeps such copies from holding the receiver.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    // The cache must not hold the receiver or the closure strongly, or every object whose method
    // was once taken as a value would stay alive with the environment.
    EXPECT_EQ(receiverRef->get(), nullptr);
    EXPECT_EQ(closureRef->get(), nullptr);

    OxmObject* kept = newObject();
    m_rooted[5] = kept;
    MethodClosure* a = MethodClosure::create(closureClass, env, kept->atom());
    // The hash is kept as a number, because the closure itself is not rooted and may be gone after
    // the collection.
    uintptr_t hash = a->hashCode();
    m_rooted[6] = nullptr;
    a = nullptr;
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    MethodClosure* b = MethodClosure::create(closureClass, env, kept->atom());
    // The hash must come from what the closure binds and not from its own address. Otherwise a
    // closure made anew could not be found under the key of the earlier one.
    EXPECT_EQ(b->hashCode(), hash);
    EXPECT_TRUE(b->equals(MethodClosure::create(closureClass, env, kept->atom())));
}

TEST_P(EnvironmentTest, DispatchTablesAreResolvedOnceAndShareInheritedEnvironments)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t baseName = p.internPackageQName("", "Base");
    // Three method bodies for two names: f and g belong to Base, and g2 is what Derived puts in
    // place of g.
    uint32_t f = b.method(), g = b.method(), g2 = b.method();
    uint32_t fName = p.internPackageQName("", "f"), gName = p.internPackageQName("", "g");
    using TB = TypeBlockBuilder;
    b.addClass({baseName, 0, 0, {}, {TB::trait(fName, TraitKind::Method, f), TB::trait(gName, TraitKind::Method, g)}});
    b.addClass({p.internPackageQName("", "Derived"), baseName, 0, {},
                {TB::trait(gName, TraitKind::Method, g2, kTraitOverride)}});
    PoolObject* pool = parse(b.finish());
    BytecodeEnv* env = BytecodeEnv::create(pool, nullptr, nullptr);
    m_rooted[2] = env;
    Traits* base = pool->getClassTraits(0)->instanceTraits();
    Traits* derived = pool->getClassTraits(1)->instanceTraits();
    DispatchTable* baseTable = DispatchTable::create(gc(), base, nullptr, m_toplevel);
    // The base table is handed over as the parent, which is where inherited environments can be
    // shared from.
    DispatchTable* table = DispatchTable::create(gc(), derived, baseTable, m_toplevel);
    ScopeTypeChain* types = ScopeTypeChain::create(gc(), base, nullptr, nullptr, 0);
    // The base is resolved first: the derived table takes over its environments, and these have to
    // exist by then.
    resolveDispatchTable(baseTable, ScopeChain::create(gc(), baseTable, env, types, nullptr, nullptr));
    ScopeChain* scope = ScopeChain::create(gc(), table, env, types, nullptr, nullptr);
    resolveDispatchTable(table, scope);
    // An override reuses the slot of the method it replaces, so Derived has no more slots than
    // Base.
    ASSERT_EQ(table->methodCount(), baseTable->methodCount());
    TraitsBindings* bindings = derived->getTraitsBindings();
    int shared = 0, own = 0;
    for (uint32_t i = 0; i < table->methodCount(); ++i) {
        ASSERT_NE(table->methodEnv(i), nullptr) << i;
        // The same pointer means an inherited environment. Only the slot of g may differ, so own
        // must be exactly 1, and its method must be the one that Derived's bindings name for that
        // slot.
        if (table->methodEnv(i) == baseTable->methodEnv(i)) {
            ++shared;
        } else {
            ++own;
            EXPECT_EQ(table->methodEnv(i)->method(), bindings->method(i));
        }
    }
    EXPECT_GE(shared, 1);
    EXPECT_EQ(own, 1);
    // Resolving again changes nothing.
    MethodEnv* before[8] = {};
    for (uint32_t i = 0; i < table->methodCount() && i < 8; ++i)
        before[i] = table->methodEnv(i);
    // A new scope chain is passed, so replaced environments would show up as other pointers. At
    // most the first eight slots are compared.
    resolveDispatchTable(table, ScopeChain::create(gc(), table, env, types, nullptr, nullptr));
    for (uint32_t i = 0; i < table->methodCount() && i < 8; ++i)
        EXPECT_EQ(table->methodEnv(i), before[i]) << i;

    // The block keeps the first environment of each method id; a second table's is traced.
    MethodEnv* firstOfF = env->methodEnv(f);
    ASSERT_NE(firstOfF, nullptr);
    // The base table was resolved first, so the environment recorded for f is the one made for
    // that table.
    EXPECT_EQ(firstOfF->vtable(), baseTable);
    // Verbose output is switched on only around the second table, since the warning it prints is
    // the thing being checked.
    core()->setVerboseFlags(0x4000000);
    // A second table for the same class gets environments for the same method ids. The block must
    // keep the ones it already has.
    DispatchTable* second = DispatchTable::create(gc(), base, nullptr, m_toplevel);
    resolveDispatchTable(second, ScopeChain::create(gc(), second, env, types, nullptr, nullptr));
    core()->setVerboseFlags(0);
    EXPECT_EQ(env->methodEnv(f), firstOfF);
    EXPECT_NE(console().find("WARNING: tried to re-register global MethodEnv for "), std::string::npos) << console();
}

// The two suites are instantiated separately, as each is a test class of its own. Without these
// lines their cases would not run.
QX_CORE_TEST_MODES(EnvironmentTest);
QX_CORE_TEST_MODES(FunctionTest);

} // namespace
} // namespace qorex::test
