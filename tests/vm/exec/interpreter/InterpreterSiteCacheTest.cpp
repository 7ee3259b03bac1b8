// The per-instruction binding caches: one getproperty, setproperty and
// callproperty site each sees receivers of several types in turn (a slot,
// the same slot inherited with the method overridden, a getter, a dynamic
// property, a primitive, null), so an entry kept for one type must never
// answer for another; collections between the calls must leave every
// entry right (in the greedy mode one runs on every allocation). A name
// without a binding reads and stores a plain object's own table directly:
// the entry's key word is only a hint, and whatever is no plain object's
// own entry (a prototype's property, an array, a deleted or moved entry)
// takes the general path.

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex::test {
namespace {

// Blocks with classes C, D (a subclass of C) and G, and a method 'make'.
class ThreeClassTest : public InterpreterTest {
protected:
    // Adds "/" to the text on the stack, stores the second argument into
    // o.v (o the first) and pushes o.v as read back.
    static constexpr const char* kStoreAndReadBack = R"(    pushstring "/"
    add
    getlocal1
    getlocal2
    setproperty "v"
    getlocal1
    getproperty "v"
)";

    // Class G (no base, made on the global object's scope) with 'traits',
    // and its empty initializers.
    static std::string classG(const std::string& traits)
    {
        return ".class G\n    .name \"G\"\n    .iinit giinit\n    .cinit ginit\n" + traits
            + "\n.body ginit max_stack=1 local_count=1 init_scope_depth=2 max_scope_depth=3\n    returnvoid\n"
              ".body giinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4\n    returnvoid\n";
    }
    // The bodies of make(kind), answering a new C for 1, a D for 2 and a G
    // otherwise, and of the script's initializer, which makes C and D with
    // kMakeBaseAndSubclass and then G on the global object.
    static std::string makeAndInit()
    {
        return R"(.body make max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushbyte 1
    ifne notC
    findpropstrict "C"
    constructprop "C", 0
    returnvalue
notC:
    getlocal1
    pushbyte 2
    ifne notD
    findpropstrict "D"
    constructprop "D", 0
    returnvalue
notD:
    findpropstrict "G"
    constructprop "G", 0
    returnvalue
.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3
    getlocal0
    pushscope
)" + std::string(kMakeBaseAndSubclass) + R"(    getscopeobject 0
    pushnull
    newclass G
    initproperty "G"
    returnvoid
)";
    }
};

class InterpreterSiteCacheTest : public ThreeClassTest {
protected:
    // C and D of baseAndSubclass(): slot v = 7; m() answers v in C, v + 1
    // in D. G: getter v answers 42, m() answers "g". probe(o, value): reads
    // o.v, calls o.m(), stores value into o.v and reads it back, and
    // answers "<read>/<m>/<read after store>" as a string.
    static std::string block()
    {
        return baseAndSubclass() + R"(
.method ginit
.method giinit
.method gv
.method gm
.method probe
  .param *
  .param *
.method make
  .param "int"
.method rw
  .param *
  .param *
.method init

)" + classG("    .trait getter \"v\" gv\n    .trait method \"m\" gm\n") + R"(.body gv max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushbyte 42
    returnvalue
.body gm max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushstring "g"
    returnvalue
.body probe max_stack=5 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getproperty "v"
    convert_s
    pushstring "/"
    add
    getlocal1
    callproperty "m", 0
    add
)" + kStoreAndReadBack + R"(    add
    returnvalue
.body rw max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getproperty "v"
    convert_s
)" + kStoreAndReadBack + R"(    convert_s
    add
    returnvalue
)" + makeAndInit() + R"(
.script init
    .trait method "probe" probe
    .trait method "make" make
    .trait method "rw" rw
    .trait class "C" C
    .trait class "D" D
    .trait class "G" G
)";
    }

    Atom make(int32_t kind) { return call("make", {makeIntegerAtom(kind)}); }

    Multiname publicName(const char* name)
    {
        return Multiname(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internStringLatin1(name));
    }

    // An Object with v = 5 and m, a function answering "dyn".
    Atom dynamicObject()
    {
        OxmObject* o = newObject();
        Multiname v(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internStringLatin1("v"));
        o->setMultinameProperty(v, makeIntegerAtom(5));
        return o->atom();
    }
};

