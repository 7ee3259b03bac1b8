// The worked example of docs/vm.md end to end: the Counter block
// generated from Counter.decl, loaded with its generated tables, its class
// made by its generated factory, constructed and called through the VM's
// own construct and call paths.

#include "tests/vm/exec/execmgr/ExecFixture.h"

#include "scriptblocks/example/classes/Gauge.h"
#include "scriptblocks/example/ExampleBlockIds.h"
#include "scriptblocks/example/ids/CounterIds.h"
#include "scriptblocks/example/ids/DialIds.h"
#include "scriptblocks/example/ids/ShapeIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/ObjectNatives.h"
#include "vm/core/strings/String.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/execmgr/ShapedInvoke.h"

#include <cmath>
#include <limits>

namespace qorex::test {
namespace {

namespace ids = scriptblocks::example;

// Each test starts with the Counter block parsed but none of its classes made. A test first calls
// makeClass for the classes it needs, base classes before derived ones, then uses construct and
// call to go through the VM's boxed paths. m_pool and m_env are set once per test and shared by
// all the helpers.
class WorkedExampleTest : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        // The initializer must hold the method and class tables before the parse, because the
        // parser receives it by address and binds the block's natives from it.
        NativeInitializer init(core(), nullptr, &ids::descriptor, ids::kMethodCount, ids::kClassCount);
        init.fillInMethods(ids::nativeMethods);
        init.fillInClasses(ids::nativeClasses);
        m_pool = BytecodeParser::parse(core(), ids::descriptor.block, ids::descriptor.blockLength, nullptr,
                                       m_domain->domain(), &init, kBuiltinApiVersion);
        // Slots 4 and 5 of m_rooted take the pool and the environment, and makeClass uses the
        // slots from 6 on, one per class id, so the entries don't overwrite each other.
        m_rooted[4] = m_pool;
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_rooted[5] = m_env;
    }

    // What newclass does for a class of the block: tables, scope, the factory, the class initializer.
    ClassClosure* makeClass(int32_t id, ClassClosure* baseClass = nullptr)
    {
        // Two tables are built, one for the class object and one for its instances. The class
        // table must know the instance table before either is resolved and before the closure is
        // created from it.
        Traits* ctraits = m_pool->getClassTraits(uint32_t(id));
        // Without an explicit base the instances derive from Object. For a derived class the
        // base's instance table is passed in, which is what lets inherited methods and overrides
        // share dispatch ids.
        DispatchTable* base = (baseClass ? baseClass : m_toplevel->getBuiltinClass(BuiltinClassId::Object))->ivtable();
        DispatchTable* cvtable = DispatchTable::create(gc(), ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc(), ctraits->instanceTraits(), base, m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc(), cvtable, m_env, ScopeTypeChain::create(gc(), ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        // The instance table gets its own copy of the scope chain, made for that table, while the
        // class table keeps the original.
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc(), scope, ivtable));
        // A null here would mean that the generated class table was not attached to the parsed
        // block, and the creation below would not be testing the generated factory.
        EXPECT_NE(ctraits->createClassClosure(), nullptr);
        ClassClosure* cls = ClassClosure::create(cvtable, nullptr, m_toplevel->objectClass());
        m_rooted[6 + id] = cls;
        Atom receiver[1] = {cls->atom()};
        // The class initializer runs with the class object as receiver. The argument count leaves
        // the receiver out, so it is 0 although the array has one element.
        cvtable->init()->invoke(0, receiver);
        return cls;
    }

