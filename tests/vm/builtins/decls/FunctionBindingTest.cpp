// Function and MethodClosure bound in the real builtin block: natives,
// prototype functions and the method closure's read-only prototype.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/functions/FunctionNatives.h"

namespace qorex::test {
namespace {

// Checks functions as script values: the class objects, the functions on Function's prototype, and
// method closures, which are got by reading a method without calling it. functionPrototype and
// prototypeFunction fetch the functions under test, and callWithReceiver then calls them on a
// chosen receiver, so wrong receivers can be tried as easily as right ones. The same call and
// apply are also reached as methods of a function through callMethod, and both routes must give
// the same result.
class FunctionBindingTest : public BuiltinCoreTest {
protected:
    Atom functionPrototype() { return builtinClass(BuiltinClassId::Function)->prototype()->atom(); }
    Atom prototypeFunction(const char* name) { return get(functionPrototype(), name); }
    // obj.TV3::hasOwnProperty read as a value: a method closure.
    Atom methodClosure()
    {
        Atom object = construct(BuiltinClassId::Object, {});
        return getNamed(object, "hasOwnProperty");
    }
};

TEST_P(FunctionBindingTest, ClassObjectsAreTheNativeClasses)
{
    ClassClosure* function = builtinClass(BuiltinClassId::Function);
    // Both classes must be their native types, not just some ClassClosure.
    EXPECT_NE(dynamic_cast<FunctionClass*>(function), nullptr);
    EXPECT_NE(dynamic_cast<MethodClosureClass*>(builtinClass(BuiltinClassId::MethodClosure)), nullptr);
    // Function's prototype is the empty function: it takes nothing and answers undefined.
    auto* empty = dynamic_cast<FunctionObject*>(function->prototype());
    // The tests below use this pointer, so a prototype that is not a function object ends the test
    // here.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(callWithReceiver(empty->atom(), kUndefinedAtom, {}), kUndefinedAtom);
    EXPECT_EQ(get(empty->atom(), "length"), makeIntegerAtom(0));
    EXPECT_EQ(get(function->atom(), "length"), makeIntegerAtom(1));
    // Source text is not compiled: an argument raises an EvalError. With no argument the
    // constructor makes a function.
    expectScriptError(core(), [&] { construct(function, {str("return 1")}); }, BuiltinClassId::EvalError, 1066);
    Atom made = construct(function, {});
    EXPECT_NE(dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(made)), nullptr);
    // The constructor must make a new object and not hand out the shared prototype.
    EXPECT_NE(made, empty->atom());
}

TEST_P(FunctionBindingTest, PrototypeFunctionsAreInstalledAndHidden)
{
    Atom toString = prototypeFunction("toString");
    ASSERT_TRUE(isObjectAtom(toString));
    EXPECT_EQ(prototypeFunction("toLocaleString"), toString);   // one function, two names
    // The empty prototype function, a function stored on the prototype and a method closure all
    // give the same text, so nothing in it tells them apart.
    for (Atom receiver : {functionPrototype(), prototypeFunction("call"), methodClosure()})
        EXPECT_EQ(utf8Of(core()->atomToString(callWithReceiver(toString, receiver, {}))), "function Function() {}");
    OxmObject* proto = atomPointer<OxmObject>(functionPrototype());
    for (const char* name : {"toString", "toLocaleString", "call", "apply"}) {
        EXPECT_TRUE(isObjectAtom(prototypeFunction(name))) << name;
        EXPECT_FALSE(proto->getAtomPropertyIsEnumerable(str(name))) << name;
    }
}

TEST_P(FunctionBindingTest, CallAndApplyRefuseBadInput)
{
    Atom object = construct(BuiltinClassId::Object, {});
    // Any real function would do here. It keeps the receiver valid for the apply checks below, so
    // that the array argument alone is at fault there.
    Atom f = prototypeFunction("toString");
    for (const char* name : {"call", "apply"}) {
        SCOPED_TRACE(name);
        // Being an object is not enough for the receiver: a plain one is refused like a number or
        // a string.
        for (Atom notFunction : {object, makeIntegerAtom(5), str("s")})
            expectScriptError(core(), [&] { callWithReceiver(prototypeFunction(name), notFunction, {}); },
                              BuiltinClassId::TypeError, 1034);
    }
    // The null in front is the receiver to pass on and is accepted. The second argument must be an
    // array; a plain object is refused too.
    for (Atom notArray : {makeIntegerAtom(5), str("x"), object})
        expectScriptError(core(), [&] { callWithReceiver(prototypeFunction("apply"), f, {kNullObjectAtom, notArray}); },
                          BuiltinClassId::TypeError, 1116);
}

TEST_P(FunctionBindingTest, FunctionPrototypeAcceptsObjectsOnly)
{
    Atom f = construct(BuiltinClassId::Function, {});
    Atom object = construct(BuiltinClassId::Object, {});
    set(f, "prototype", object);
    EXPECT_EQ(get(f, "prototype"), object);
    set(f, "prototype", kNullObjectAtom);
    // Null is accepted but reads back as undefined.
    EXPECT_EQ(get(f, "prototype"), kUndefinedAtom);
    // A number is neither an object nor null, so the write raises an error.
    expectScriptError(core(), [&] { set(f, "prototype", makeIntegerAtom(3)); }, BuiltinClassId::TypeError, 1049);
}

// call and apply reach the same TV3 apply: the receiver and arguments arrive alike.
TEST_P(FunctionBindingTest, CallAndApplyPassReceiverAndArguments)
{
    Atom target = builtinClass(BuiltinClassId::Object)->prototype()->atom();
    // hasOwnProperty suits this test because its answer depends on the receiver and on the
    // argument: it is true only if both the object and "k" arrive.
    Atom hasOwn = get(target, "hasOwnProperty");
    Atom object = construct(BuiltinClassId::Object, {});
    set(object, "k", makeIntegerAtom(1));
    Atom args = construct(BuiltinClassId::Array, {str("k")});
    // Array with a single string makes an array holding it, whereas a single number would be taken
    // as the length. The apply checks need exactly this one element.
    ASSERT_EQ(atomPointer<ArrayObject>(args)->getLength(), 1u);
    EXPECT_EQ(callWithReceiver(prototypeFunction("call"), hasOwn, {object, str("k")}), kTrueAtom);
    EXPECT_EQ(callWithReceiver(prototypeFunction("apply"), hasOwn, {object, args}), kTrueAtom);
    // Null in place of the array means no arguments. No name reaches hasOwnProperty, so the answer
    // is false and there is no error.
    EXPECT_EQ(callWithReceiver(prototypeFunction("apply"), hasOwn, {object, kNullObjectAtom}), kFalseAtom);
    // The TV3 methods on a function directly.
    EXPECT_EQ(callMethod(hasOwn, "call", {object, str("k")}), kTrueAtom);
    EXPECT_EQ(callMethod(hasOwn, "apply", {object, args}), kTrueAtom);
}

TEST_P(FunctionBindingTest, MethodClosurePrototypeIsReadOnly)
{
    Atom closure = methodClosure();
    auto* mc = dynamic_cast<MethodClosure*>(atomPointer<OxmObject>(closure));
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(get(closure, "prototype"), kNullObjectAtom);
    // The closure reports the length of its method, and hasOwnProperty takes one argument.
    EXPECT_EQ(get(closure, "length"), makeIntegerAtom(1));
    Atom object = construct(BuiltinClassId::Object, {});
    // Caught by hand so that the message can be read as well as the class and the id.
    try {
        set(closure, "prototype", object);
        ADD_FAILURE() << "no error";
    } catch (const ScriptException&) {
        Atom error = core()->errors().pendingException()->atom();
        EXPECT_TRUE(builtinClass(BuiltinClassId::ReferenceError)->isType(error));
        EXPECT_EQ(get(error, "errorID"), makeIntegerAtom(1074));
        EXPECT_EQ(utf8Of(core()->atomToString(get(error, "message"))),
                  "Error #1074");   // no debugger: the id only
    }
    // The refused write must have left the value as it was.
    EXPECT_EQ(get(closure, "prototype"), kNullObjectAtom);
    // Weak closures fit the type's native part.
    EXPECT_NE(mc->weaken(), nullptr);
}

QX_CORE_TEST_MODES(FunctionBindingTest);

} // namespace
} // namespace qorex::test
