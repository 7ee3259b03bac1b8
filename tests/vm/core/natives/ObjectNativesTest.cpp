// The Object class object and its natives over objects and primitives.

#include "tests/vm/core/toplevel/MiniToplevel.h"

#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/classes/ObjectClass.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinType.h"

namespace qorex::test {
namespace {

// Runs the Object natives over plain objects, a sealed object, primitives, null and undefined in a
// small toplevel. The base fixture supplies the toplevel and the pool, and the two overridden
// hooks add the traits the tests look up: charAt on String and a slot on the sealed class Point.
// SetUp then registers the types of the primitives, which the natives need to name a value or find
// its bindings. The small helpers make fresh values for each test, except that Point's class is
// built once and reused.
class ObjectNativesTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the calls after it work on the fixture it
        // prepares.
        MiniToplevelTest::SetUp();
        installEmptyBodies();
        registerBuiltinTypes({{BuiltinClassId::String, BuiltinType::String},
                              {BuiltinClassId::Number, BuiltinType::Number},
                              {BuiltinClassId::Boolean, BuiltinType::Boolean},
                              {BuiltinClassId::Namespace, BuiltinType::Namespace}});
    }
    // String's type binds the public method "charAt".
    std::vector<tvx::Trait> builtinInstanceTraits(BuiltinClassId id, TypeBlockBuilder& b) override
    {
        // The other built-in classes get no traits, which is why hasOwnProperty of "charAt" on the
        // number 5 is expected to be false.
        if (id == BuiltinClassId::String)
            return {TypeBlockBuilder::trait(b.pool().internPackageQName("", "charAt"), TraitKind::Method, b.method())};
        return {};
    }
    // A sealed class Point with a slot "x".
    void addTestClasses(TypeBlockBuilder& b) override
    {
        auto& p = b.pool();
        b.addClass({p.internPackageQName("", "Point"), p.internPackageQName("", "Object"), kInstanceSealed, {},
                    {TypeBlockBuilder::trait(p.internPackageQName("", "x"), TraitKind::Slot)}});
    }

    ObjectClass* objectClass() { return static_cast<ObjectClass*>(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }
    OxmObject* newObject() { return atomPointer<OxmObject>(objectClass()->constructNoArgs()); }
    OxmObject* newSealed()
    {
        // Point is the one class addTestClasses adds, so its index is kBuiltinClassCount, the
        // first after the built-in classes. A class added ahead of it would shift that index. The
        // closure is made on the first call and kept in m_rooted[2] as well as in m_point; later
        // calls give new instances of the same class.
        if (!m_point) {
            m_point = makeClass(kBuiltinClassCount, m_pool->getClassTraits(kBuiltinClassCount));
            m_rooted[2] = m_point;
        }
        return atomPointer<OxmObject>(m_point->constructNoArgs());
    }
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }
    Atom strAtom(const char* text) { return str(text)->toAtom(); }
    // The tag goes into the low bits of the pointer, which are zero because of its alignment.
    Atom nsAtom() { return Atom(core()->namespaces().getPublicNamespace(0)) | AtomTag::kNamespace; }

    ClassClosure* m_point = nullptr;
};

TEST_P(ObjectNativesTest, ObjectOfAValueIsTheValueAndOfNothingANewObject)
{
    ObjectClass* cls = objectClass();
    EXPECT_EQ(m_toplevel->objectClass(), cls);
    // Calling Object(x) and constructing new Object(x) must agree, so both run through the same
    // checks.
    for (bool construct : {false, true}) {
        auto apply = [&](int32_t argc, Atom arg) {
            // argv[0] is the receiver and is not counted in argc, so the first real argument is
            // argv[1]. With argc 0 the second element is there but is no argument.
            Atom argv[2] = {cls->atom(), arg};
            return construct ? cls->construct(argc, argv) : cls->call(argc, argv);
        };
        Atom five = makeIntegerAtom(5);
        EXPECT_EQ(apply(1, five), five) << construct;
        // strAtom interns its text, so both calls yield the same String and comparing atoms is
        // enough.
        EXPECT_EQ(apply(1, strAtom("s")), strAtom("s")) << construct;
        // No argument, undefined and null each lead to a new plain object, recognised by its
        // delegate, Object's prototype, and by the instance traits.
        for (auto [argc, arg] : {std::pair{0, kUndefinedAtom}, std::pair{1, kUndefinedAtom}, std::pair{1, kNullObjectAtom}}) {
            Atom made = apply(argc, arg);
            ASSERT_TRUE(isObjectAtom(made)) << construct << " " << argc;
            EXPECT_EQ(atomPointer<OxmObject>(made)->delegate(), cls->prototype());
            EXPECT_EQ(atomPointer<OxmObject>(made)->traits(), cls->ivtable()->traits());
        }
    }
}

