// Toplevel property access on atoms by binding, the instanceof and in
// operators, the types and tables of atoms.

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/NamespaceSet.h"

namespace qorex::test {
namespace {

using ToplevelPropertiesTest = WidgetToplevelTest;

// Tests how the Toplevel reads, writes and queries properties on atoms, from typed objects with
// bindings to primitives that rely on their class prototype. The access calls take the receiver's
// atom, a name and the receiver's dispatch table, and their outcome depends on the kind of binding
// the name resolves to. Later tests cover the mapping from atoms to tables, traits and prototypes,
// ambiguous names, the instanceof and in operators, and the XML name checks. Failures are checked
// by error class and number, often with the names the message carries.
TEST_P(ToplevelPropertiesTest, ReadsFollowTheBindingKind)
{
    OxmObject* w = newWidget();
    // The value also feeds the accessor gs: its getter returns what v holds, so both read as 7.
    writeV(w, makeIntegerAtom(7));
    DispatchTable* vt = w->vtable();
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("v"), vt), makeIntegerAtom(7));
    // Takes the slot index from the binding and compares with the slot itself, so the check
    // doesn't depend on the value the constant was given.
    Binding k = m_toplevel->getBindingChecked(w->traits(), publicName("k"));
    ASSERT_EQ(bindingKind(k), BindingKind::Const);
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("k"), vt), w->getSlotAtom(bindingIndex(k)));
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("g"), vt), makeIntegerAtom(42));
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("gs"), vt), makeIntegerAtom(7));
    // A method reads as its closure bound to the receiver, the same one while it lives.
    Atom m = m_toplevel->getProperty(w->atom(), publicName("m"), vt);
    // The tag is checked first because atomPointer is only meaningful on an atom that holds an
    // object.
    ASSERT_TRUE(isObjectAtom(m));
    auto* closure = dynamic_cast<MethodClosure*>(atomPointer<OxmObject>(m));
    ASSERT_NE(closure, nullptr);
    EXPECT_EQ(closure->receiverAtom(), w->atom());
    EXPECT_EQ(m_toplevel->getProperty(w->atom(), publicName("m"), vt), m);

    // A property that exists but has only a setter raises 1077, which differs from the 1069 of a
    // name that isn't there.
    expectScriptError(core(), [&] { m_toplevel->getProperty(w->atom(), publicName("s"), vt); },
                      BuiltinClassId::ReferenceError, 1077, {"s", "Widget"});
    expectScriptError(core(), [&] { m_toplevel->getProperty(w->atom(), publicName("nope"), vt); },
                      BuiltinClassId::ReferenceError, 1069, {"nope", "Widget"});
}

TEST_P(ToplevelPropertiesTest, WritesFollowTheBindingKind)
{
    OxmObject* w = newWidget();
    DispatchTable* vt = w->vtable();
    struct Case {
        const char* name;
        int32_t error;   // 0: the write lands in v
    };
    // The writable names v, s and gs all store into v. A constant and a getter without a setter
    // share 1074, a method gives 1037, and a name with no binding gives 1056, since these
    // instances take no new properties.
    const Case cases[] = {{"v", 0}, {"s", 0}, {"gs", 0}, {"k", 1074}, {"g", 1074}, {"m", 1037}, {"nope", 1056}};
    int32_t value = 0;
    for (const Case& c : cases) {
        // Each case writes its own number (v gets 1, s gets 2, gs gets 3), so a setter that did
        // nothing would leave the earlier value and fail the check.
        Atom a = makeIntegerAtom(++value);
        if (c.error) {
            expectScriptError(core(), [&] { m_toplevel->setProperty(w->atom(), publicName(c.name), a, vt); },
                              BuiltinClassId::ReferenceError, c.error, {c.name, "Widget"});
        } else {
            m_toplevel->setProperty(w->atom(), publicName(c.name), a, vt);
            EXPECT_EQ(readV(w), a) << c.name;
        }
    }
    // Kind 4 has nothing to write.
    m_toplevel->setPropertyWithBinding(w->atom(), publicName("v"), makeIntegerAtom(99), vt, Binding(4));
    EXPECT_NE(readV(w), makeIntegerAtom(99));
}

