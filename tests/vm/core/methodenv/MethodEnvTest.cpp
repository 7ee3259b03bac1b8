// A running method's environment: late-bound index access, super access,
// object literals, closures, argument arrays, catch scopes and for-in.

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/functions/FunctionClass.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Namespace.h"

#include <set>

namespace qorex::test {
namespace {

// Calls the operations of a method environment directly on Widget, Gadget and plain objects, and
// compares the results or the script errors they raise. Most tests borrow the environment of
// Widget's instance initializer; super access starts from Gadget's, whose base is Widget. Where a
// test calls through an argument array, slot 0 holds the receiver and the argument count leaves it
// out. Objects that must outlive a collection, or whose moment of death matters, are held in the
// fixture's m_rooted slots.
class MethodEnvTest : public WidgetToplevelTest {
protected:
    // Any environment of the Widget block.
    MethodEnv* env() { return widgetClass()->ivtable()->init(); }
    // Finds a Widget method by its public name through the binding on the type, then takes its
    // environment from the dispatch table. For a setter without a getter the binding gives the
    // getter's position n, and the setter is at n + 1.
    MethodEnv* widgetMethodEnv(const char* name)
    {
        OxmObject* w = newWidget();
        Binding b = m_toplevel->getBindingChecked(w->traits(), publicName(name));
        // A setter lies after its (absent) getter.
        return w->vtable()->methodEnv(bindingIndex(b) + (bindingKind(b) == BindingKind::Set ? 1 : 0));
    }
    // Gives the elements as text so that they can be compared with a plain list. The atom must
    // hold an array object, as the result of the conversion is used unchecked.
    std::vector<std::string> arrayTexts(Atom array)
    {
        auto* a = static_cast<ArrayObject*>(atomPointer<OxmObject>(array)->asArrayObject());
        std::vector<std::string> out;
        for (uint32_t i = 0; i < a->getLength(); ++i)
            out.push_back(text(a->getUintProperty(i)));
        return out;
    }
};

// Values go in by number and are read back by name or by another number type, which shows that
// both forms reach the same property.
TEST_P(MethodEnvTest, LateBoundIndexesOnObjects)
{
    OxmObject* o = newObject();
    MethodEnv* e = env();
    e->setpropertyLateInt(o->atom(), 2, makeIntegerAtom(20));
    // A double with a whole value is an ordinary index: 3.0 writes the same property that the
    // unsigned index 3 reads below.
    e->setpropertyLateDouble(o->atom(), 3.0, makeIntegerAtom(30));
    // 3.5 is not rounded to an index. It is stored under the name "3.5", and so index 4 stays
    // absent.
    e->setpropertyLateDouble(o->atom(), 3.5, makeIntegerAtom(35));
    e->setpropertyLateInt(o->atom(), -1, makeIntegerAtom(-10));
    // 4000000000 does not fit an int32, yet the uint and the double form both have to reach the
    // property named "4000000000".
    e->setpropertyLateUint(o->atom(), 4000000000u, makeIntegerAtom(40));
    EXPECT_TRUE(o->hasUintProperty(2));
    EXPECT_TRUE(o->hasUintProperty(3));
    EXPECT_FALSE(o->hasUintProperty(4));
    EXPECT_EQ(o->getAtomProperty(str("3.5")), makeIntegerAtom(35));
    EXPECT_EQ(o->getAtomProperty(str("-1")), makeIntegerAtom(-10));
    EXPECT_EQ(o->getAtomProperty(str("4000000000")), makeIntegerAtom(40));
    EXPECT_EQ(e->getpropertyLateDouble(o->atom(), 2.0), makeIntegerAtom(20));
    EXPECT_EQ(e->getpropertyLateDouble(o->atom(), 3.5), makeIntegerAtom(35));
    EXPECT_EQ(e->getpropertyLateInt(o->atom(), -1), makeIntegerAtom(-10));
    EXPECT_EQ(e->getpropertyLateUint(o->atom(), 3), makeIntegerAtom(30));
    EXPECT_EQ(e->getpropertyLateDouble(o->atom(), 4000000000.0), makeIntegerAtom(40));
}

TEST_P(MethodEnvTest, LateBoundIndexesOnPrimitives)
{
    MethodEnv* e = env();
    // A primitive has no properties of its own here, so an index is looked up on the prototype of
    // its class. Reading index 0 of "abc" therefore gives "zero" and not the character "a".
    builtinClass(BuiltinClassId::String)->prototype()->setUintProperty(0, str("zero"));
    EXPECT_EQ(text(e->getpropertyLateInt(str("abc"), 0)), "zero");
    // Reads that find nothing raise 1069 and writes raise 1056, each with the index as text and
    // the name of the primitive's class.
    expectScriptError(core(), [&] { e->getpropertyLateUint(str("abc"), 5); }, BuiltinClassId::ReferenceError, 1069,
                      {"5", "String"});
    expectScriptError(core(), [&] { e->getpropertyLateDouble(makeIntegerAtom(1), 0.5); }, BuiltinClassId::ReferenceError,
                      1069, {"0.5", "Number"});
    expectScriptError(core(), [&] { e->setpropertyLateUint(makeIntegerAtom(1), 1, kTrueAtom); },
                      BuiltinClassId::ReferenceError, 1056, {"1", "Number"});
    expectScriptError(core(), [&] { e->setpropertyLateDouble(kTrueAtom, 1.5, kTrueAtom); }, BuiltinClassId::ReferenceError,
                      1056, {"1.5", "Boolean"});
    // Null and undefined are told apart, 1009 for one and 1010 for the other, and both are
    // TypeErrors rather than ReferenceErrors.
    expectScriptError(core(), [&] { e->setpropertyLateInt(kNullObjectAtom, 1, kTrueAtom); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { e->getpropertyLateInt(kUndefinedAtom, 1); }, BuiltinClassId::TypeError, 1010);
}

// The receiver is a Gadget, but names are resolved on the base of the environment's type. That is
// why the errors below name Widget.
TEST_P(MethodEnvTest, SuperAccessUsesTheBaseTypesBindings)
{
    OxmObject* g = atomPointer<OxmObject>(gadgetClass()->constructNoArgs());
    MethodEnv* e = gadgetClass()->ivtable()->init();
    // The rest of the test depends on this: super access from Gadget's initializer must start at
    // Widget's dispatch table.
    ASSERT_EQ(e->vtable()->base(), widgetClass()->ivtable());
    EXPECT_EQ(e->getsuper(g->atom(), publicName("g")), makeIntegerAtom(42));
    // Reading a method without calling it gives a closure object.
    Atom closure = e->getsuper(g->atom(), publicName("m"));
    ASSERT_TRUE(isObjectAtom(closure));
    EXPECT_NE(atomPointer<OxmObject>(closure)->isMethodClosure(), nullptr);
    e->setsuper(g->atom(), publicName("v"), makeIntegerAtom(1));
    EXPECT_EQ(readV(g), makeIntegerAtom(1));
    // The setter "s" stores into the value that "v" reads, so the 2 written here is seen through
    // "v" on the next line.
    e->setsuper(g->atom(), publicName("s"), makeIntegerAtom(2));
    EXPECT_EQ(e->getsuper(g->atom(), publicName("v")), makeIntegerAtom(2));
    // Slot 0 is the receiver. The count of 1 passed below covers only the 5, which "m" gives back.
    Atom argv[2] = {g->atom(), makeIntegerAtom(5)};
    EXPECT_EQ(e->callsuper(publicName("m"), 1, argv), makeIntegerAtom(5));

    // The three numbers are the errors expected on read, write and call. A 0 means that the row
    // does not try that operation.
    struct Case {
        const char* name;
        BuiltinClassId cls;
        int32_t get, set, call;
    };
    using B = BuiltinClassId;
    // For example "s" can only be written, so reading and calling it both raise 1077 and the write
    // is left out. "nope" is unknown to Widget and fails in all three ways with three different
    // numbers.
    const Case cases[] = {{"nope", B::ReferenceError, 1069, 1056, 1070},
                          {"s", B::ReferenceError, 1077, 0, 1077},
                          {"m", B::ReferenceError, 0, 1037, 0},
                          {"k", B::ReferenceError, 0, 1074, 0},
                          {"g", B::ReferenceError, 0, 1074, 0}};
    for (const Case& c : cases) {
        if (c.get) {
            expectScriptError(core(), [&] { e->getsuper(g->atom(), publicName(c.name)); }, c.cls, c.get, {c.name, "Widget"});
        }
        if (c.set) {
            expectScriptError(core(), [&] { e->setsuper(g->atom(), publicName(c.name), kTrueAtom); }, c.cls, c.set,
                              {c.name, "Widget"});
        }
        if (c.call) {
            expectScriptError(core(), [&] { e->callsuper(publicName(c.name), 0, argv); }, c.cls, c.call, {c.name, "Widget"});
        }
    }
    // A getter's result that is no function.
    expectScriptError(core(), [&] { e->callsuper(publicName("g"), 0, argv); }, BuiltinClassId::TypeError, 1006, {"value"});
}

TEST_P(MethodEnvTest, ObjectLiteralsKeepTheFirstOfARepeatedName)
{
    // Names and values alternate, and the count passed is that of pairs: six atoms, count 3. The
    // second "a" with the value 3 does not replace the 1 already stored.
    Atom pairs[] = {str("a"), makeIntegerAtom(1), str("b"), makeIntegerAtom(2), str("a"), makeIntegerAtom(3)};
    Atom made = env()->newobject(pairs, 3);
    ASSERT_TRUE(isObjectAtom(made));
    auto* o = atomPointer<OxmObject>(made);
    EXPECT_EQ(o->getAtomProperty(str("a")), makeIntegerAtom(1));
    EXPECT_EQ(o->getAtomProperty(str("b")), makeIntegerAtom(2));
    EXPECT_EQ(o->delegate(), builtinClass(BuiltinClassId::Object)->prototype());
    // A name that is an integer is refused, and so is the null string below, both with 1009.
    Atom bad[] = {makeIntegerAtom(1), kTrueAtom};
    expectScriptError(core(), [&] { env()->newobject(bad, 1); }, BuiltinClassId::TypeError, 1009);
    Atom nullName[] = {kNullStringAtom, kTrueAtom};
    expectScriptError(core(), [&] { env()->newobject(nullName, 1); }, BuiltinClassId::TypeError, 1009);
}

// Body of the inner function below. Scope 0 is what the outer function already had, the global
// object, so index 1 is the first value captured on top of it.
Atom answerSecondScope(MethodEnv* env, int32_t, Atom*) { return env->scope()->getScope(1); }

TEST_P(MethodEnvTest, FunctionsCaptureTheirOuterScopeValues)
{
    OxmObject* global = newObject();
    FunctionObject* outer = newFunction(&widgetNothing, global->atom());
    MethodEnv* e = outer->callEnv();
    MethodInfo* inner = MethodInfo::create(gc(), -1, m_pool, nullptr, 0, nullptr, nullptr);
    // The plain C++ function is installed as the method's entry, so calling the closure runs it
    // without any bytecode.
    inner->setInvokers(reinterpret_cast<MethodEntryWord>(&answerSecondScope), nullptr);
    // One captured value needs one type in the declared scope, here null for untyped. The chain
    // extends the outer function's scope types, so it describes two values in all, matching the
    // global object plus "captured".
    Traits* one[1] = {nullptr};
    inner->setDeclaredScope(ScopeTypeChain::create(gc(), nullptr, e->scope()->types(), one, 1));
    Atom captured[1] = {str("captured")};
    Atom made = e->newfunction(inner, captured);
    ASSERT_TRUE(isObjectAtom(made));
    auto* f = dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(made));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->callEnv()->function(), f);
    // The global object comes from the outer function's scope; the caller does not pass it.
    EXPECT_EQ(f->callEnv()->globalObject(), global->atom());
    Atom argv[1] = {kUndefinedAtom};
    EXPECT_EQ(text(f->call(0, argv)), "captured");
    // Its prototype names it as the non-enumerable "constructor".
    EXPECT_EQ(f->prototype()->getAtomProperty(str("constructor")), f->atom());
    EXPECT_FALSE(f->prototype()->getAtomPropertyIsEnumerable(str("constructor")));
    EXPECT_EQ(f->delegate(), builtinClass(BuiltinClassId::Function)->prototype());
}

TEST_P(MethodEnvTest, ArgumentArrays)
{
    FunctionObject* f = newFunction(&widgetNothing);
    Atom argv[3] = {kNullObjectAtom, makeIntegerAtom(1), makeIntegerAtom(2)};
    // The count of 2 leaves out the receiver in slot 0, so the array holds 1 and 2 and not the
    // null.
    Atom arguments = f->callEnv()->createArguments(argv, 2);
    EXPECT_EQ(arrayTexts(arguments), (std::vector<std::string>{"1", "2"}));
    auto* a = atomPointer<OxmObject>(arguments);
    EXPECT_EQ(a->getAtomProperty(str("callee")), f->atom());
    EXPECT_FALSE(a->getAtomPropertyIsEnumerable(str("callee")));
    // A method of a type names a closure bound to the receiver.
    OxmObject* w = newWidget();
    MethodEnv* m = widgetMethodEnv("m");
    // Makes sure that "m" is bound to a type; the callee of such a method is a closure over the
    // receiver, unlike the plain function above.
    ASSERT_TRUE(m->method()->flags() & MethodInfo::kBound);
    argv[0] = w->atom();
    Atom callee = atomPointer<OxmObject>(m->createArguments(argv, 2))->getAtomProperty(str("callee"));
    ASSERT_TRUE(isObjectAtom(callee));
    auto* closure = dynamic_cast<MethodClosure*>(atomPointer<OxmObject>(callee));
    ASSERT_NE(closure, nullptr);
    EXPECT_EQ(closure->receiverAtom(), w->atom());
    // Rest arrays hold what lies beyond the declared parameters.
    EXPECT_EQ(arrayTexts(m->createRest(argv, 2)), (std::vector<std::string>{"1", "2"}));
    // "s" declares one parameter, which takes the 1, so only 2 is left over. With a single
    // argument nothing remains and the result is an empty array, not null.
    EXPECT_EQ(arrayTexts(widgetMethodEnv("s")->createRest(argv, 2)), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(arrayTexts(widgetMethodEnv("s")->createRest(argv, 1)).empty());
}

TEST_P(MethodEnvTest, ArgumentCountErrorNamesTheMethod)
{
    MethodEnv* s = widgetMethodEnv("s");
    std::string name = utf8Of(s->method()->getMethodName());
    // The error names the method, then the 1 argument it declares, then the 3 it was given.
    // Neither number counts the receiver.
    expectScriptError(core(), [&] { s->argcError(3); }, BuiltinClassId::ArgumentError, 1063, {name, "1", "3"});
}

TEST_P(MethodEnvTest, ConstantsAreWrittenOnlyByTheirTypesInitializer)
{
    OxmObject* w = newWidget();
    MethodEnv* init = widgetClass()->ivtable()->init();
    // The right to write a constant belongs to this one method, so the test first makes sure that
    // it holds the initializer of the object's own type.
    ASSERT_TRUE(init->method()->isInitializerOf(w->traits()));
    init->initproperty(w->atom(), publicName("k"), makeIntegerAtom(9), w->vtable());
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("k"), w->vtable()), makeIntegerAtom(9));
    // Gadget derives from Widget, but its initializer is still not the initializer of Widget's
    // type, so the write to "k" is refused.
    MethodEnv* other = gadgetClass()->ivtable()->init();
    expectScriptError(core(), [&] { other->initproperty(w->atom(), publicName("k"), kTrueAtom, w->vtable()); },
                      BuiltinClassId::ReferenceError, 1074, {"k", "Widget"});
    // A variable may be written from any initializer. The last case shows that a method stays
    // unwritable with 1037 as elsewhere.
    other->initproperty(w->atom(), publicName("v"), makeIntegerAtom(3), w->vtable());
    EXPECT_EQ(readV(w), makeIntegerAtom(3));
    expectScriptError(core(), [&] { other->initproperty(w->atom(), publicName("m"), kTrueAtom, w->vtable()); },
                      BuiltinClassId::ReferenceError, 1037);
}

