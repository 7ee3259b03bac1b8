// Object and Class bound in the real builtin block: Object's prototype
// functions on objects and primitives, their hiding, and the class objects.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Functions are mostly read off a class prototype as plain values and then run with
// callWithReceiver, which lets a test pick any receiver, null and primitives included. Results are
// compared as atoms where identity matters and through text where only the string form does.
// enumerated shows what a script loop would see, which is how the tests tell a hidden property
// from a visible one.
class ObjectBindingTest : public BuiltinCoreTest {
protected:
    Atom prototypeOf(BuiltinClassId id) { return builtinClass(id)->prototype()->atom(); }
    // This is an ordinary property read made afresh at each call, so it sees replacements and
    // gives undefined once the name is deleted.
    Atom objectFunction(const char* name) { return get(prototypeOf(BuiltinClassId::Object), name); }
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }
    // The names a for-in loop over 'object' yields.
    std::vector<std::string> enumerated(Atom object)
    {
        std::vector<std::string> names;
        OxmObject* o = atomPointer<OxmObject>(object);
        // Zero is both the starting index and the end mark: each call takes the previous index and
        // returns the next, so valid indexes are positive and an object with nothing visible ends
        // the loop at once.
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            names.push_back(text(o->nextName(i)));
        return names;
    }
    // The property set here is dynamic, so it starts out own and enumerable, unlike the installed
    // functions and the class traits.
    Atom newObjectWith(const char* name, Atom value)
    {
        Atom object = construct(BuiltinClassId::Object, {});
        set(object, name, value);
        return object;
    }
};

