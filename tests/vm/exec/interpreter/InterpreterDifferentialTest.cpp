// The interpreter against compiled code: each method of Differential.decl,
// a compiled body on the typed layer, has an assembled twin run by the
// interpreter; both get the same arguments and must give the same value or
// raise the same error. Coercions, property access, for-in, exceptions and
// calls are compared; the inputs avoid the operands on which the two forms
// of the add operator differ (Dates, objects with their own conversions).

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "scriptblocks/difftest/DifftestBlockIds.h"
#include "scriptblocks/difftest/ids/ProbeIds.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <cmath>

namespace qorex::test {
namespace {

namespace ids = scriptblocks::difftest;
using ClassFactory = ClassClosure* (*)(DispatchTable*);

// The interpreted twins, as script methods of one block.
constexpr const char* kTwins = R"(
.method toInt
    .param "int"
    .returns "int"
.method toUint
    .param "uint"
    .returns "uint"
.method toNumber
    .param "Number"
    .returns "Number"
.method toText
    .param "String"
    .returns "String"
.method toBoolean
    .param "Boolean"
    .returns "Boolean"
.method toObject
    .param "Object"
    .returns "Object"
.method readX
    .param *
.method readAt
    .param *
    .param *
.method sumValues
    .param *
.method guardedRead
    .param *
.method helper
    .param *
.method callHelper
    .param *
.method init

.body toInt max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body toUint max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body toNumber max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body toText max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body toBoolean max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body toObject max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body readX max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getproperty "x"
    returnvalue
.body readAt max_stack=2 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getlocal2
    getproperty multinamelate([package("")])
    returnvalue
.body sumValues max_stack=3 local_count=4 init_scope_depth=0 max_scope_depth=1
    pushbyte 0
    setlocal2
    pushbyte 0
    setlocal3
    jump test
loop:
    label
    getlocal3
    getlocal1
    getlocal2
    nextvalue
    add
    setlocal3
test:
    hasnext2 1, 2
    iftrue loop
    getlocal3
    returnvalue
.body guardedRead max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
t0:
    getlocal1
    getproperty "x"
    returnvalue
t1:
h:
    getproperty "errorID"
    returnvalue
    .exception t0 t1 h type="TypeError"
.body helper max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    pushbyte 1
    add
    returnvalue
.body callHelper max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    getlocal1
    callproperty "helper", 1
    returnvalue
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid

.script init
    .trait method "toInt" toInt
    .trait method "toUint" toUint
    .trait method "toNumber" toNumber
    .trait method "toText" toText
    .trait method "toBoolean" toBoolean
    .trait method "toObject" toObject
    .trait method "readX" readX
    .trait method "readAt" readAt
    .trait method "sumValues" sumValues
    .trait method "guardedRead" guardedRead
    .trait method "helper" helper
    .trait method "callHelper" callHelper
)";

// Holds both forms of the methods side by side: a Probe instance whose methods are compiled, and
// the block of twins loaded for the interpreter. SetUp builds the two, and both() runs one method
// name in each form and returns the two outcomes as text for comparison.
class InterpreterDifferentialTest : public InterpreterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines below already use the core, the
        // toplevel and the domain.
        InterpreterTest::SetUp();
        // The native method and class tables are filled in before parsing, because the parser is
        // handed this initializer to connect the block's methods with their compiled bodies.
        NativeInitializer init(core(), nullptr, &ids::descriptor, ids::kMethodCount, ids::kClassCount);
        init.fillInMethods(ids::nativeMethods);
        init.fillInClasses(ids::nativeClasses);
        PoolObject* pool = BytecodeParser::parse(core(), ids::descriptor.block, ids::descriptor.blockLength, nullptr,
                                                 m_domain->domain(), &init, kMaxApiVersion);
        // The pool, the probe and the test object go into m_rooted slots 7, 8 and 9, and makeProbe
        // uses 10 and 11. A new long-lived object here needs a slot of its own, or it would
        // displace one of these.
        m_rooted[7] = pool;
        m_probe = makeProbe(pool);
        m_rooted[8] = m_probe;
        ASSERT_TRUE(load(kTwins));
        // The values the cases pass: an object {x: 5, a: 1, b: 2}, and others by kind.
        OxmObject* object = newObject();
        m_rooted[9] = object;
        // The property x serves readX and guardedRead, and the three values together give
        // sumValues 5 + 1 + 2 = 8, whatever order the enumeration takes.
        for (auto [name, value] : {std::pair {"x", 5}, {"a", 1}, {"b", 2}})
            m_toplevel->setPublicProperty(object->atom(), core()->strings().internConstantString(name), makeIntegerAtom(value));
        m_object = object->atom();
    }

    // What newclass does for the block's one class, then its construction.
    OxmObject* makeProbe(PoolObject* pool)
    {
        // Builds by hand what running the block's script would otherwise set up: environment,
        // dispatch tables, scope, class closure and finally one instance. The steps depend on one
        // another, so their order matters.
        BytecodeEnv* env = BytecodeEnv::create(pool, nullptr, nullptr);
        m_rooted[10] = env;
        Traits* ctraits = pool->getClassTraits(uint32_t(ids::classes::Probe::id));
        // The instance table extends that of the builtin Object class, so Probe instances inherit
        // its methods; the class table below is created without a base.
        DispatchTable* base = m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable();
        DispatchTable* cvtable = DispatchTable::create(gc(), ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc(), ctraits->instanceTraits(), base, m_toplevel);
        // The class table is linked to its instance table before the closure is made from it,
        // since constructing an instance starts from the class.
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc(), cvtable, env, ScopeTypeChain::create(gc(), ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        // Both tables are resolved against the scope before the first method runs. The instance
        // table gets a copy of the scope chain made for it, because the original was created for
        // the class table.
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc(), scope, ivtable));
        // A class without native classes is made by the plain factory.
        auto factory = reinterpret_cast<ClassFactory>(ctraits->createClassClosure());
        ClassClosure* objectClass = m_toplevel->objectClass();
        ClassClosure* cls = factory ? factory(cvtable) : ClassClosure::defaultClassFactory(cvtable, objectClass, objectClass);
        m_rooted[11] = cls;
        Atom receiver[1] = {cls->atom()};
        // The class initializer runs before the instance is constructed, with the class itself as
        // receiver. The count of 0 leaves the receiver out: it always occupies the first slot of
        // the array.
        cvtable->init()->invoke(0, receiver);
        return atomPointer<OxmObject>(cls->construct(0, receiver));
    }

    // Both forms of 'method' with the arguments 'args': what each returned or raised.
    std::pair<std::string, std::string> both(const char* method, const std::vector<Atom>& args)
    {
        // Arguments start at slot 1, as slot 0 belongs to the receiver. The helper runs before
        // both calls, so that the compiled one starts from 'args' and not from whatever the
        // interpreted one left in the slots.
        auto place = [&] {
            for (size_t i = 0; i < args.size(); ++i)
                arg(int32_t(i + 1)) = args[i];
        };
        place();
        std::string interpreted = outcome([&] { return callWith(method, int32_t(args.size())); });
        place();
        // The compiled method needs the probe as its receiver, and place() does not touch slot 0,
        // so it is set here, after the interpreted call is done.
        m_args[0] = m_probe->atom();
        // The method is looked up by name through the probe's bindings and invoked through its
        // environment in the vtable, so one string picks out both twins. Names in the assembled
        // block and in Probe must therefore match.
        std::string compiled = outcome([&] {
            Namespace* ns = nullptr;
            Binding b = m_probe->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(method), &ns);
            return m_probe->vtable()->methodEnv(bindingIndex(b))->invoke(int32_t(args.size()), m_args);
        });
        return {interpreted, compiled};
    }

    OxmObject* m_probe = nullptr;
    Atom m_object = 0;
};