TEST_P(ObjectNativesTest, HasOwnPropertySeesBindingsAndOwnDynamicPropertiesOnly)
{
    ObjectClass* cls = objectClass();
    OxmObject* o = newObject();
    o->setAtomProperty(strAtom("a"), makeIntegerAtom(1));
    // A property really named "null" lets the null-name row below come out true: a null name is
    // looked up as that text.
    o->setAtomProperty(strAtom("null"), makeIntegerAtom(2));
    // Set on the prototype, so a lookup that followed the delegate chain would wrongly find it on
    // o.
    cls->prototype()->setAtomProperty(strAtom("inherited"), makeIntegerAtom(3));
    struct Case {
        Atom value;
        const char* name;   // null: a null name, the text "null"
        bool expected;
    };
    // Bindings of the value's type count as its own: the slot "x" of the sealed object, and
    // "charAt" of a string. Null and undefined give false and raise no error.
    const Case cases[] = {
        {o->atom(), "a", true},           {o->atom(), "b", false},
        {o->atom(), nullptr, true},       {o->atom(), "inherited", false},
        {newSealed()->atom(), "x", true}, {newSealed()->atom(), "a", false},
        {strAtom("abc"), "charAt", true}, {strAtom("abc"), "a", false},
        {makeIntegerAtom(5), "charAt", false}, {kNullObjectAtom, "a", false},
        {kUndefinedAtom, "a", false},
    };
    for (const Case& c : cases) {
        // The names are new strings, not the interned ones the properties were set with, so the
        // lookup has to go by content and not by pointer.
        EXPECT_EQ(cls->_hasOwnProperty(c.value, c.name ? core()->strings().newStringLatin1(c.name) : nullptr), c.expected)
            << (c.name ? c.name : "(null)");
    }
}

TEST_P(ObjectNativesTest, EnumerabilityIsTheObjectsOwnAndNamespacesShowUriAndPrefix)
{
    ObjectClass* cls = objectClass();
    OxmObject* o = newObject();
    o->setAtomProperty(strAtom("a"), makeIntegerAtom(1));
    EXPECT_TRUE(cls->_propertyIsEnumerable(o->atom(), str("a")));
    // Clearing the flag hides "a" from enumeration but does not delete it. As "a" is the one
    // dynamic property of o, next(0) then finds nothing to visit and returns 0, and setting the
    // flag again brings it back.
    cls->_setPropertyIsEnumerable(o->atom(), str("a"), false);
    EXPECT_FALSE(cls->_propertyIsEnumerable(o->atom(), str("a")));
    EXPECT_TRUE(cls->_hasOwnProperty(o->atom(), str("a")));   // still there, only hidden
    EXPECT_EQ(o->dynamicPropertyTable()->next(0), 0);
    cls->_setPropertyIsEnumerable(o->atom(), str("a"), true);
    EXPECT_TRUE(cls->_propertyIsEnumerable(o->atom(), str("a")));

    // Namespaces report "uri" and "prefix" as enumerable although no flag was ever set; other
    // names are false. The same name on a string or on undefined is false too, with no error.
    // "prefix" is passed as a string that is not interned, so it must match by content.
    EXPECT_TRUE(cls->_propertyIsEnumerable(nsAtom(), str("uri")));
    EXPECT_TRUE(cls->_propertyIsEnumerable(nsAtom(), core()->strings().newStringLatin1("prefix")));
    EXPECT_FALSE(cls->_propertyIsEnumerable(nsAtom(), str("a")));
    EXPECT_FALSE(cls->_propertyIsEnumerable(strAtom("uri"), str("uri")));
    EXPECT_FALSE(cls->_propertyIsEnumerable(kUndefinedAtom, str("uri")));
}