TEST_P(MethodEnvTest, DeleteDescendantsFiltersAndNamespaces)
{
    MethodEnv* e = env();
    OxmObject* w = newWidget();
    OxmObject* o = newObject();
    o->setAtomProperty(str("x"), kTrueAtom);
    // A declared variable cannot be deleted, and the answer is false without an error. A property
    // added at run time can be, and the answer is true.
    EXPECT_EQ(e->delproperty(w->atom(), publicName("v")), kFalseAtom);
    EXPECT_EQ(e->delproperty(o->atom(), publicName("x")), kTrueAtom);
    EXPECT_FALSE(o->hasAtomProperty(str("x")));
    expectScriptError(core(), [&] { e->delproperty(str("s"), publicName("x")); }, BuiltinClassId::ReferenceError, 1120,
                      {"x", "String"});
    expectScriptError(core(), [&] { e->delproperty(kNullObjectAtom, publicName("x")); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { e->getdescendants(makeIntegerAtom(1), publicName("x")); }, BuiltinClassId::TypeError,
                      1016, {"Number"});
    // An ordinary object is refused as the target of a filter, while the XML object made below is
    // handed back unchanged.
    expectScriptError(core(), [&] { e->checkfilter(o->atom()); }, BuiltinClassId::TypeError, 1123, {"Object"});
    Atom xml = ClassClosure::newInstanceObject(builtinClass(BuiltinClassId::XML))->atom();
    EXPECT_EQ(e->checkfilter(xml), xml);
    Namespace* ns = core()->namespaces().newNamespace(string("urn:x"), NamespaceKind::Public, 0);
    // The namespace made above is not itself interned, so the result is compared with the interned
    // one for the same content.
    EXPECT_EQ(e->internRtns(ns->toAtom()), core()->namespaces().internNamespace(ns));
    // A string holding the URI is not accepted in place of a namespace object.
    expectScriptError(core(), [&] { e->internRtns(str("urn:x")); }, BuiltinClassId::TypeError, 1080);
}

// The scope object for a caught exception gets the Object prototype as its delegate when its type
// is Object. With another type, such as Widget here, it is an instance of that type with no
// delegate.
TEST_P(MethodEnvTest, CatchScopes)
{
    Atom plain = env()->newcatch(builtinClass(BuiltinClassId::Object)->ivtable()->traits());
    ASSERT_TRUE(isObjectAtom(plain));
    EXPECT_EQ(atomPointer<OxmObject>(plain)->delegate(), builtinClass(BuiltinClassId::Object)->prototype());
    Traits* widget = widgetClass()->ivtable()->traits();
    Atom typed = env()->newcatch(widget);
    ASSERT_TRUE(isObjectAtom(typed));
    EXPECT_EQ(atomPointer<OxmObject>(typed)->traits(), widget);
    EXPECT_EQ(atomPointer<OxmObject>(typed)->delegate(), nullptr);
}

TEST_P(MethodEnvTest, ForInGivesOwnNamesThenThePrototypes)
{
    MethodEnv* e = env();
    OxmObject* prototype = newObject();
    prototype->setAtomProperty(str("x"), makeIntegerAtom(1));
    prototype->setAtomProperty(str("y"), makeIntegerAtom(2));
    OxmObject* o = OxmObject::create(gc(), builtinClass(BuiltinClassId::Object)->ivtable(), prototype);
    // "x" now exists both here and on the prototype. The walk does not hide the inherited one, so
    // "x" is reported twice.
    o->setAtomProperty(str("x"), makeIntegerAtom(3));
    // A multiset keeps the repeated "x" and leaves open the order of names within one object. The
    // order between objects is checked through 'owners'.
    std::multiset<std::string> names;
    std::vector<Atom> owners;
    Atom object = o->atom();
    int32_t index = 0;
    // hasnext2 changes both arguments. The index moves on within one object, and when its names
    // run out the object is replaced by its prototype. The name must therefore be read from the
    // updated pair, and at the end the pair is null and 0.
    while (e->hasnext2(object, index)) {
        names.insert(text(e->nextname(object, index)));
        owners.push_back(object);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"x", "x", "y"}));
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[0], o->atom());   // own names first
    EXPECT_EQ(owners[1], prototype->atom());
    EXPECT_EQ(object, kNullObjectAtom);
    EXPECT_EQ(index, 0);

    // Index 0 stands before the first name: nextname gives the null string and nextvalue
    // undefined. With a real index, null and undefined objects raise errors instead, as shown
    // below.
    EXPECT_EQ(e->nextname(o->atom(), 0), kNullStringAtom);
    EXPECT_EQ(e->nextvalue(o->atom(), 0), kUndefinedAtom);
    EXPECT_EQ(e->nextnameindex(kNullObjectAtom, 0), 0);
    EXPECT_EQ(e->nextnameindex(o->atom(), -1), 0);
    expectScriptError(core(), [&] { e->nextname(kNullObjectAtom, 1); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { e->nextvalue(kUndefinedAtom, 1); }, BuiltinClassId::TypeError, 1010);

    // A namespace enumerates its URI and prefix; a primitive its class prototype.
    Atom ns = core()->namespaces().getPublicNamespace(0)->toAtom();
    EXPECT_EQ(e->nextnameindex(ns, 0), 1);
    EXPECT_EQ(text(e->nextname(ns, 1)), "uri");
    builtinClass(BuiltinClassId::String)->prototype()->setAtomProperty(str("p"), kTrueAtom);
    // The string itself is not enumerated. After the first step 'object' has been replaced by the
    // String prototype, where "p" was just added.
    object = str("abc");
    index = 0;
    ASSERT_TRUE(e->hasnext2(object, index));
    EXPECT_EQ(object, builtinClass(BuiltinClassId::String)->prototype()->atom());
    EXPECT_EQ(text(e->nextname(object, index)), "p");
    Atom nothing = kUndefinedAtom;
    // Starts from 3 so that the check can see the index being reset to 0 when there is nothing to
    // enumerate.
    index = 3;
    EXPECT_FALSE(e->hasnext2(nothing, index));
    EXPECT_EQ(index, 0);
}

