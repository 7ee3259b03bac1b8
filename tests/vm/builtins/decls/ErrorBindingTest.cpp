// The error classes bound in the real builtin block: constructors, names,
// toString, errorID and throwError.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreErrors.h"

#include <functional>

namespace qorex::test {
namespace {

// Looks at the error classes from the script side: which name, message and id an instance gets,
// how it turns into text, and how throwError makes and raises one. Constructed errors are
// inspected directly. Raised ones are either handed to expectScriptError, which is given the
// expected class and id, or caught by thrown, which returns the value so that a test can read more
// of it. errorText looks toString up on the error and calls it with that error as receiver, so it
// takes the path a script would.
class ErrorBindingTest : public BuiltinCoreTest {
protected:
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }
    std::string errorText(Atom error) { return text(callWithReceiver(get(error, "toString"), error)); }
    // The value a call throws (undefined when it throws nothing).
    Atom thrown(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const ScriptException&) {
            // The caught C++ exception is not asked for the value: the script error is the pending
            // exception held by the core.
            return core()->errors().pendingException()->atom();
        }
        // ADD_FAILURE records the failure and goes on, which a function with a return value needs:
        // the ASSERT macros can be used only where the function returns void.
        ADD_FAILURE() << "nothing thrown";
        return kUndefinedAtom;
    }
};

