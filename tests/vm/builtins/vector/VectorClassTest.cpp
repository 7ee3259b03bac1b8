// Type application of the generic Vector class, applied classes and their element types.

#include "tests/vm/builtins/vector/VectorToplevel.h"
#include "vm/core/traits/Traits.h"

namespace qorex::test {
namespace {

using VectorClassTest = VectorToplevelTest;

TEST_P(VectorClassTest, BuiltinElementTypesGiveTheBuiltinClasses)
{
    struct Case {
        ClassClosure* element;
        BuiltinClassId vector;
    };
    // A null element becomes the null atom in applied and stands for the untyped Vector.<*>. The
    // other three select the vector classes with numeric storage.
    const Case cases[] = {{classOf(BuiltinClassId::Int), BuiltinClassId::VectorInt},
                          {classOf(BuiltinClassId::Uint), BuiltinClassId::VectorUint},
                          {classOf(BuiltinClassId::Number), BuiltinClassId::VectorDouble},
                          {nullptr, BuiltinClassId::VectorObject}};
    for (const Case& c : cases)
        EXPECT_EQ(applied(c.element), classOf(c.vector)) << int32_t(c.vector);
    // Undefined as the type argument selects Vector.<*> just as null does.
    EXPECT_EQ(apply({kUndefinedAtom}), classOf(BuiltinClassId::VectorObject)->atom());
    // Vector.<*> reports Object as its element type, although applying Vector to the Object class
    // gives a different class, as the next test shows.
    EXPECT_EQ(static_cast<ObjectVectorClass*>(classOf(BuiltinClassId::VectorObject))->elementType(),
              instanceTraitsOf(BuiltinClassId::Object));
    EXPECT_EQ(static_cast<IntVectorClass*>(classOf(BuiltinClassId::VectorInt))->elementType(),
              instanceTraitsOf(BuiltinClassId::Int));
}

TEST_P(VectorClassTest, AnotherElementClassGetsItsOwnCachedClass)
{
    // Object is not treated as the untyped case: it gets a class of its own, built over the same
    // object storage as Vector.<*>.
    ClassClosure* objects = applied(classOf(BuiltinClassId::Object));
    auto* any = static_cast<ObjectVectorClass*>(classOf(BuiltinClassId::VectorObject));
    ASSERT_NE(objects, any);
    // The instance traits carry the plain type name, and the class's own traits carry the same
    // name with a $ at the end.
    EXPECT_EQ(utf8Of(objects->ivtable()->traits()->name()), "Vector.<Object>");
    EXPECT_EQ(utf8Of(objects->traits()->name()), "Vector.<Object>$");
    EXPECT_EQ(applied(classOf(BuiltinClassId::Object)), objects);   // the cached class
    EXPECT_EQ(classOf(BuiltinClassId::VectorObject), any);           // id 11 is left alone
    // The prototype is shared with Vector.<*>, so whatever is set on it is seen by vectors of both
    // classes.
    EXPECT_EQ(objects->prototype(), any->prototype());
    EXPECT_EQ(objects->delegate(), classOf(BuiltinClassId::Class)->prototype());

    // Its vectors are Vector.<*>s and still take undefined only as null.
    auto* v = ObjectVectorObject::fromAtom(construct(objects, {core()->intToAtom(1)}));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vectorClass(), objects);
    // The type relation runs one way only: a Vector.<Object> is also a Vector.<*>, but a
    // Vector.<*> is not a Vector.<Object>.
    EXPECT_TRUE(core()->isType(v->atom(), any->ivtable()->traits()));
    EXPECT_FALSE(core()->isType(ObjectVectorObject::fromAtom(construct(any, {}))->atom(), objects->ivtable()->traits()));
    // toElement does the conversion before setAt stores the value, and it turns undefined into
    // null.
    v->setAt(0, v->toElement(kUndefinedAtom));
    EXPECT_EQ(v->getAt(0), kNullObjectAtom);
}

TEST_P(VectorClassTest, ClassElementTypesCoerceTheirValues)
{
    ClassClosure* dates = applied(classOf(BuiltinClassId::Date));
    EXPECT_EQ(utf8Of(VectorClass::typeName(core(), instanceTraitsOf(BuiltinClassId::Date))), "Vector.<Date>");
    auto* v = ObjectVectorObject::fromAtom(construct(dates, {}));
    OxmObject* date = instanceOf(BuiltinClassId::Date);
    // Only the middle value fails the coercion to Date, so the test can tell what happens before
    // the failure from what happens after it.
    const Atom values[] = {date->atom(), str("x"), date->atom()};
    expectScriptError(core(), [&] { v->pushValues(3, values); }, BuiltinClassId::TypeError, 1034);
    // The slots were opened first: the value before the failure is stored, the rest null.
    ASSERT_EQ(v->length(), 3u);
    EXPECT_EQ(v->getAt(0), date->atom());
    EXPECT_EQ(v->getAt(1), kNullObjectAtom);
    EXPECT_EQ(v->getAt(2), kNullObjectAtom);
    // Undefined is accepted for a class element type and stored as null, with no type error.
    v->setUintProperty(1, kUndefinedAtom);
    EXPECT_EQ(v->getAt(1), kNullObjectAtom);
    // insertAt coerces its value before it opens a slot, so the failed call leaves the length at
    // 3. pushValues above opens its slots first and does not shrink back.
    expectScriptError(core(), [&] { v->insertAt(0, instanceOf(BuiltinClassId::RegExp)->atom()); },
                      BuiltinClassId::TypeError, 1034);
    EXPECT_EQ(v->length(), 3u);
}

TEST_P(VectorClassTest, ApplicationErrors)
{
    ClassClosure* ints = classOf(BuiltinClassId::Int);
    // Vector takes exactly one type argument. The error names the class, the count it expects and
    // the count it got.
    expectScriptError(core(), [&] { apply({ints->atom(), ints->atom()}); }, BuiltinClassId::TypeError, 1128,
                      {"Vector", "1", "2"});
    expectScriptError(core(), [&] { apply({}); }, BuiltinClassId::TypeError, 1128, {"Vector", "1", "0"});
    // The argument must be a class. A number fails, and so does an ordinary object, with the same
    // error.
    expectScriptError(core(), [&] { apply({core()->intToAtom(5)}); }, BuiltinClassId::VerifyError, 1107);
    expectScriptError(core(), [&] { apply({instanceOf(BuiltinClassId::Object)->atom()}); }, BuiltinClassId::VerifyError,
                      1107);
    ClassClosure* intVectors = classOf(BuiltinClassId::VectorInt);
    // The receiver comes first in argv and is not part of the count. Vector.<int> already has its
    // element type and refuses another.
    Atom argv[] = {intVectors->atom(), ints->atom()};
    expectScriptError(core(), [&] { intVectors->applyTypeArgs(1, argv); }, BuiltinClassId::TypeError, 1127);
    // The generic class can only be applied; constructing it without an element type raises.
    expectScriptError(core(), [&] { construct(vectorClass(), {}); }, BuiltinClassId::TypeError, 1007);
}

TEST_P(VectorClassTest, NewVectorAndConversions)
{
    // A null element class makes a Vector.<*>, here with five null slots and not fixed.
    OxmObject* made = vectorClass()->newVector(nullptr, 5);
    auto* v = ObjectVectorObject::fromAtom(made->atom());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vectorClass(), classOf(BuiltinClassId::VectorObject));
    EXPECT_FALSE(v->isFixed());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(v->getAt(i), kNullObjectAtom);