// Compares a weak closure with the strong one while the receiver lives, then lets the receiver be
// collected and checks what the weak closure answers.
TEST_P(MethodEnvTest, WeakClosuresDoNotKeepTheirReceiver)
{
    OxmObject* w = newWidget();
    // Until this slot is cleared it keeps the receiver alive, so the checks before the collection
    // cannot be upset by an early one.
    m_rooted[11] = w;
    auto* strong = dynamic_cast<MethodClosure*>(atomPointer<OxmObject>(m_toplevel->getProperty(w->atom(), publicName("m"), w->vtable())));
    ASSERT_NE(strong, nullptr);
    MethodClosure* weak = strong->weaken();
    ASSERT_NE(weak, strong);
    // Weakening a closure that is already weak gives the same object back.
    EXPECT_EQ(weak->weaken(), weak);
    EXPECT_TRUE(weak->isLive());
    EXPECT_EQ(weak->receiverAtom(), w->atom());
    EXPECT_TRUE(weak->equals(strong));
    Atom argv[2] = {kUndefinedAtom, makeIntegerAtom(7)};
    EXPECT_EQ(weak->call(1, argv), makeIntegerAtom(7));
    // Called without arguments "m" gives back its receiver. The result is the bound Widget, so the
    // null passed as receiver is ignored.
    EXPECT_EQ(weak->callWith(kNullObjectAtom, 0, nullptr), w->atom());
    // The closure is rooted before the receiver's root is dropped, so that the collection takes
    // the Widget and leaves the closure to be examined.
    m_rooted[7] = weak;
    m_rooted[11] = nullptr;
    w = nullptr;
    strong = nullptr;
    // The stack is not scanned, because an old copy of the Widget's address there could keep it
    // alive and make the test depend on the compiler.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(weak->isLive());
    EXPECT_EQ(weak->receiverAtom(), kNullObjectAtom);
    argv[0] = kUndefinedAtom;
    // With its receiver gone the call does nothing and gives undefined, where the same argument
    // gave 7 before.
    EXPECT_EQ(weak->call(1, argv), kUndefinedAtom);
    // A closure over a primitive has nothing to hold weakly.
    MethodClosure* overNumber = MethodClosure::create(builtinClass(BuiltinClassId::MethodClosure), widgetMethodEnv("m"),
                                                      makeIntegerAtom(1));
    EXPECT_EQ(overNumber->weaken(), overNumber);
}