TEST_P(InterpreterDifferentialTest, InterpretedAndCompiledMethodsAgree)
{
    // Numbers are compared by value, not by how they are stored: an int 3 and a double 3 are both
    // described as "number 3". Without this, a twin that merely picks the other representation
    // would count as a difference.
    m_numbersByValue = true;
    // Argument values; the array lies on the native stack, which the collector scans.
    const Atom values[] = {
        makeIntegerAtom(3), number(3.7), number(-0.5), number(4294967296.0), number(NAN), number(-0.0),
        string("12"), string("abc"), string(""), kNullObjectAtom, kUndefinedAtom, kTrueAtom, kFalseAtom,
        m_object, m_toplevel->getBuiltinClass(BuiltinClassId::Object)->atom(),
    };
    // These are the methods with one argument; readAt takes two and has its own loop at the end.
    const char* unary[] = {"toInt", "toUint", "toNumber", "toText", "toBoolean", "toObject",
                           "readX", "sumValues", "guardedRead", "helper", "callHelper"};
    for (const char* method : unary) {
        for (size_t v = 0; v < std::size(values); ++v) {
            auto [interpreted, compiled] = both(method, {values[v]});
            // The value is reported by its index in 'values', counted from 0, so 9 is null and 13
            // is the test object.
            EXPECT_EQ(interpreted, compiled) << method << " of value " << v;
        }
    }
    // Some of them, so that agreement is not agreement on a failure.
    struct Anchor {
        const char* method;
        Atom value;
        const char* expected;
    };
    // The indexes point into 'values', so inserting an entry there shifts them. Traced: 3.7 is cut
    // to int 3, -0.5 becomes uint 0, null stays null as a String, "abc" is true, and callHelper
    // turns 3 into 4. Reading x from null raises a TypeError, whose errorID 1009 guardedRead
    // returns.
    const Anchor anchors[] = {
        {"toInt", values[1], "number 3"},           {"toUint", values[2], "number 0"},
        {"toText", values[9], "null"},             {"toBoolean", values[7], "boolean true"},
        {"readX", values[13], "number 5"},         {"sumValues", values[13], "number 8"},
        {"guardedRead", values[9], "number 1009"}, {"callHelper", values[0], "number 4"},
    };
    // Checking the interpreted outcome is enough, because the loop above has already compared
    // these same methods and values with the compiled form.
    for (const Anchor& a : anchors)
        EXPECT_EQ(both(a.method, {a.value}).first, a.expected) << a.method;
    // o[i] for an object, a string and null, with indexes of each kind.
    const Atom receivers[] = {m_object, string("abc"), kNullObjectAtom};
    // The names "x" and "a" exist on the test object, while 1, 1.5, -1 and true are not among its
    // properties. With the null receiver the lookup cannot succeed, so there it is the raised
    // errors that are compared.
    const Atom indexes[] = {makeIntegerAtom(1), string("x"), string("a"), number(1.5), number(-1), kTrueAtom};
    for (size_t r = 0; r < std::size(receivers); ++r)
        for (size_t i = 0; i < std::size(indexes); ++i) {
            auto [interpreted, compiled] = both("readAt", {receivers[r], indexes[i]});
            EXPECT_EQ(interpreted, compiled) << "readAt of receiver " << r << " and index " << i;
        }
}

QX_CORE_TEST_MODES(InterpreterDifferentialTest);

} // namespace
} // namespace qorex::test