    Atom construct(ClassClosure* cls, std::vector<Atom> args)
    {
        // The callee goes in front of the arguments and is not counted. For one argument 5 the
        // vector is {class, 5} and the count passed is 1.
        args.insert(args.begin(), cls->toAtom());
        return cls->construct(int32_t(args.size() - 1), args.data());
    }
    // A method, getter or static by name, called with the receiver first.
    Atom call(Atom receiver, const char* name, std::vector<Atom> args)
    {
        // The lookup starts from the receiver's own table, so the same helper serves instance
        // methods when given an instance and statics when given a class object. A getter such as
        // "value" is run like a method with no arguments.
        DispatchTable* table = atomPointer<OxmObject>(receiver)->vtable();
        Namespace* ns = nullptr;
        Binding b = table->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        args.insert(args.begin(), receiver);
        return table->methodEnv(bindingIndex(b))->invoke(int32_t(args.size() - 1), args.data());
    }

    // The slot index of an instance slot by name.
    uint32_t slotIndex(OxmObject* object, const char* name)
    {
        Namespace* ns = nullptr;
        Binding b = object->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        EXPECT_TRUE(isSlotBinding(b)) << name;
        return bindingIndex(b);
    }
    // Each value written through the typed accessor reads back the same
    // through the boxed slot path, and written boxed reads back typed.
    template<class T, class Set, class Get>
    void expectBothPaths(OxmObject* object, const char* name, Set set, Get get, std::initializer_list<T> values)
    {
        uint32_t index = slotIndex(object, name);
        // Plain equality would report NaN as different from itself and -0.0 as equal to 0.0. This
        // comparison accepts NaN for NaN and also requires the signs to match, so a path that
        // loses the sign of zero fails.
        auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b); };
        for (T value : values) {
            set(object, value);
            // This checks the typed write against the boxed read. Every int, uint and Boolean
            // value converts to double exactly, so the comparison loses nothing.
            EXPECT_TRUE(same(core()->atomToNumber(object->getSlotAtom(index)), double(value))) << name << " " << double(value);
            set(object, T());
            object->setSlotAtom(index, core()->doubleToAtom(double(value)));
            EXPECT_TRUE(same(double(get(object)), double(value))) << name << " " << double(value);
        }
    }

    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
};

TEST_P(WorkedExampleTest, ConstructsAndCallsThroughTheGeneratedBindings)
{
    // The calls below build on each other, since add changes the count that total later reads.
    ClassClosure* counter = makeClass(ids::classes::Counter::id);
    Atom a = construct(counter, {makeIntegerAtom(5)});
    Atom b = construct(counter, {});
    EXPECT_EQ(call(a, "value", {}), makeIntegerAtom(105));   // the slot's declared 100, plus start
    EXPECT_EQ(call(b, "value", {}), makeIntegerAtom(100));   // start defaults to 0
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {})), 106);   // n defaults to 1
    // The count is 106 after the call before. 2.5 is cut to 2, which gives 108.
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {core()->doubleToAtom(2.5)})), 108);
    // The two counters arrive as separate arguments and reach the native as one array. The sum is
    // 108 for a plus the untouched 100 for b.
    EXPECT_EQ(call(counter->atom(), "total", {a, b}), makeIntegerAtom(208));   // rest arguments
    // Everything above, the class initializer and the constructors included, ran as compiled code,
    // so no method of the block may have gone through the verifier.
    EXPECT_EQ(m_bytecode.verifications, 0);
}

TEST_P(WorkedExampleTest, TypedSlotAccessorsAgreeWithTheBoxedSlotPath)
{
    using S = scriptblocks::example::GaugeSlots;
    OxmObject* g = atomPointer<OxmObject>(construct(makeClass(ids::classes::Gauge::id), {}));
    // The values include both ends of the int range, and the uint values below have the top bit
    // set, so they would come back negative if either path read the slot as signed.
    expectBothPaths<int32_t>(g, "m_level", S::set_m_level, S::get_m_level, {INT32_MIN, -1, 1 << 28, INT32_MAX});
    expectBothPaths<uint32_t>(g, "m_hits", S::set_m_hits, S::get_m_hits, {0u, 0x80000000u, 0xFFFFFFFFu});
    expectBothPaths<double>(g, "m_ratio", S::set_m_ratio, S::get_m_ratio,
                            {std::nan(""), -0.0, 0.5, 1e300, -std::numeric_limits<double>::infinity()});
    expectBothPaths<bool>(g, "m_on", S::set_m_on, S::get_m_on, {true, false});

    // A native type other than the slot's storage converts through atoms.
    uint32_t ratio = slotIndex(g, "m_ratio");
    // The slot holds a Number, so an int access can't touch the storage directly. Writing -7 must
    // store -7.0, and reading 2.9 as an int must give 2.
    script::writeSlot<int32_t>(g, ratio, -7);
    EXPECT_EQ(S::get_m_ratio(g), -7.0);
    S::set_m_ratio(g, 2.9);
    EXPECT_EQ(script::readSlot<int32_t>(g, ratio), 2);
}

