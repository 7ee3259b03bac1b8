// Class objects: construction through creation procedures, class calls as
// coercions, prototypes.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "vm/core/classes/BuiltinClassObjects.h"
#include "vm/core/classes/NewClassObject.h"

namespace qorex::test {
namespace {

class ClassClosureTest : public ObjectTest {
protected:
    // A builtin class object of its own native class.
    template<class C> C* builtinClass(Traits* instanceType)
    {
        // The class object is built from the class table alone and reaches its instance type
        // through it, so the instance table has to be attached before the object is made.
        DispatchTable* ivtable = DispatchTable::create(gc(), instanceType, nullptr, nullptr);
        DispatchTable* cvtable = DispatchTable::create(gc(), classTraitsOf(instanceType), nullptr, nullptr);
        cvtable->setIvtable(ivtable);
        return newClassObjectOf<C>(objectClass(), cvtable);
    }
};

// A creation procedure is kept in two places: the instance table and the class object. The table
// begins with firstInstanceProc, and making the first instance replaces that with the class
// object's own procedure, so the second construction goes directly to defaultCreateInstance.
TEST_P(ClassClosureTest, ConstructionInstallsTheClassProcedureAfterTheFirstInstance)
{
    ClassClosure* shape = makeClass(type(kShape));
    EXPECT_EQ(shape->ivtable()->createInstance(), &ClassClosure::firstInstanceProc);
    EXPECT_EQ(shape->createInstanceProc(), &ClassClosure::defaultCreateInstance);
    OxmObject* a = newInstance(shape);
    EXPECT_EQ(shape->ivtable()->createInstance(), &ClassClosure::defaultCreateInstance);
    OxmObject* b = atomPointer<OxmObject>(shape->constructNoArgs());
    EXPECT_NE(a, b);
    EXPECT_EQ(a->traits(), type(kShape));
    EXPECT_EQ(b->delegate(), shape->prototype());
    EXPECT_EQ(shape->get_prototype(), shape->prototype()->atom());
    EXPECT_EQ(utf8Of(shape->toString()), "[class Shape]");
    EXPECT_EQ(shape->asClassClosure(), shape);
    EXPECT_TRUE(shape->isType(b->atom()));
    // Object's prototype is not a Shape; asType answers that with null where a class call would
    // raise an error.
    EXPECT_EQ(shape->asType(objectClass()->prototype()->atom()), kNullObjectAtom);

    // A second class object on the same tables makes plain instances, not a loop.
    DispatchTable* cvtable = shape->vtable();
    // Puts the table back in its starting state. If the new class object took its procedure from
    // there, the first-instance step would install itself and call itself again without end.
    shape->ivtable()->setCreateInstance(&ClassClosure::firstInstanceProc);
    auto* again = new (OxmObject::allocate(gc(), cvtable, sizeof(ClassClosure))) ClassClosure(cvtable);
    EXPECT_EQ(again->createInstanceProc(), &ClassClosure::defaultCreateInstance);
    EXPECT_EQ(newInstance(again)->traits(), type(kShape));

    // Clearing the prototype puts the first-instance step back.
    shape->set_prototype(kUndefinedAtom);
    EXPECT_EQ(shape->get_prototype(), kUndefinedAtom);
    // The direct procedure is taken out again, so the next instance goes through the
    // first-instance step and is made with the changed prototype.
    EXPECT_EQ(shape->ivtable()->createInstance(), &ClassClosure::firstInstanceProc);
    EXPECT_EQ(newInstance(shape)->delegate(), nullptr);   // no Toplevel: no Object prototype to fall back on
    // Undefined is accepted as "no prototype", but a number is refused with a TypeError.
    expectScriptError(core(), [&] { shape->set_prototype(integer(5)); }, BuiltinClassId::TypeError, 1049);

    // The prototype names its class, not enumerably.
    shape->createVanillaPrototype(objectClass());
    // Needs the prototype made just before it, since set_prototype(undefined) above left the class
    // without one.
    shape->initPrototypeConstructor();
    Atom constructor = str("constructor");
    EXPECT_EQ(shape->prototype()->getAtomProperty(constructor), shape->atom());
    EXPECT_FALSE(shape->prototype()->getAtomPropertyIsEnumerable(constructor));
}

TEST_P(ClassClosureTest, ProceduresThatRefuseToMakeInstances)
{
    ClassClosure* abstract = makeClass(type(kShape), &ClassClosure::cannotInstantiate);
    // Element 0 is the receiver and is not counted in argc, so even a call without arguments
    // passes an array of one.
    Atom argv[1] = {kNullObjectAtom};
    expectScriptError(core(), [&] { abstract->construct(0, argv); }, BuiltinClassId::ArgumentError, 2012, {"Shape$"});
    expectScriptError(core(), [&] { abstract->constructNoArgs(); }, BuiltinClassId::ArgumentError, 2012);
    ClassClosure* nativeOnly = makeClass(type(kDyn), &ClassClosure::corruptCreateInstance);
    expectScriptError(core(), [&] { nativeOnly->construct(0, argv); }, BuiltinClassId::TypeError, 1107);

    // A table without base starts with the corrupt-data procedure; with a base, the base's.
    DispatchTable* root = DispatchTable::create(gc(), type(kShape), nullptr, nullptr);
    EXPECT_EQ(root->createInstance(), &ClassClosure::corruptCreateInstance);
    // Changed from the starting value so that the derived table's procedure can be seen to come
    // from its base.
    root->setCreateInstance(&ClassClosure::newInstanceObject);
    EXPECT_EQ(DispatchTable::create(gc(), type(kSub), root, nullptr)->createInstance(), &ClassClosure::newInstanceObject);
}

// A class call converts its argument instead of making an instance: int(-1.5) drops the fraction
// and gives -1, String(null) gives the null string, and Shape(undefined) gives null. A Sub passes
// through Shape unchanged because it is a subclass, and Object returns even a string as it is.
TEST_P(ClassClosureTest, CallingAClassCoercesItsOneArgument)
{
    ClassClosure* stringClass = makeClass(core()->builtinType(3));
    ClassClosure* intClass = makeClass(core()->builtinType(1));
    ClassClosure* shape = makeClass(type(kShape));
    ClassClosure* object = objectClass();
    OxmObject* sub = newInstance(makeClass(type(kSub)));
    Atom s = str("abc");
    struct Case {
        ClassClosure* cls;
        Atom in;
        Atom out;
    };
    const Case cases[] = {
        {stringClass, s, s},
        {stringClass, integer(5), str("5")},
        {stringClass, kNullObjectAtom, kNullStringAtom},
        {intClass, str("12"), integer(12)},
        {intClass, core()->doubleToAtom(-1.5), integer(-1)},
        {object, sub->atom(), sub->atom()},
        {object, s, s},
        {shape, sub->atom(), sub->atom()},
        {shape, kUndefinedAtom, kNullObjectAtom},
    };
    for (const Case& c : cases) {
        Atom argv[2] = {c.cls->atom(), c.in};
        Atom got = c.cls->call(1, argv);
        // strictEquals compares strings by content; the "5" made by the call and the one made by
        // str may be different atoms.
        EXPECT_EQ(core()->strictEquals(got, c.out), kTrueAtom) << utf8Of(c.cls->toString());
    }
    // One array serves the three calls, with argc choosing how much of it counts. One argument of
    // the wrong type is a TypeError; none or two is an ArgumentError that carries the count.
    Atom argv[3] = {shape->atom(), objectClass()->prototype()->atom(), integer(1)};
    expectScriptError(core(), [&] { shape->call(1, argv); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { shape->call(0, argv); }, BuiltinClassId::ArgumentError, 1112, {"0"});
    expectScriptError(core(), [&] { stringClass->call(2, argv); }, BuiltinClassId::ArgumentError, 1112, {"2"});
}

// The refusal is settled when the class object is made: it is given cannotInstantiate as its
// procedure, and the error follows at the first construction.
TEST_P(ClassClosureTest, ARestrictedBaseRefusesInstancesOfSubclassesFromOtherBlocks)
{
    type(kShape)->setNativeFlags(0x01);   // as a native class entry marks it
    TypeBlockBuilder b;
    b.addClass({b.pool().internPackageQName("", "Outside"), b.pool().internPackageQName("", "Shape")});
    // Parsed as a block of its own, so Outside finds Shape by name and belongs to a different pool
    // than its base.
    Traits* outside = instance(parse(b.finish()), 0);
    ClassClosure* outsideClass = makeClass(outside);
    EXPECT_EQ(outsideClass->createInstanceProc(), &ClassClosure::cannotInstantiate);
    expectScriptError(core(), [&] { outsideClass->constructNoArgs(); }, BuiltinClassId::ArgumentError, 2012,
                      {"Outside$"});
    // A subclass from the base's own block is made as usual.
    EXPECT_EQ(makeClass(type(kSub))->createInstanceProc(), &ClassClosure::defaultCreateInstance);
    // Cleared only after the kSub check, which means something just while the mark is set.
    type(kShape)->setNativeFlags(0);
}

// Constructing these classes returns a plain number atom, not an object: without an argument it is
// 0, and -7.9 is cut toward zero to -7.
TEST_P(ClassClosureTest, BuiltinClassesWithTheirOwnConstruction)
{
    auto* intClass = builtinClass<IntClass>(core()->builtinType(1));
    auto* uintClass = builtinClass<UIntClass>(core()->builtinType(2));
    // The tables are those of Shape, yet the error below names "Class$", so that name does not
    // come from the tables.
    auto* classClass = builtinClass<ClassClass>(type(kShape));
    EXPECT_NE(intClass->prototype(), nullptr);
    Atom argv[2] = {kNullObjectAtom, core()->doubleToAtom(-7.9)};
    EXPECT_EQ(intClass->construct(0, argv), makeIntegerAtom(0));
    EXPECT_EQ(intClass->construct(1, argv), makeIntegerAtom(-7));
    argv[1] = makeIntegerAtom(-1);
    // -1 wraps to 4294967295, which is beyond the integer atom range and therefore boxed. It is
    // compared as a number because a box has no fixed atom.
    EXPECT_EQ(core()->atomToNumber(uintClass->construct(1, argv)), 4294967295.0);
    EXPECT_EQ(uintClass->construct(0, argv), makeIntegerAtom(0));
    expectScriptError(core(), [&] { classClass->construct(0, argv); }, BuiltinClassId::TypeError, 1115, {"Class$"});
}

// A class object whose constructor sets its own prototype.
class OwnPrototypeClass final : public ClassClosure {
public:
    // Runs before the factory decides on a prototype, so the factory finds one already set.
    OwnPrototypeClass(DispatchTable* cvtable, OxmObject* own) : ClassClosure(cvtable) { setPrototype(own); }
};

// Passes no Object class on purpose: the resulting class object has no prototype, which shows
// below that this factory was the one used.
ClassClosure* intClassFactory(DispatchTable* cvtable) { return newClassObjectOf<IntClass>(nullptr, cvtable); }

TEST_P(ClassClosureTest, EveryClassObjectComesFromTheOneFactory)
{
    Traits* shapeType = type(kShape);
    // Makes a fresh pair for each class object. The instance table holds the creation procedure,
    // so shared tables would let one case affect the next.
    auto tables = [&] {
        DispatchTable* cvtable = DispatchTable::create(gc(), classTraitsOf(shapeType), nullptr, nullptr);
        cvtable->setIvtable(DispatchTable::create(gc(), shapeType, nullptr, nullptr));
        return cvtable;
    };
    // A vanilla prototype: a plain Object delegating to Object's prototype.
    ClassClosure* plain = newClassObjectOf<ClassClosure>(objectClass(), tables());
    ASSERT_NE(plain->prototype(), nullptr);
    EXPECT_EQ(plain->prototype()->traits(), objectClass()->ivtable()->traits());
    EXPECT_EQ(plain->prototype()->delegate(), objectClass()->prototype());
    // None before there is an Object class.
    EXPECT_EQ(newClassObjectOf<ClassClosure>(nullptr, tables())->prototype(), nullptr);
    // A prototype the constructor made is kept.
    OxmObject* own = newInstance(makeClass(shapeType));
    // The trailing argument is handed on to the OwnPrototypeClass constructor. Getting the same
    // pointer back shows that no vanilla prototype replaced it.
    EXPECT_EQ(newClassObjectOf<OwnPrototypeClass>(objectClass(), tables(), own)->prototype(), own);

    // ClassClosure::create takes the class type's native factory when it has one.
    Traits* classType = classTraitsOf(shapeType);
    // The traits hold the factory as an untyped function pointer. It has to be cast back to its
    // real signature before the call, so the two signatures must be kept in step.
    classType->setCreateClassClosure(reinterpret_cast<void (*)()>(&intClassFactory));
    ClassClosure* native = ClassClosure::create(tables(), nullptr, objectClass());
    // Removed at once so that the later create on the same class type takes the ordinary path.
    classType->setCreateClassClosure(nullptr);
    Atom argv[2] = {kNullObjectAtom, core()->doubleToAtom(-7.9)};
    EXPECT_EQ(native->construct(1, argv), makeIntegerAtom(-7));
    // Null although create was given an Object class, because the factory ignores it and passes
    // null itself.
    EXPECT_EQ(native->prototype(), nullptr);
    ClassClosure* script = ClassClosure::create(tables(), nullptr, objectClass());
    EXPECT_EQ(script->createInstanceProc(), &ClassClosure::defaultCreateInstance);
    ASSERT_NE(script->prototype(), nullptr);
    EXPECT_EQ(script->prototype()->delegate(), objectClass()->prototype());
}

QX_CORE_TEST_MODES(ClassClosureTest);

} // namespace
} // namespace qorex::test