TEST_P(ErrorBindingTest, NamesAndStringForms)
{
    struct Case {
        BuiltinClassId cls;
        const char* name;   // of new instances
    };
    const Case cases[] = {
        {BuiltinClassId::Error, "Error"}, {BuiltinClassId::DefinitionError, "DefinitionError"},
        {BuiltinClassId::EvalError, "EvalError"}, {BuiltinClassId::RangeError, "RangeError"},
        {BuiltinClassId::ReferenceError, "ReferenceError"}, {BuiltinClassId::SecurityError, "SecurityError"},
        {BuiltinClassId::SyntaxError, "SyntaxError"}, {BuiltinClassId::TypeError, "TypeError"},
        {BuiltinClassId::URIError, "URIError"}, {BuiltinClassId::VerifyError, "VerifyError"},
        {BuiltinClassId::UninitializedError, "UninitializedError"}, {BuiltinClassId::ArgumentError, "ArgumentError"},
        // The zolvo.errors classes keep Error's name.
        {BuiltinClassId::IOError, "Error"}, {BuiltinClassId::MemoryError, "Error"},
        {BuiltinClassId::IllegalOperationError, "Error"}, {BuiltinClassId::EOFError, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(builtinClassName(c.cls));
        Atom plain = construct(c.cls, {});
        // Whatever name it carries, an instance of any of these classes must also count as an
        // Error.
        EXPECT_TRUE(builtinClass(BuiltinClassId::Error)->isType(plain));
        EXPECT_EQ(text(get(plain, "name")), c.name);
        // With no message the text is the name alone, without a colon. With "m" it becomes, for
        // example, "RangeError: m".
        EXPECT_EQ(errorText(plain), c.name);
        Atom withMessage = construct(c.cls, {str("m"), makeIntegerAtom(7)});
        EXPECT_EQ(errorText(withMessage), std::string(c.name) + ": m");
        EXPECT_EQ(get(withMessage, "errorID"), makeIntegerAtom(7));
    }
    // The prototype has a message of its own, yet the instances made without arguments above still
    // print just their name.
    EXPECT_EQ(text(get(builtinClass(BuiltinClassId::Error)->prototype()->atom(), "message")), "Error");
    // The length is 1 although the constructors also take an id as second argument.
    for (BuiltinClassId id : {BuiltinClassId::Error, BuiltinClassId::TypeError})
        EXPECT_EQ(get(builtinClass(id)->atom(), "length"), makeIntegerAtom(1));
}

TEST_P(ErrorBindingTest, MessagesAndIdsAreKeptAsGiven)
{
    Atom five = construct(BuiltinClassId::Error, {makeIntegerAtom(5)});
    // The message is stored as it came, here as an integer, and becomes text only when toString
    // runs.
    EXPECT_EQ(get(five, "message"), makeIntegerAtom(5));
    EXPECT_EQ(errorText(five), "Error: 5");
    EXPECT_EQ(get(construct(BuiltinClassId::Error, {kNullObjectAtom}), "message"), kNullObjectAtom);
    Atom undefinedMessage = construct(BuiltinClassId::Error, {kUndefinedAtom});
    EXPECT_EQ(get(undefinedMessage, "message"), kUndefinedAtom);
    // An undefined that is passed counts as a message and is printed, unlike an argument that is
    // left out.
    EXPECT_EQ(errorText(undefinedMessage), "Error: undefined");
    // The id is cut to an integer towards zero: 3.9 gives 3, and -2.5 gives -2 where rounding down
    // would give -3.
    EXPECT_EQ(get(construct(BuiltinClassId::Error, {str(""), num(3.9)}), "errorID"), makeIntegerAtom(3));
    EXPECT_EQ(get(construct(BuiltinClassId::Error, {str(""), num(-2.5)}), "errorID"), makeIntegerAtom(-2));
    // A String message of an IOError arrives as that string.
    EXPECT_EQ(errorText(construct(BuiltinClassId::IOError, {str("m")})), "Error: m");
    // The prototype toString refuses a receiver that is not an Error.
    Atom toString = get(builtinClass(BuiltinClassId::Error)->prototype()->atom(), "toString");
    // The function is called on a plain object, so the error comes from its check of the receiver.
    expectScriptError(core(), [&] { callWithReceiver(toString, construct(BuiltinClassId::Object, {})); },
                      BuiltinClassId::TypeError, 1034);
    // Hidden from enumeration, still there.
    EXPECT_FALSE(builtinClass(BuiltinClassId::Error)->prototype()->getAtomPropertyIsEnumerable(str("toString")));
}

TEST_P(ErrorBindingTest, ThrowErrorFormatsAndRaises)
{
    Atom range = builtinClass(BuiltinClassId::RangeError)->atom();
    // throwError makes an instance of the class it is handed, so the value caught must be a
    // RangeError with the id 2066.
    Atom error = thrown([&] { callStatic(BuiltinClassId::Error, "throwError", {range, makeIntegerAtom(2066)}); });
    EXPECT_TRUE(builtinClass(BuiltinClassId::RangeError)->isType(error));
    EXPECT_EQ(get(error, "errorID"), makeIntegerAtom(2066));
    EXPECT_EQ(text(get(error, "message")), "Error #2066");
    // getErrorMessage gives the same text without raising anything.
    EXPECT_EQ(text(callStatic(BuiltinClassId::Error, "getErrorMessage", {makeIntegerAtom(2066)})), "Error #2066");
    // Without a debugger a template is its id only; with one the arguments replace %1 to %6.
    // 1074: "Illegal write to read-only property %1 on %2."
    Atom reference = builtinClass(BuiltinClassId::ReferenceError)->atom();
    // The template has two places and just one argument is given. The missing one must not keep
    // the error from being raised with its class and id.
    Atom named = thrown([&] { callStatic(BuiltinClassId::Error, "throwError", {reference, makeIntegerAtom(1074), str("p")}); });
    EXPECT_TRUE(builtinClass(BuiltinClassId::ReferenceError)->isType(named));
    EXPECT_EQ(get(named, "errorID"), makeIntegerAtom(1074));
    // Null is no class to construct, so the caller gets a TypeError about that and not an error
    // with the id 1.
    expectScriptError(core(), [&] { callStatic(BuiltinClassId::Error, "throwError", {kNullObjectAtom, makeIntegerAtom(1)}); },
                      BuiltinClassId::TypeError, 1007);
}

QX_CORE_TEST_MODES(ErrorBindingTest);

} // namespace
} // namespace qorex::test