TEST_P(WorkedExampleTest, WrongArgumentCountsRaise1063WithTheTexts)
{
    ClassClosure* counter = makeClass(ids::classes::Counter::id);
    Atom a = construct(counter, {});
    // The expected count in the text is the number of required arguments, not the largest number
    // allowed. add has one optional parameter, so the text says 0 expected and 2 given, though a
    // call with one argument is valid.
    expectScriptError(core(), [&] { call(a, "add", {makeIntegerAtom(1), makeIntegerAtom(2)}); },
                      BuiltinClassId::ArgumentError, 1063, {"zolvo.example::Counter/add", "0", "2"});
    expectScriptError(core(), [&] { call(a, "fail", {}); }, BuiltinClassId::ArgumentError, 1063,
                      {"zolvo.example::Counter/fail", "1", "0"});
    // The constructor takes one optional start value, so two arguments are too many here as well.
    expectScriptError(core(), [&] { construct(counter, {makeIntegerAtom(1), makeIntegerAtom(2)}); },
                      BuiltinClassId::ArgumentError, 1063);
}

TEST_P(WorkedExampleTest, TypedTryCatchPicksTheHandlerOfTheThrownType)
{
    ClassClosure* counter = makeClass(ids::classes::Counter::id);
    Atom a = construct(counter, {});
    // The string pointer is made into an atom by setting the string tag on it, the same form the
    // compiled body uses when it passes the message on.
    Atom caught = call(a, "guarded", {Atom(core()->strings().internConstantString("boom")) | AtomTag::kString});
    EXPECT_EQ(utf8Of(core()->atomToString(caught)), "range");
    // Called directly, fail has no handler around it, so the same RangeError reaches the caller.
    // This shows that the result above came from the catch and not from an error that was never
    // raised.
    expectScriptError(core(), [&] { call(a, "fail", {Atom(core()->strings().internConstantString("x")) | AtomTag::kString}); },
                      BuiltinClassId::RangeError, 1125);
}

TEST_P(WorkedExampleTest, AbstractClassRefusesConstruction)
{
    // Making the class must succeed, with its initializer run. Only the construction of an
    // instance is refused.
    ClassClosure* shape = makeClass(ids::classes::Shape::id);
    expectScriptError(core(), [&] { construct(shape, {}); }, BuiltinClassId::ArgumentError, 2012);
}

std::string text(OxmCore* core, Atom a) { return utf8Of(core->atomToString(a)); }

TEST_P(WorkedExampleTest, ClassInitializerInstallsHiddenPrototypeFunctions)
{
    ClassClosure* gauge = makeClass(ids::classes::Gauge::id);
    OxmObject* proto = gauge->prototype();
    ASSERT_NE(proto, nullptr);
    // These read the prototype object itself rather than an instance, so "describe" yields the
    // function installed there and not the class's method of that name.
    Atom show = proto->getAtomProperty(core()->strings().internConstantString("show")->toAtom());
    Atom alias = proto->getAtomProperty(core()->strings().internConstantString("describe")->toAtom());
    Atom valueOf = proto->getAtomProperty(core()->strings().internConstantString("valueOf")->toAtom());
    EXPECT_TRUE(isObjectAtom(show));
    EXPECT_EQ(show, alias);   // one function object under both names
    EXPECT_TRUE(isObjectAtom(valueOf));
    EXPECT_NE(show, valueOf);
    for (const char* name : {"show", "describe", "valueOf"}) {
        String* n = core()->strings().internConstantString(name);
        // Both checks are needed, because a property that is missing altogether would also report
        // as not enumerable.
        EXPECT_TRUE(ObjectNatives::hasOwnProperty(m_toplevel, proto->atom(), n)) << name;
        EXPECT_FALSE(ObjectNatives::propertyIsEnumerable(m_toplevel, proto->atom(), n)) << name;
    }
}