TEST_P(MethodEnvTest, FunctionAndMethodClosureClasses)
{
    Traits* ctraits = m_pool->getClassTraits(m_functionLikeIndex);
    DispatchTable* cvtable = classTablesOf(ctraits);
    // The space is reserved for the full C++ class and the object is built in place on it; the
    // size must name the class that is constructed.
    auto* functionClass = new (OxmObject::allocate(gc(), cvtable, sizeof(FunctionClass))) FunctionClass(cvtable);
    m_rooted[11] = functionClass;
    // Nothing here registers the class by hand, so its construction must have made it the
    // toplevel's function class.
    EXPECT_EQ(m_toplevel->functionClass(), functionClass);
    ASSERT_NE(functionClass->prototype(), nullptr);
    EXPECT_NE(dynamic_cast<FunctionObject*>(functionClass->prototype()), nullptr);
    EXPECT_EQ(functionClass->prototype()->delegate(), builtinClass(BuiltinClassId::Object)->prototype());
    Atom argv[2] = {kNullObjectAtom, str("return 1")};
    // Source text cannot be compiled into a function, so one argument raises an EvalError. Without
    // arguments the class makes an empty function object.
    expectScriptError(core(), [&] { functionClass->construct(1, argv); }, BuiltinClassId::EvalError, 1066);
    Atom empty = functionClass->construct(0, argv);
    ASSERT_TRUE(isObjectAtom(empty));
    EXPECT_NE(dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(empty)), nullptr);

    DispatchTable* closureTables = classTablesOf(ctraits);
    auto* closureClass = new (OxmObject::allocate(gc(), closureTables, sizeof(MethodClosureClass))) MethodClosureClass(closureTables);
    EXPECT_NE(dynamic_cast<FunctionObject*>(closureClass->prototype()), nullptr);
    // Method closures cannot be made from script: constructing or calling the class gives null and
    // raises no error.
    EXPECT_EQ(closureClass->construct(0, argv), kNullObjectAtom);
    EXPECT_EQ(closureClass->call(1, argv), kNullObjectAtom);
}

QX_CORE_TEST_MODES(MethodEnvTest);

} // namespace
} // namespace qorex::test