TEST_P(ToplevelPropertiesTest, PrimitivesReadThroughTheirClassPrototype)
{
    OxmObject* stringPrototype = builtinClass(BuiltinClassId::String)->prototype();
    // Added to the prototype object at run time, so the name is found by walking the prototype
    // chain and not as a binding of String.
    stringPrototype->setAtomProperty(str("shared"), makeIntegerAtom(3));
    Atom s = str("abc");
    // A string atom carries no table of its own; it gets the instance table of its class, which
    // the calls below need.
    DispatchTable* vt = m_toplevel->vtableOf(s);
    EXPECT_EQ(vt, builtinClass(BuiltinClassId::String)->ivtable());
    EXPECT_EQ(m_toplevel->getProperty(s, publicName("shared"), vt), makeIntegerAtom(3));
    // Object's prototype is further up the chain.
    builtinClass(BuiltinClassId::Object)->prototype()->setAtomProperty(str("everywhere"), makeIntegerAtom(4));
    EXPECT_EQ(m_toplevel->getPublicProperty(s, string("everywhere")), makeIntegerAtom(4));
    // hasProperty follows the same chain as a read, but answers false for an absent name where
    // getProperty raises 1069.
    EXPECT_TRUE(m_toplevel->hasProperty(s, publicName("shared"), vt));
    EXPECT_FALSE(m_toplevel->hasProperty(s, publicName("absent"), vt));
    expectScriptError(core(), [&] { m_toplevel->getProperty(s, publicName("absent"), vt); },
                      BuiltinClassId::ReferenceError, 1069, {"absent", "String"});
    // Being readable through the prototype doesn't make a name writable on a primitive: "shared"
    // reads as 3 above, yet the write raises 1056.
    expectScriptError(core(), [&] { m_toplevel->setProperty(s, publicName("shared"), kTrueAtom, vt); },
                      BuiltinClassId::ReferenceError, 1056, {"shared", "String"});
    // An integer atom is reported under the class Number, as there is no separate integer class in
    // these messages.
    expectScriptError(core(), [&] { m_toplevel->setPublicProperty(makeIntegerAtom(1), string("x"), kTrueAtom); },
                      BuiltinClassId::ReferenceError, 1056, {"x", "Number"});
}

TEST_P(ToplevelPropertiesTest, TablesAndTypesOfAtoms)
{
    struct Case {
        Atom value;
        BuiltinClassId cls;
    };
    // Integer and double atoms have different representations but must map to the same class. The
    // namespace atom is put together by hand: or-ing the tag into the pointer needs the pointer's
    // tag bits to be zero.
    const Case cases[] = {{kTrueAtom, BuiltinClassId::Boolean}, {kFalseAtom, BuiltinClassId::Boolean},
                          {str("s"), BuiltinClassId::String},   {makeIntegerAtom(-5), BuiltinClassId::Number},
                          {core()->doubleToAtom(2.5), BuiltinClassId::Number},
                          {Atom(core()->namespaces().getPublicNamespace(0)) | AtomTag::kNamespace, BuiltinClassId::Namespace}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_toplevel->vtableOf(c.value), builtinClass(c.cls)->ivtable()) << c.value;
        EXPECT_EQ(m_toplevel->toTraits(c.value), instanceTraitsOf(c.cls)) << c.value;
        EXPECT_EQ(m_toplevel->toPrototype(c.value), builtinClass(c.cls)->prototype()) << c.value;
    }
    OxmObject* w = newWidget();
    // For an object the table comes from the object itself, not from a lookup by atom type.
    EXPECT_EQ(m_toplevel->vtableOf(w->atom()), w->vtable());
    // Null exists once per pointer tag, and each form must give 1009; undefined alone gives 1010.
    for (Atom nullish : {kNullObjectAtom, kNullStringAtom, kNullNamespaceAtom, kUndefinedAtom}) {
        int32_t id = nullish == kUndefinedAtom ? 1010 : 1009;
        expectScriptError(core(), [&] { m_toplevel->vtableOf(nullish); }, BuiltinClassId::TypeError, id);
        expectScriptError(core(), [&] { m_toplevel->toTraits(nullish); }, BuiltinClassId::TypeError, id);
        expectScriptError(core(), [&] { m_toplevel->toClassITraits(nullish); }, BuiltinClassId::TypeError, id);
    }
    // For a class object the result is the traits of its instances, not those of the class object
    // itself.
    EXPECT_EQ(m_toplevel->toClassITraits(widgetClass()->atom()), w->traits());
    // A value that is no object fails with 1009, the number used for null, while an object that
    // isn't a class fails with 1041.
    expectScriptError(core(), [&] { m_toplevel->toClassITraits(str("Widget")); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { m_toplevel->toClassITraits(w->atom()); }, BuiltinClassId::TypeError, 1041);
}

