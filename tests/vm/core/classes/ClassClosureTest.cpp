// Class objects: construction through creation procedures, class calls as
// coercions, prototypes.

#include "tests/vm/core/objects/ObjectTestSupport.h"

namespace qorex::test {
namespace {

using ClassClosureTest = ObjectTest;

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
    EXPECT_EQ(shape->asType(objectClass()->prototype()->atom()), kNullObjectAtom);

    // Clearing the prototype puts the first-instance step back.
    shape->set_prototype(kUndefinedAtom);
    EXPECT_EQ(shape->get_prototype(), kUndefinedAtom);
    EXPECT_EQ(shape->ivtable()->createInstance(), &ClassClosure::firstInstanceProc);
    EXPECT_EQ(newInstance(shape)->delegate(), nullptr);   // no Toplevel: no Object prototype to fall back on
    expectScriptError(core(), [&] { shape->set_prototype(integer(5)); }, BuiltinClassId::TypeError, 1049);

    // The prototype names its class, not enumerably.
    shape->createVanillaPrototype(objectClass());
    shape->initPrototypeConstructor();
    Atom constructor = str("constructor");
    EXPECT_EQ(shape->prototype()->getAtomProperty(constructor), shape->atom());
    EXPECT_FALSE(shape->prototype()->getAtomPropertyIsEnumerable(constructor));
}

TEST_P(ClassClosureTest, ProceduresThatRefuseToMakeInstances)
{
    ClassClosure* abstract = makeClass(type(kShape), &ClassClosure::cannotInstantiate);
    Atom argv[1] = {kNullObjectAtom};
    expectScriptError(core(), [&] { abstract->construct(0, argv); }, BuiltinClassId::ArgumentError, 2012, {"Shape$"});
    expectScriptError(core(), [&] { abstract->constructNoArgs(); }, BuiltinClassId::ArgumentError, 2012);
    ClassClosure* nativeOnly = makeClass(type(kDyn), &ClassClosure::corruptCreateInstance);
    expectScriptError(core(), [&] { nativeOnly->construct(0, argv); }, BuiltinClassId::TypeError, 1107);

    // A table without base starts with the corrupt-data procedure; with a base, the base's.
    DispatchTable* root = DispatchTable::create(gc(), type(kShape), nullptr, nullptr);
    EXPECT_EQ(root->createInstance(), &ClassClosure::corruptCreateInstance);
    root->setCreateInstance(&ClassClosure::newInstanceObject);
    EXPECT_EQ(DispatchTable::create(gc(), type(kSub), root, nullptr)->createInstance(), &ClassClosure::newInstanceObject);
}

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
        EXPECT_EQ(core()->strictEquals(got, c.out), kTrueAtom) << utf8Of(c.cls->toString());
    }
    Atom argv[3] = {shape->atom(), objectClass()->prototype()->atom(), integer(1)};
    expectScriptError(core(), [&] { shape->call(1, argv); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { shape->call(0, argv); }, BuiltinClassId::ArgumentError, 1112, {"0"});
    expectScriptError(core(), [&] { stringClass->call(2, argv); }, BuiltinClassId::ArgumentError, 1112, {"2"});
}

QX_CORE_TEST_MODES(ClassClosureTest);

} // namespace
} // namespace qorex::test