TEST_P(ObjectBindingTest, ToStringNamesTheReceiversType)
{
    Atom toString = objectFunction("toString");
    ASSERT_TRUE(isObjectAtom(toString));
    EXPECT_EQ(objectFunction("toLocaleString"), toString);   // one function, two names
    struct Case {
        Atom receiver;
        const char* expected;
    };
    // An integer atom and a double are stored differently but must give the same type name, hence
    // both 5 and 2.5.
    const Case cases[] = {
        {makeIntegerAtom(5), "[object Number]"},
        {num(2.5), "[object Number]"},
        {str("s"), "[object String]"},
        {kTrueAtom, "[object Boolean]"},
        {construct(BuiltinClassId::Object, {}), "[object Object]"},
        {construct(BuiltinClassId::Array, {}), "[object Array]"},
        // A null or undefined receiver is the global object.
        {kNullObjectAtom, "[object global]"},
        {kUndefinedAtom, "[object global]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(callWithReceiver(toString, c.receiver)), c.expected);
    }
    // Generic String functions convert that receiver the same way.
    Atom indexOf = get(prototypeOf(BuiltinClassId::String), "indexOf");
    // The expected index is 9. Had null become the text "null" instead, the first l would be found
    // at 2.
    EXPECT_EQ(core()->atomToNumber(callWithReceiver(indexOf, kNullObjectAtom, {str("l")})),
              double(std::string("[object global]").find('l')));
}

// Atoms are compared, not text, so an object must come back as the very same object and a
// primitive must come back without a wrapper.
TEST_P(ObjectBindingTest, ValueOfAnswersTheReceiverItself)
{
    Atom valueOf = objectFunction("valueOf");
    for (Atom receiver : {makeIntegerAtom(5), str("s"), kFalseAtom, construct(BuiltinClassId::Object, {})})
        EXPECT_EQ(callWithReceiver(valueOf, receiver), receiver);
}

TEST_P(ObjectBindingTest, InstalledFunctionsAreHiddenButStayOrdinaryProperties)
{
    Atom proto = prototypeOf(BuiltinClassId::Object);
    EXPECT_TRUE(enumerated(construct(BuiltinClassId::Object, {})).empty());
    EXPECT_TRUE(enumerated(proto).empty());
    Atom hasOwn = objectFunction("hasOwnProperty");
    for (const char* name : {"hasOwnProperty", "propertyIsEnumerable", "setPropertyIsEnumerable", "isPrototypeOf",
                             "toString", "toLocaleString", "valueOf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isObjectAtom(objectFunction(name)));
        EXPECT_EQ(callWithReceiver(hasOwn, proto, {str(name)}), kTrueAtom);
        // An absent name would answer false here as well; the hasOwnProperty check above is what
        // shows the function is present and merely hidden.
        EXPECT_EQ(callWithReceiver(objectFunction("propertyIsEnumerable"), proto, {str(name)}), kFalseAtom);
    }
    // Scripts may replace and delete them.
    Atom valueOf = objectFunction("valueOf");
    set(proto, "valueOf", makeIntegerAtom(1));
    // The original function was saved before the overwrite because the prototype slot was its only
    // name; it is put back right after this check.
    EXPECT_EQ(objectFunction("valueOf"), makeIntegerAtom(1));
    set(proto, "valueOf", valueOf);
    Multiname mn(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString("toLocaleString"));
    EXPECT_TRUE(atomPointer<OxmObject>(proto)->deleteMultinameProperty(mn));
    EXPECT_EQ(objectFunction("toLocaleString"), kUndefinedAtom);
    // Both names held one function object, yet deleting one name removes only that property and
    // leaves the function reachable under the other.
    EXPECT_TRUE(isObjectAtom(objectFunction("toString")));
}

TEST_P(ObjectBindingTest, OwnPropertyTestsCoverObjectsAndPrimitives)
{
    Atom hasOwn = objectFunction("hasOwnProperty");
    Atom enumerable = objectFunction("propertyIsEnumerable");
    // The property is literally called "null", so that a null name, once converted to a string,
    // has something to find.
    Atom withNull = newObjectWith("null", makeIntegerAtom(1));
    Namespace* ns = core()->namespaces().newNamespaceFromPrefixAndURI(str("p"), str("u"), NamespaceKind::Public);
    struct Case {
        const char* label;
        Atom receiver;
        Atom name;
        Atom own, isEnumerable;
    };
    // Declared traits such as length count as own but not as enumerable, giving true then false.
    // The uri of a Namespace differs: it answers true to both. Receivers without the name answer
    // false to both rather than raising.
    const Case cases[] = {
        {"dynamic property", newObjectWith("k", makeIntegerAtom(1)), str("k"), kTrueAtom, kTrueAtom},
        {"absent property", construct(BuiltinClassId::Object, {}), str("k"), kFalseAtom, kFalseAtom},
        {"null name is \"null\"", withNull, kNullObjectAtom, kTrueAtom, kTrueAtom},
        {"string trait", str("abc"), str("length"), kTrueAtom, kFalseAtom},
        {"number without the name", makeIntegerAtom(5), str("k"), kFalseAtom, kFalseAtom},
        {"array trait", construct(BuiltinClassId::Array, {}), str("length"), kTrueAtom, kFalseAtom},
        {"namespace uri", ns->toAtom(), str("uri"), kTrueAtom, kTrueAtom},
        {"namespace other", ns->toAtom(), str("k"), kFalseAtom, kFalseAtom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(callWithReceiver(hasOwn, c.receiver, {c.name}), c.own);
        EXPECT_EQ(callWithReceiver(enumerable, c.receiver, {c.name}), c.isEnumerable);
    }
    // The TV3 method reached directly on an object.
    EXPECT_EQ(callMethod(withNull, "hasOwnProperty", {str("null")}), kTrueAtom);
}

TEST_P(ObjectBindingTest, SetPropertyIsEnumerableHidesOwnPropertiesOfObjectsOnly)
{
    Atom setEnumerable = objectFunction("setPropertyIsEnumerable");
    Atom object = newObjectWith("a", makeIntegerAtom(1));
    set(object, "b", makeIntegerAtom(2));
    // Hiding changes only enumeration: "a" drops out of the loop, leaving "b", while a direct read
    // still returns 1.
    callWithReceiver(setEnumerable, object, {str("a"), kFalseAtom});
    EXPECT_EQ(enumerated(object), std::vector<std::string>{"b"});
    EXPECT_EQ(get(object, "a"), makeIntegerAtom(1));
    callWithReceiver(setEnumerable, object, {str("a"), kTrueAtom});
    // Only the count is checked, so the test does not depend on where "a" reappears in the order.
    EXPECT_EQ(enumerated(object).size(), 2u);
    // A primitive receiver raises instead of silently ignoring the request, although the two query
    // functions accept primitives.
    for (Atom primitive : {makeIntegerAtom(5), str("s")})
        expectScriptError(core(), [&] { callWithReceiver(setEnumerable, primitive, {str("a"), kFalseAtom}); },
                          BuiltinClassId::ReferenceError, 1056);
}

TEST_P(ObjectBindingTest, IsPrototypeOfWalksTheChainOfObjectsAndPrimitives)
{
    Atom isPrototypeOf = objectFunction("isPrototypeOf");
    Atom objectProto = prototypeOf(BuiltinClassId::Object);
    Atom stringProto = prototypeOf(BuiltinClassId::String);
    Atom array = construct(BuiltinClassId::Array, {});
    struct Case {
        const char* label;
        Atom self, value, expected;
    };
    // The walk starts at the value's prototype, not at the value, so Object's prototype is not on
    // its own chain. An array reaches it in two steps, through Array's prototype; the number 5
    // goes through the prototype of its class. Null and undefined have no chain and answer false
    // without an error.
    const Case cases[] = {
        {"object", objectProto, construct(BuiltinClassId::Object, {}), kTrueAtom},
        {"array through Array's prototype", objectProto, array, kTrueAtom},
        {"Array's prototype of an array", prototypeOf(BuiltinClassId::Array), array, kTrueAtom},
        {"string primitive", stringProto, str("s"), kTrueAtom},
        {"number primitive", objectProto, makeIntegerAtom(5), kTrueAtom},
        {"other class", stringProto, makeIntegerAtom(5), kFalseAtom},
        {"not on its own chain", objectProto, objectProto, kFalseAtom},
        {"null", objectProto, kNullObjectAtom, kFalseAtom},
        {"undefined", objectProto, kUndefinedAtom, kFalseAtom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(callWithReceiver(isPrototypeOf, c.self, {c.value}), c.expected);
    }
}

TEST_P(ObjectBindingTest, ClassObjectsHaveLengthPrototypeAndTheirText)
{
    for (BuiltinClassId id : {BuiltinClassId::Object, BuiltinClassId::Class, BuiltinClassId::Function}) {
        SCOPED_TRACE(builtinClassName(id));
        EXPECT_EQ(get(builtinClass(id)->atom(), "length"), makeIntegerAtom(1));
    }
    for (BuiltinClassId id : {BuiltinClassId::Object, BuiltinClassId::Array, BuiltinClassId::TypeError}) {
        SCOPED_TRACE(builtinClassName(id));
        Atom cls = builtinClass(id)->atom();
        // Class and prototype must refer to each other: prototype leads from the class, and
        // constructor, checked below, leads back to the same class atom.
        EXPECT_EQ(get(cls, "prototype"), prototypeOf(id));
        EXPECT_EQ(text(cls), std::string("[class ") + builtinClassName(id) + "]");
        EXPECT_EQ(get(prototypeOf(id), "constructor"), cls);
    }
    // Class itself cannot be constructed; Math cannot be called.
    expectScriptError(core(), [&] { construct(BuiltinClassId::Class, {}); }, BuiltinClassId::TypeError, 1115);
    // This invokes the class object as a function, a different path from construct, so it has its
    // own error number.
    expectScriptError(core(), [&] { callWithReceiver(builtinClass(BuiltinClassId::Math)->atom(), kUndefinedAtom); },
                      BuiltinClassId::TypeError, 1075);
}

// The function call runs with apply as its receiver, which shifts the arguments by one: f becomes
// the receiver of apply, null the receiver for f, and 5 stands where the argument Array belongs,
// so apply raises.
TEST_P(ObjectBindingTest, ApplyReachedThroughCallRefusesANonArray)
{
    Atom functionProto = prototypeOf(BuiltinClassId::Function);
    Atom apply = get(functionProto, "apply");
    Atom f = get(functionProto, "toString");
    // Function.prototype.apply.call(f, null, 5)
    expectScriptError(core(), [&] { callWithReceiver(get(functionProto, "call"), apply, {f, kNullObjectAtom, makeIntegerAtom(5)}); },
                      BuiltinClassId::TypeError, 1116);
    // Null in the place of the Array means no arguments, so the call goes through and toString
    // returns its text.
    EXPECT_EQ(text(callWithReceiver(get(functionProto, "call"), apply, {f, kNullObjectAtom, kNullObjectAtom})),
              "function Function() {}");
}

QX_CORE_TEST_MODES(ObjectBindingTest);

} // namespace
} // namespace qorex::test