TEST_P(ToplevelPropertiesTest, BindingsThroughANamespaceSetCanBeAmbiguous)
{
    Traits* widget = newWidget()->traits();
    // Interned so that it is the same namespace as the one the widget's second q was declared in;
    // bindings match on namespace as well as name.
    Namespace* pkg = core()->namespaces().internNamespace(core()->namespaces().newNamespace(string("pkg"), NamespaceKind::Public, 0));
    // Both namespaces in the set have a q on the widget, so resolving it must raise 1008 and not
    // pick the first match.
    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setNamespace(gc(), 0, publicNs());
    both->setNamespace(gc(), 1, pkg);
    Multiname q(both, string("q"));
    expectScriptError(core(), [&] { m_toplevel->getBindingChecked(widget, q); }, BuiltinClassId::TypeError, 1008);
    // With a single namespace the same name is unambiguous.
    EXPECT_EQ(bindingKind(m_toplevel->getBindingChecked(widget, Multiname(pkg, string("q")))), BindingKind::Var);
    // A set of several namespaces is no error in itself: v is found through only one of them.
    Multiname v(both, string("v"));
    EXPECT_EQ(bindingKind(m_toplevel->getBindingChecked(widget, v)), BindingKind::Var);
    // Names that are never bound statically.
    Multiname attribute = publicName("v");
    attribute.setAttribute(true);
    EXPECT_EQ(m_toplevel->getBindingChecked(widget, attribute), kNoBinding);
    // Null traits are accepted and simply have no bindings.
    EXPECT_EQ(m_toplevel->getBindingChecked(nullptr, publicName("v")), kNoBinding);
    // The optional last argument receives the traits that declare the binding; it starts as null
    // so that the check proves it was written.
    Traits* declarer = nullptr;
    m_toplevel->getBindingChecked(widget, publicName("m"), &declarer);
    EXPECT_EQ(declarer, widget);
}

TEST_P(ToplevelPropertiesTest, InstanceOfFollowsThePrototypeChain)
{
    OxmObject* w = newWidget();
    ClassClosure* object = builtinClass(BuiltinClassId::Object);
    // The right side's prototype is searched for along the left value's chain. A widget passes its
    // own class's prototype first and then Object's, so both checks hold.
    EXPECT_TRUE(m_toplevel->instanceOf(w->atom(), widgetClass()->atom()));
    EXPECT_TRUE(m_toplevel->instanceOf(w->atom(), object->atom()));
    EXPECT_FALSE(m_toplevel->instanceOf(newObject()->atom(), widgetClass()->atom()));
    // A primitive has no chain of its own and starts at its class's prototype, here Number's.
    EXPECT_TRUE(m_toplevel->instanceOf(makeIntegerAtom(5), builtinClass(BuiltinClassId::Number)->atom()));
    EXPECT_FALSE(m_toplevel->instanceOf(makeIntegerAtom(5), builtinClass(BuiltinClassId::String)->atom()));
    // Null is an instance of nothing and gives false, but undefined on the left raises 1010.
    EXPECT_FALSE(m_toplevel->instanceOf(kNullObjectAtom, object->atom()));
    expectScriptError(core(), [&] { m_toplevel->instanceOf(kUndefinedAtom, object->atom()); }, BuiltinClassId::TypeError,
                      1010);
    // The right side must be a class or a function; an ordinary instance fails with 1040 just as a
    // number does.
    expectScriptError(core(), [&] { m_toplevel->instanceOf(w->atom(), w->atom()); }, BuiltinClassId::TypeError, 1040);
    expectScriptError(core(), [&] { m_toplevel->instanceOf(w->atom(), makeIntegerAtom(1)); }, BuiltinClassId::TypeError,
                      1040);
    // A function's prototype counts too.
    FunctionObject* f = newFunction(&widgetNothing);
    // The argument count passed below is 0 although the array holds one atom, so this atom isn't
    // counted as an argument.
    Atom argv[1] = {kUndefinedAtom};
    Atom made = f->construct(0, argv);
    // Holds because the constructed object's chain starts at the function's prototype.
    EXPECT_TRUE(m_toplevel->instanceOf(made, f->atom()));
}

