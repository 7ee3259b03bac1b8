// Construction, conversion by a call and type application of the numeric vector classes.

#include "tests/vm/builtins/vector/ClassCalls.h"
#include "tests/vm/builtins/vector/VectorTestSupport.h"
#include "vm/builtins/vector/TypedVectorClass.h"

namespace qorex::test {
namespace {

using Elements = std::vector<int32_t>;

// Works on class closures made without a toplevel: makeClass builds one over bare dispatch tables,
// and construct and call then drive it with atoms, as a script's new Vector(...) and Vector(...)
// would. Each test makes its own class, so no class object is shared between tests.
class TypedVectorClassTest : public VectorTest {
protected:
    template<class Store>
    TypedVectorClass<Store>* makeClass()
    {
        // table() returns a new table at each call, so the class and its instances get two
        // separate ones. The second is linked as the ivtable, the table for the vectors that the
        // class makes.
        DispatchTable* cvtable = table();
        cvtable->setIvtable(table());
        return TypedVectorClass<Store>::create(gc(), cvtable, nullptr);
    }
    static Atom construct(ClassClosure* cls, std::vector<Atom> args) { return constructClass(cls, std::move(args)); }
    static Atom call(ClassClosure* cls, std::vector<Atom> args) { return callClass(cls, std::move(args)); }
};

TEST_P(TypedVectorClassTest, ConstructTakesLengthAndFixed)
{
    DoubleVectorClass* cls = makeClass<DoubleVectorStore>();
    auto* v = DoubleVectorObject::fromAtom(construct(cls, {core()->intToAtom(2), kTrueAtom}));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->length(), 2u);
    EXPECT_TRUE(v->isFixed());
    EXPECT_EQ(v->vectorClass(), cls);
    // The fixed flag is also checked by its effect: pushing one value onto the fixed vector of
    // length 2 raises 1126.
    const Atom one = core()->intToAtom(1);
    expectScriptError(core(), [&] { v->pushValues(1, &one); }, BuiltinClassId::RangeError, 1126);

    EXPECT_EQ(DoubleVectorObject::fromAtom(construct(cls, {}))->length(), 0u);
    expectScriptError(core(), [&] { construct(cls, {one, one, one}); }, BuiltinClassId::ArgumentError, 1063);
    // A negative length is refused with an error the script can catch; the core goes on.
    expectScriptError(core(), [&] { construct(cls, {core()->intToAtom(-1)}); }, BuiltinClassId::RangeError, 1005,
                      {"-1"});
    EXPECT_EQ(DoubleVectorObject::fromAtom(construct(cls, {core()->intToAtom(3)}))->length(), 3u);
}

TEST_P(TypedVectorClassTest, CallConvertsArrayLikes)
{
    IntVectorClass* cls = makeClass<IntVectorStore>();
    DoubleVectorObject* source = doubles({1.5, -2.5, 3});
    // Fractions are cut toward zero, not rounded down, so -2.5 becomes -2 and not -3.
    auto* v = IntVectorObject::fromAtom(call(cls, {source->atom()}));
    EXPECT_EQ(elementsOf(v), (Elements{1, -2, 3}));
    EXPECT_EQ(call(cls, {v->atom()}), v->atom());   // already of the class

    IntVectorObject* unclassed = ints({4});   // the same store, another type: copied
    EXPECT_NE(call(cls, {unclassed->atom()}), unclassed->atom());

    // A string is no source for a conversion, and neither is null; both give the same type error.
    // A wrong argument count is a different error, which carries the number of arguments received.
    expectScriptError(core(), [&] { call(cls, {str("xyz")}); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { call(cls, {kNullObjectAtom}); }, BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { call(cls, {v->atom(), v->atom()}); }, BuiltinClassId::ArgumentError, 1112, {"2"});
    expectScriptError(core(), [&] { call(cls, {}); }, BuiltinClassId::ArgumentError, 1112, {"0"});
}

TEST_P(TypedVectorClassTest, TypeApplicationIsRefused)
{
    IntVectorClass* cls = makeClass<IntVectorStore>();
    // argv[0] is the class being applied and argc does not count it, so 1 stands for the single
    // type argument in argv[1]. A class that already has its element type refuses any further
    // application.
    Atom argv[] = {cls->atom(), cls->atom()};
    expectScriptError(core(), [&] { cls->applyTypeArgs(1, argv); }, BuiltinClassId::TypeError, 1127);
}

QX_CORE_TEST_MODES(TypedVectorClassTest);

} // namespace
} // namespace qorex::test