TEST_P(InterpreterSiteCacheTest, OneSiteAnswersForEveryReceiverTypeInTurn)
{
    ASSERT_TRUE(load(block()));
    struct Case {
        const char* name;
        int32_t kind;   // 1 C, 2 D, 3 G, 4 a dynamic Object, 5 the int 3, 6 null
        const char* expected;
    };
    // Each type follows another at the same sites, and comes back after them.
    const Case cases[] = {
        {"a slot and its class's method", 1, "string 7/7/9"},
        {"the inherited slot, the overriding method", 2, "string 7/8/9"},
        {"a getter in place of the slot: the store has no setter", 3, "ReferenceError #1074"},
        {"the first class again", 1, "string 7/7/9"},
        {"a dynamic property: no method m", 4, "TypeError #1006"},
        {"a primitive: no property v on Number", 5, "ReferenceError #1069"},
        {"null", 6, "TypeError #1009"},
        {"the subclass again", 2, "string 7/8/9"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Atom receiver = c.kind <= 3 ? make(c.kind) : c.kind == 4 ? dynamicObject() : c.kind == 5 ? makeIntegerAtom(3) : kNullObjectAtom;
            arg(1) = receiver;
            arg(2) = makeIntegerAtom(9);
            EXPECT_EQ(outcome([&] { return callWith("probe", 2); }), c.expected);
            // The entries outlive a whole collection.
            gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        }
    }
}

TEST_P(InterpreterSiteCacheTest, AGetterReadThroughTheSiteOfASlotRead)
{
    // The read that the store of G fails after: the getter runs at the site
    // that read C's slot a moment before.
    ASSERT_TRUE(load(block()));
    Atom c = make(1);
    arg(1) = c;
    arg(2) = makeIntegerAtom(1);
    ASSERT_EQ(outcome([&] { return callWith("probe", 2); }), "string 7/7/1");
    Atom g = make(3);
    Multiname v(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internStringLatin1("v"));
    EXPECT_EQ(describe(m_toplevel->getProperty(g, v, m_toplevel->vtableOf(g))), "int 42");
    arg(1) = g;
    EXPECT_EQ(outcome([&] { return callWith("probe", 2); }), "ReferenceError #1074");
}

TEST_P(InterpreterSiteCacheTest, DynamicPropertiesOfPlainObjectsAndOthersAtOneSite)
{
    ASSERT_TRUE(load(block()));
    // Receivers, kept in argument words 3 on (scanned): a plain object with
    // v = 5; one whose prototype has v = 7; an array; a fresh object.
    OxmObject* plain = newObject();
    plain->setMultinameProperty(publicName("v"), makeIntegerAtom(5));
    arg(3) = plain->atom();
    OxmObject* heir = newObject();
    heir->setDelegate(plain);
    arg(4) = heir->atom();
    arg(5) = m_toplevel->newArray(nullptr, 0)->atom();
    struct Case {
        const char* name;
        int32_t receiver;   // the argument word holding it, 6: a fresh object
        double value;       // stored as its atom; NaN: the string "s"
        const char* expected;
    };
    const Case cases[] = {
        {"a number over a number", 3, 9, "string 5/9"},
        {"the same entry again", 3, 1, "string 9/1"},
        {"a string over a number", 3, NAN, "string 1/s"},
        {"a double over a string", 3, 1.5, "string s/1.5"},
        {"read through the prototype, stored as an own property", 4, 8, "string 1.5/8"},
        {"an array's dynamic property", 5, 2, "string undefined/2"},
        {"the array again", 5, 3, "string 2/3"},
        {"the plain object after the others", 3, 4, "string 1.5/4"},
        {"a fresh object: no table yet", 6, 6, "string undefined/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arg(1) = c.receiver == 6 ? newObject()->atom() : arg(c.receiver);
        arg(2) = std::isnan(c.value) ? Atom(core()->strings().internStringLatin1("s")) | AtomTag::kString : core()->doubleToAtom(c.value);
        EXPECT_EQ(outcome([&] { return callWith("rw", 2); }), c.expected);
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    // The heir's store left the prototype's property alone.
    EXPECT_EQ(describe(plain->getMultinameProperty(publicName("v"))), "int 4");

    // The entry's word goes stale: v deleted, then the table grown.
    plain->deleteMultinameProperty(publicName("v"));
    arg(1) = arg(3);
    arg(2) = makeIntegerAtom(10);
    EXPECT_EQ(outcome([&] { return callWith("rw", 2); }), "string undefined/10");
    for (const char* other : {"a", "b", "c", "d", "e", "f", "g", "h"})
        plain->setMultinameProperty(publicName(other), makeIntegerAtom(0));
    arg(2) = makeIntegerAtom(11);
    EXPECT_EQ(outcome([&] { return callWith("rw", 2); }), "string 10/11");
    EXPECT_EQ(describe(plain->getMultinameProperty(publicName("v"))), "int 11");
}

QX_CORE_TEST_MODES(InterpreterSiteCacheTest);

// A call site enters an interpreted callee directly only while the type,
// the callee in the receiver's dispatch table and the argument tags are
// the ones recorded: C.m(x: int) answers x + 1, D (a subclass) overrides
// it with x + 100, G.m(x) answers x as it is. Each case runs twice at the
// one site of 'callm', so that its first run records what the second takes.
class InterpreterDirectCallTest : public ThreeClassTest {
protected:
    static std::string block()
    {
        return R"(
.method cinit
.method ciinit
.method cm
  .param "int"
.method dinit
.method diinit
.method dm
  .param "int"
.method ginit
.method giinit
.method gm
  .param *
.method callm
  .param *
  .param *
.method make
  .param "int"
.method init

)" + classesCAndD() + classG("    .trait method \"m\" gm\n") + kPlainClassInits
            + R"(.body ciinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body cm max_stack=2 local_count=2 init_scope_depth=3 max_scope_depth=4
    getlocal1
    pushbyte 1
    add
    returnvalue
.body dm max_stack=2 local_count=2 init_scope_depth=4 max_scope_depth=5
    getlocal1
    pushbyte 100
    add
    returnvalue
.body gm max_stack=1 local_count=2 init_scope_depth=3 max_scope_depth=4
    getlocal1
    returnvalue
.body callm max_stack=2 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getlocal2
    callproperty "m", 1
    returnvalue
)" + makeAndInit() + R"(
.script init
    .trait method "callm" callm
    .trait method "make" make
    .trait class "C" C
    .trait class "D" D
    .trait class "G" G
)";
    }

    // The dispatch table of 'object' and the dispatch id of its method m.
    std::pair<DispatchTable*, uint32_t> methodM(Atom object)
    {
        DispatchTable* vtable = atomPointer<OxmObject>(object)->vtable();
        Namespace* ns = nullptr;
        Binding b = vtable->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString("m"), &ns);
        EXPECT_EQ(bindingKind(b), BindingKind::Method);
        return {vtable, bindingIndex(b)};
    }
    Atom stringAtom(const char* s) { return Atom(core()->strings().internStringLatin1(s)) | AtomTag::kString; }
};