TEST_P(WorkedExampleTest, VirtualCallsRunOverridesAndCheckTheReceiver)
{
    ClassClosure* gauge = makeClass(ids::classes::Gauge::id);
    // Dial needs Gauge's finished instance table as its base, so the order of these two calls
    // matters.
    ClassClosure* dial = makeClass(ids::classes::Dial::id, gauge);
    Atom g = construct(gauge, {});
    Atom d = construct(dial, {});
    struct Case { Atom target; const char* viaDispatch; };
    for (Case c : {Case {g, "gauge"}, Case {d, "dial"}}) {
        // The receiver g runs the calling method, but the target decides which describe is run.
        // Passing d to g's callDescribe therefore gives "dial", by dispatch id here and by name in
        // the next line.
        EXPECT_EQ(text(core(), call(g, "callDescribe", {c.target})), c.viaDispatch);
        EXPECT_EQ(text(core(), call(g, "lateDescribe", {c.target})), c.viaDispatch);
        // Twice: the second call takes the recorded dispatch id.
        EXPECT_EQ(text(core(), call(d, "callDescribe", {c.target})), c.viaDispatch);
    }
    ClassClosure* counter = makeClass(ids::classes::Counter::id);
    // Each bad target has its own error: an unrelated object or a plain integer is 1034, null is
    // 1009 and undefined is 1010.
    expectScriptError(core(), [&] { call(g, "callDescribe", {construct(counter, {})}); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { call(g, "callDescribe", {kNullObjectAtom}); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { call(g, "callDescribe", {kUndefinedAtom}); }, BuiltinClassId::TypeError, 1010);
    expectScriptError(core(), [&] { call(g, "callDescribe", {makeIntegerAtom(3)}); }, BuiltinClassId::TypeError, 1034);
    // checkGauge reports null as 1034, where the method call above reports it as 1009, because the
    // receiver check treats null as just another wrong type.
    expectScriptError(core(), [&] { call(g, "checkGauge", {kNullObjectAtom}); }, BuiltinClassId::TypeError, 1034);
    EXPECT_EQ(call(g, "checkGauge", {g}), g);
}

TEST_P(WorkedExampleTest, ConversionsAndOperatorsFollowTheScriptRules)
{
    ClassClosure* gauge = makeClass(ids::classes::Gauge::id);
    Atom g = construct(gauge, {});
    struct Case { Atom in; const char* expected; };
    // The columns are String, Number, int, uint, Boolean, typeof, == 1, === 1 and < 2. For -1.5
    // the int is cut to -1, and the uint is that value wrapped to 4294967295. null is not == 1 but
    // is less than 2, because the comparison converts it to 0. undefined converts to NaN, so its
    // comparison is false. "1" and true equal 1 loosely but not strictly.
    const Case cases[] = {
        {makeIntegerAtom(1), "1,1,1,1,true,number,true,true,true"},
        {core()->doubleToAtom(-1.5), "-1.5,-1.5,-1,4294967295,true,number,false,false,true"},
        {core()->strings().internConstantString("1")->toAtom(), "1,1,1,1,true,string,true,false,true"},
        {kNullObjectAtom, "null,0,0,0,false,object,false,false,true"},
        {kUndefinedAtom, "undefined,NaN,0,0,false,undefined,false,false,false"},
        {kTrueAtom, "true,1,1,1,true,boolean,true,false,true"},
    };
    for (const Case& c : cases) {
        Atom result = call(g, "convert", {c.in});
        std::string joined;
        auto* array = atomPointer<ArrayObject>(result);
        // The elements are joined with commas, so a failing row prints as one line that can be
        // compared column by column.
        for (uint32_t i = 0; i < array->getLength(); ++i)
            joined += (i ? "," : "") + text(core(), array->getUintProperty(i));
        EXPECT_EQ(joined, c.expected) << c.expected;
    }
}

TEST_P(WorkedExampleTest, StaticCallsAndGlobalsThroughTheClassObject)
{
    ClassClosure* gauge = makeClass(ids::classes::Gauge::id);
    Atom g = construct(gauge, {});
    Atom result = call(g, "viaStatic", {gauge->atom(), makeIntegerAtom(21)});
    auto* array = atomPointer<ArrayObject>(result);
    // The array holds the constant first and the static's result second: LIMIT is 7, and 21
    // doubled is 42.
    EXPECT_EQ(array->getUintProperty(0), makeIntegerAtom(7));
    EXPECT_EQ(array->getUintProperty(1), makeIntegerAtom(42));
    // Here an instance of Gauge stands where the class object is expected. The static is called
    // before the constant is read, so the receiver check fails first.
    expectScriptError(core(), [&] { call(g, "viaStatic", {g, makeIntegerAtom(1)}); }, BuiltinClassId::TypeError, 1034);
    // No script of this fixture defines the block's names: finddef reports it.
    expectScriptError(core(), [&] { call(g, "lookup", {}); }, BuiltinClassId::ReferenceError, 1065);
}

// The boxed invokers the bindings write around compiled thunks: the
// generator's forms agree with every resolved signature of the block, and
// a called method of one runs through it, converting as the shaped
// invokers do (the out-of-line conversions and the general path included).
TEST_P(WorkedExampleTest, CompiledMethodsRunThroughTheBoxedInvokersTheBindingsWrite)
{
    ClassClosure* counter = makeClass(ids::classes::Counter::id);
    ClassClosure* gauge = makeClass(ids::classes::Gauge::id);
    makeClass(ids::classes::Dial::id, gauge);
    Atom a = construct(counter, {makeIntegerAtom(1)});
    // The counter starts at 101. The string "2" brings it to 103, true counts as 1 for 104, the
    // default adds 1 for 105, and -7.9 is cut to -7 for 98.
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {core()->strings().internConstantString("2")->toAtom()})), 103);
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {kTrueAtom})), 104);
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {})), 105);
    EXPECT_EQ(core()->atomToNumber(call(a, "add", {core()->doubleToAtom(-7.9)})), 98);
    int generated = 0;
    for (uint32_t id = 0; id < ids::kMethodCount; ++id) {
        const CompiledBoxedEntry& entry = ids::boxedEntries[id];
        // Methods without a generated invoker have an empty entry and are skipped.
        if (!entry.invoker)
            continue;
        MethodInfo* m = m_pool->getMethodInfo(id);
        // The shape is checked for every generated entry, called or not, because an invoker
        // written for another signature would convert the arguments wrongly.
        EXPECT_EQ(entry.shape, entries::shapeCodeOf(m->callSignature())) << "method " << id;
        // This counts the methods whose info now carries the generated invoker. Methods that were
        // not called need not carry it, so the test below asks only for a minimum.
        generated += m->boxedInvoker() == entry.invoker;
    }
    MethodInfo* add = m_pool->getMethodInfo(ids::classes::Counter::add);
    // add was called above, so it must have the generated invoker, and not merely one that gives
    // the same results.
    EXPECT_EQ(add->boxedInvoker(), ids::boxedEntries[ids::classes::Counter::add].invoker);
    EXPECT_GE(generated, 3);   // add, the constructors and the class initializers called above
}

QX_CORE_TEST_MODES(WorkedExampleTest);

} // namespace
} // namespace qorex::test