    // Choosing Number gives a vector with double storage, so the fractions survive until the
    // conversion to int below cuts them to 1 and -2.
    auto* numbers = DoubleVectorObject::fromAtom(vectorClass()->newVector(classOf(BuiltinClassId::Number), 2)->atom());
    ASSERT_NE(numbers, nullptr);
    numbers->setAt(0, 1.5);
    numbers->setAt(1, -2.5);
    ClassClosure* intVectors = classOf(BuiltinClassId::VectorInt);
    auto* converted = IntVectorObject::fromAtom(call(intVectors, {numbers->atom()}));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->getAt(0), 1);
    EXPECT_EQ(converted->getAt(1), -2);
    // A vector that already has the target class is returned as the same object, so changes
    // through one reference are seen through the other.
    EXPECT_EQ(call(intVectors, {converted->atom()}), converted->atom());

    // An applied vector converted by Vector.<*> is returned as it is; the other way it is copied and coerced.
    ClassClosure* objects = applied(classOf(BuiltinClassId::Object));
    Atom appliedVector = construct(objects, {core()->intToAtom(2)});
    EXPECT_EQ(call(classOf(BuiltinClassId::VectorObject), {appliedVector}), appliedVector);
    // A Vector.<*> may hold values that are no Object vector's type, so the conversion makes a new
    // vector of the same length.
    Atom copy = call(objects, {made->atom()});
    EXPECT_NE(copy, made->atom());
    EXPECT_EQ(ObjectVectorObject::fromAtom(copy)->length(), 5u);
    expectScriptError(core(), [&] { call(objects, {str("xyz")}); }, BuiltinClassId::TypeError, 1034);
}

QX_CORE_TEST_MODES(VectorClassTest);

} // namespace
} // namespace qorex::test
