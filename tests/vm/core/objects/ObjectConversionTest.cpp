// Objects converted to primitives through valueOf and toString, the core's
// operators on objects, and the type tests.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "vm/core/objects/BindingAccess.h"

namespace qorex::test {
namespace {

using ObjectConversionTest = ObjectTest;

// Conversions are driven by planting NativeFunction objects as valueOf and toString, on a Dyn
// prototype or on the instance itself. Each function answers a fixed atom, counts its calls and
// records its receiver, so the checks see the order of the attempts as well as the result. The
// second test covers calling, constructing and typeof on objects, and the third runs isType over a
// table of atoms and types. Objects come from the fixture's makeClass and newInstance, and no
// script method runs.
TEST_P(ObjectConversionTest, DefaultValueTriesValueOfThenToString)
{
    ClassClosure* dyn = makeClass(type(kDyn));
    OxmObject* o = newInstance(dyn);
    NativeFunction* valueOf = function(kNullObjectAtom);   // null has the object tag: not accepted
    NativeFunction* toString = function(str("text"));
    dyn->prototype()->setAtomProperty(str("valueOf"), valueOf->atom());
    dyn->prototype()->setAtomProperty(str("toString"), toString->atom());

    EXPECT_EQ(core()->toPrimitive(o->atom()), str("text"));
    EXPECT_EQ(valueOf->calls, 1);
    EXPECT_EQ(valueOf->receiver, o->atom());
    EXPECT_EQ(toString->calls, 1);
    EXPECT_EQ(utf8Of(core()->atomToString(o->atom())), "text");
    EXPECT_EQ(valueOf->calls, 1);   // the string hint stops at toString
    // Comparing with a string reduces the object by valueOf first, whose null is refused again, so
    // toString's "text" is what gets compared.
    EXPECT_EQ(core()->equals(o->atom(), str("text")), kTrueAtom);

    // valueOf answering a number decides the number conversions and ==.
    o->setAtomProperty(str("valueOf"), function(integer(3))->atom());
    EXPECT_EQ(core()->atomToNumber(o->atom()), 3.0);
    // The object becomes 3 and the string "3" becomes the number 3, so the result holds with the
    // object on the right-hand side too.
    EXPECT_EQ(core()->equals(str("3"), o->atom()), kTrueAtom);
    EXPECT_EQ(core()->equals(o->atom(), integer(3)), kTrueAtom);
    EXPECT_EQ(core()->compareLessThan(o->atom(), integer(4)), kTrueAtom);
    // Null equals only null and undefined, so an object with a working valueOf still differs from
    // it.
    EXPECT_EQ(core()->equals(o->atom(), kNullObjectAtom), kFalseAtom);

    // Both answering objects: TypeError 1050.
    o->setAtomProperty(str("valueOf"), o->atom());
    // A function answering the object itself gives no primitive, which forces the fallback to
    // toString.
    o->setAtomProperty(str("valueOf"), function(o->atom())->atom());
    o->setAtomProperty(str("toString"), function(o->atom())->atom());
    expectScriptError(core(), [&] { core()->toPrimitive(o->atom()); }, BuiltinClassId::TypeError, 1050, {"Dyn"});
    expectScriptError(core(), [&] { core()->atomToString(o->atom()); }, BuiltinClassId::TypeError, 1050);
}

TEST_P(ObjectConversionTest, PlainObjectsAreNotCallable)
{
    OxmObject* o = newInstance(makeClass(type(kDyn)));
    // argv[0] is the receiver and is not counted: the call below passes 1 for the single argument
    // in argv[1].
    Atom argv[2] = {kNullObjectAtom, integer(1)};
    expectScriptError(core(), [&] { o->call(1, argv); }, BuiltinClassId::TypeError, 1006, {"value"});
    expectScriptError(core(), [&] { o->construct(0, argv); }, BuiltinClassId::TypeError, 1007);
    o->setAtomProperty(str("notFunction"), integer(1));
    // The property is found here; its value, the integer 1, is what cannot be called.
    expectScriptError(core(), [&] { callPropertyByBinding(o, publicName("notFunction"), 0, argv); },
                      BuiltinClassId::TypeError, 1006);
    NativeFunction* f = function(integer(7));
    o->setAtomProperty(str("f"), f->atom());
    EXPECT_EQ(callPropertyByBinding(o, publicName("f"), 1, argv), integer(7));
    // argv[0] went in as null, yet the function saw the object: calling through a property
    // supplies the receiver itself.
    EXPECT_EQ(f->receiver, o->atom());
    EXPECT_EQ(utf8Of(o->toString()), "[object Dyn]");
    EXPECT_EQ(utf8Of(core()->typeOf(o->atom())), "object");

    // typeof answers "function" for instances of Function and its subclasses.
    type(kShape)->setBuiltinType(BuiltinType::Function);
    // The mark sits on Shape while the instance is a Sub, so typeof has to find it through the
    // base type.
    OxmObject* sub = newInstance(makeClass(type(kSub)));
    EXPECT_EQ(utf8Of(core()->typeOf(sub->atom())), "function");
    // The mark belongs to the type and not to the instance, so it is taken off again.
    type(kShape)->setBuiltinType(BuiltinType::None);
}

TEST_P(ObjectConversionTest, TypeTests)
{
    Traits* intType = core()->builtinType(1);
    Traits* uintType = core()->builtinType(2);
    Traits* stringType = core()->builtinType(3);
    Traits* numberType = core()->builtinType(4);
    OxmObject* sub = newInstance(makeClass(type(kSub)));
    struct Case {
        Atom value;
        // Null stands for the untyped "*", the one type in the table that accepts undefined.
        const Traits* type;
        bool is;
    };
    // A double counts as int or uint when its value is integral and in range: 3e9 is above
    // 2147483647 but below 4294967296, so it is a uint and no int. Negative zero passes as 0.
    const Case cases[] = {
        {core()->doubleToAtom(3.5), intType, false},   {core()->doubleToAtom(3.5), uintType, false},
        {core()->doubleToAtom(-0.0), intType, true},   {core()->doubleToAtom(-0.0), uintType, true},
        {core()->doubleToAtom(3e9), uintType, true},   {core()->doubleToAtom(3e9), intType, false},
        {integer(-1), intType, true},                  {integer(-1), uintType, false},
        {integer(-1), numberType, true},               {str("s"), objectTraits(), true},
        {str("s"), stringType, true},                  {str("s"), numberType, false},
        {kNullObjectAtom, objectTraits(), false},      {kUndefinedAtom, objectTraits(), false},
        {kUndefinedAtom, nullptr, true},               {sub->atom(), type(kShape), true},
        {sub->atom(), objectTraits(), true},           {sub->atom(), type(kDyn), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->isType(c.value, c.type), c.is) << c.value << " " << (c.type ? utf8Of(c.type->name()) : "*");
    // A boxed integral double the producer did not canonicalise.
    EXPECT_TRUE(core()->isType(core()->doubleToAtom(1e10) , numberType));
    EXPECT_TRUE(OxmCore::isObjectOfBuiltinType(objectClass()->prototype()->atom(), BuiltinType::Object));
    // The string primitive is not an object atom, so even its own type code answers false.
    EXPECT_FALSE(OxmCore::isObjectOfBuiltinType(str("s"), BuiltinType::String));
    // The second argument is a mask with one bit per type code; Sub has no builtin type and
    // matches the None bit.
    EXPECT_TRUE(OxmCore::isObjectOfBuiltinTypes(sub->atom(), 1u << uint32_t(BuiltinType::None)));
}

QX_CORE_TEST_MODES(ObjectConversionTest);

} // namespace
} // namespace qorex::test