TEST_P(ObjectNativesTest, OnlyObjectsTakeAnEnumerableFlag)
{
    ObjectClass* cls = objectClass();
    // The error names the property and the type of the value, and a null name appears as "null".
    // The sealed object is refused as well: "x" exists there, but as a slot and not as a dynamic
    // property.
    expectScriptError(core(), [&] { cls->_setPropertyIsEnumerable(makeIntegerAtom(5), str("foo"), false); },
                      BuiltinClassId::ReferenceError, 1056, {"foo", "Number"});
    expectScriptError(core(), [&] { cls->_setPropertyIsEnumerable(strAtom("s"), nullptr, true); },
                      BuiltinClassId::ReferenceError, 1056, {"null", "String"});
    expectScriptError(core(), [&] { cls->_setPropertyIsEnumerable(newSealed()->atom(), str("x"), false); },
                      BuiltinClassId::ReferenceError, 1056);
}

TEST_P(ObjectNativesTest, PrototypesAreFoundAlongTheDelegateChain)
{
    ObjectClass* cls = objectClass();
    Atom objectPrototype = cls->prototype()->atom();
    OxmObject* middle = newObject();
    OxmObject* leaf = newObject();
    // The chain is now leaf, middle, Object's prototype, since newObject gave middle that
    // prototype as its delegate.
    leaf->setDelegate(middle);
    Atom stringPrototype = m_toplevel->getBuiltinClass(BuiltinClassId::String)->prototype()->atom();
    struct Case {
        Atom prototype;
        Atom value;
        bool expected;
    };
    // The search starts at the value's delegate and not at the value, so leaf is no prototype of
    // itself. A primitive starts at the prototype of its class: "s" finds String's, and 5 reaches
    // Object's but not String's. Null and undefined as values, or a number in the prototype's
    // place, give false.
    const Case cases[] = {
        {middle->atom(), leaf->atom(), true},      {objectPrototype, leaf->atom(), true},
        {leaf->atom(), middle->atom(), false},     {leaf->atom(), leaf->atom(), false},
        {stringPrototype, strAtom("s"), true},     {objectPrototype, makeIntegerAtom(5), true},
        {stringPrototype, makeIntegerAtom(5), false}, {objectPrototype, kNullObjectAtom, false},
        {objectPrototype, kUndefinedAtom, false},  {makeIntegerAtom(5), leaf->atom(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cls->_isPrototypeOf(c.prototype, c.value), c.expected) << utf8Of(core()->atomToString(c.value));
}

TEST_P(ObjectNativesTest, ToStringNamesTheTypeOfAnyValue)
{
    ObjectClass* cls = objectClass();
    // An integer atom and a boxed double must both read as Number, though they are stored
    // differently. The sealed object shows that the name comes from the value's own class and not
    // from its base, Object.
    const std::pair<Atom, const char*> cases[] = {{newObject()->atom(), "[object Object]"},
                                                  {makeIntegerAtom(5), "[object Number]"},
                                                  {core()->doubleToAtom(0.5), "[object Number]"},
                                                  {strAtom("s"), "[object String]"},
                                                  {kTrueAtom, "[object Boolean]"},
                                                  {nsAtom(), "[object Namespace]"},
                                                  {newSealed()->atom(), "[object Point]"}};
    for (auto [value, text] : cases)
        EXPECT_EQ(utf8Of(cls->_toString(value)), text);
    // Unlike _hasOwnProperty, which answers false for both, _toString raises an error, with 1009
    // for null and 1010 for undefined.
    expectScriptError(core(), [&] { cls->_toString(kNullObjectAtom); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { cls->_toString(kUndefinedAtom); }, BuiltinClassId::TypeError, 1010);
}

QX_CORE_TEST_MODES(ObjectNativesTest);

} // namespace
} // namespace qorex::test