TEST_P(ToplevelPropertiesTest, InOperatorAsksBindingsIndexesAndTheChain)
{
    OxmObject* w = newWidget();
    OxmObject* o = newObject();
    // Stored under an index, yet the cases below find it both by the integer 2 and by the text
    // "2".
    o->setUintProperty(2, kTrueAtom);
    // A negative number is no index, so it is stored as text here, and the integer -1 must be
    // turned into "-1" to find it.
    o->setAtomProperty(str("-1"), kTrueAtom);
    builtinClass(BuiltinClassId::Object)->prototype()->setAtomProperty(str("inherited"), kTrueAtom);
    struct Case {
        Atom name;
        Atom object;
        bool in;
    };
    // Bound names such as v and m count without any dynamic property. "inherited" sits on Object's
    // prototype, so plain objects, widgets and even a string primitive reach it.
    const Case cases[] = {
        {str("v"), w->atom(), true},            {str("m"), w->atom(), true},
        {str("zz"), w->atom(), false},          {makeIntegerAtom(2), o->atom(), true},
        {makeIntegerAtom(3), o->atom(), false}, {str("2"), o->atom(), true},
        {makeIntegerAtom(-1), o->atom(), true}, {str("inherited"), o->atom(), true},
        {str("inherited"), w->atom(), true},    {str("inherited"), str("abc"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_toplevel->inOperator(c.name, c.object), booleanAtom(c.in)) << text(c.name);
    expectScriptError(core(), [&] { m_toplevel->inOperator(str("v"), kNullObjectAtom); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { m_toplevel->inOperator(str("v"), kUndefinedAtom); }, BuiltinClassId::TypeError, 1010);
}

TEST_P(ToplevelPropertiesTest, DefaultXmlNamespaceMustBeSet)
{
    // Without frames the public namespace is in effect.
    EXPECT_EQ(m_toplevel->defaultXmlNamespaceOrThrow(), core()->namespaces().getPublicNamespace(0));
    // A method whose scope names none.
    MethodEnv* env = widgetClass()->ivtable()->init();
    // Stops the test before the frame is entered, so an early return can't leave the core with an
    // entered frame.
    ASSERT_NE(env, nullptr);
    MethodFrame frame;
    frame.enter(core(), env);
    expectScriptError(core(), [&] { m_toplevel->defaultXmlNamespaceOrThrow(); }, BuiltinClassId::TypeError, 1082);
    // Pairs with enter: the frame is a local and must be left before its storage ends.
    frame.exit(core());
}

TEST_P(ToplevelPropertiesTest, AttributeNamesNeedTheXmlClasses)
{
    // Null raises 1010 here like undefined does, unlike the 1009 it gets in the table and traits
    // lookups. Booleans and numbers are refused in the same way.
    for (Atom value : {kNullObjectAtom, kUndefinedAtom, kTrueAtom, makeIntegerAtom(1), core()->doubleToAtom(0.5)})
        expectScriptError(core(), [&] { m_toplevel->toAttributeName(value); }, BuiltinClassId::TypeError, 1010);
    // A string gets past that first check and fails with a different class and number.
    expectScriptError(core(), [&] { m_toplevel->toAttributeName(str("a")); }, BuiltinClassId::VerifyError, 1107);
}

QX_CORE_TEST_MODES(ToplevelPropertiesTest);

} // namespace
} // namespace qorex::test