TEST_P(InterpreterDirectCallTest, ACallSiteEntersItsRecordedCalleeOnlyWhileNothingChanged)
{
    ASSERT_TRUE(load(block()));
    // Receivers kept in argument words 3 on (scanned): a C, a D, a G, an Object without m.
    arg(3) = call("make", {makeIntegerAtom(1)});
    arg(4) = call("make", {makeIntegerAtom(2)});
    arg(5) = call("make", {makeIntegerAtom(3)});
    arg(6) = newObject()->atom();
    struct Case {
        const char* name;
        int32_t receiver;   // its argument word
        Atom value;         // 0: the string "7"; 1: the double 2.5
        const char* expected;
    };
    const Case cases[] = {
        {"an int to the int parameter", 3, makeIntegerAtom(5), "int 6"},
        {"the subclass's override", 4, makeIntegerAtom(5), "int 105"},
        {"the first class again", 3, makeIntegerAtom(5), "int 6"},
        {"a double coerced to int", 3, 1, "int 3"},
        {"a string coerced to int", 3, 0, "int 8"},
        {"another class whose parameter takes anything", 5, 1, "number 2.5"},
        {"the first class with a double after it", 3, 1, "int 3"},
        {"an object without the method", 6, makeIntegerAtom(5), "TypeError #1006"},
        {"the subclass with a string", 4, 0, "int 107"},
        {"the first class with an int", 3, makeIntegerAtom(5), "int 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 2; ++run) {
            arg(1) = arg(c.receiver);
            arg(2) = c.value == 0 ? stringAtom("7") : c.value == 1 ? core()->doubleToAtom(2.5) : c.value;
            EXPECT_EQ(outcome([&] { return callWith("callm", 2); }), c.expected) << "run " << run;
            gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        }
    }

    // C's method replaced by D's in C's dispatch table, after the site has
    // recorded C's: the replacement runs; put back, C's runs again.
    auto [table, id] = methodM(arg(3));
    MethodEnv* own = table->methodEnv(id);
    auto [subTable, subId] = methodM(arg(4));
    table->setMethodEnv(id, subTable->methodEnv(subId));
    arg(1) = arg(3);
    arg(2) = makeIntegerAtom(5);
    EXPECT_EQ(outcome([&] { return callWith("callm", 2); }), "int 105");
    table->setMethodEnv(id, own);
    EXPECT_EQ(outcome([&] { return callWith("callm", 2); }), "int 6");
    EXPECT_EQ(outcome([&] { return callWith("callm", 2); }), "int 6");
}

QX_CORE_TEST_MODES(InterpreterDirectCallTest);

} // namespace
} // namespace qorex::test
