// The Namespace class object on the real builtin block: construction from
// nothing, a value, or a prefix and a URI; calls; the prefix and uri getters
// through their bindings.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

using NamespaceClassTest = BuiltinCoreTest;

TEST_P(NamespaceClassTest, ConstructsFromPrefixAndUri)
{
    ClassClosure* cls = builtinClass(BuiltinClassId::Namespace);
    struct Case {
        int32_t argc;
        const char* first;    // null: undefined
        const char* second;
        const char* uri;
        const char* prefix;   // null: undefined
    };
    // A non-empty URI given alone leaves the prefix undefined. An empty URI has the empty prefix
    // even when the prefix argument is undefined, so {2, undefined, ""} reads back as "".
    const Case cases[] = {
        {0, nullptr, nullptr, "", ""},
        {1, "http://a", nullptr, "http://a", nullptr},
        {1, "", nullptr, "", ""},
        {2, "p", "http://a", "http://a", "p"},
        {2, "", "http://a", "http://a", ""},
        {2, "1bad", "http://a", "http://a", nullptr},   // not an XML name: dropped
        {2, nullptr, "http://a", "http://a", nullptr},
        {2, "", "", "", ""},
        {2, nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        // Slot 0 is the receiver and is not counted in argc. The array has three slots for every
        // row, so argc alone says how many arguments are given.
        Atom argv[3] = {cls->atom(), c.first ? str(c.first) : kUndefinedAtom, c.second ? str(c.second) : kUndefinedAtom};
        // For these arguments, construct and call have to give the same result. A Namespace
        // argument, where they differ, has its own test below.
        for (bool construct : {true, false}) {
            Atom made = construct ? cls->construct(c.argc, argv) : cls->call(c.argc, argv);
            ASSERT_TRUE(isNamespaceAtom(made)) << c.argc << " " << (c.first ? c.first : "undefined");
            EXPECT_EQ(utf8Of(core()->atomToString(getNamed(made, "uri"))), c.uri);
            // The script getter and the C++ accessor must agree on the URI.
            EXPECT_EQ(utf8Of(atomPointer<Namespace>(made)->uri()), c.uri);
            Atom prefix = getNamed(made, "prefix");
            // Undefined is compared as an atom, because its text could not be told from a prefix
            // spelled "undefined".
            if (c.prefix)
                EXPECT_EQ(utf8Of(core()->atomToString(prefix)), c.prefix) << c.argc << " " << (c.first ? c.first : "undefined");
            else
                EXPECT_EQ(prefix, kUndefinedAtom) << c.argc << " " << (c.first ? c.first : "undefined");
        }
    }
}

TEST_P(NamespaceClassTest, APrefixWithoutUriIsAnError)
{
    ClassClosure* cls = builtinClass(BuiltinClassId::Namespace);
    // The empty URI cannot be bound to a non-empty prefix. The table above shows that two empty
    // strings are accepted, and the error here names the refused prefix.
    Atom argv[3] = {cls->atom(), str("p"), str("")};
    expectScriptError(core(), [&] { cls->construct(2, argv); }, BuiltinClassId::TypeError, 1098, {"p"});
    expectScriptError(core(), [&] { cls->call(2, argv); }, BuiltinClassId::TypeError, 1098, {"p"});
}

TEST_P(NamespaceClassTest, ANamespaceArgumentKeepsItsPrefixAndCallsReturnIt)
{
    ClassClosure* cls = builtinClass(BuiltinClassId::Namespace);
    Atom argv[3] = {cls->atom(), str("p"), str("http://a")};
    Atom original = cls->construct(2, argv);
    Atom one[2] = {cls->atom(), original};
    EXPECT_EQ(cls->call(1, one), original);
    // Constructing makes a new Namespace with equal parts, so the atoms differ, while the call
    // above hands back its argument.
    Atom copy = cls->construct(1, one);
    ASSERT_TRUE(isNamespaceAtom(copy));
    EXPECT_NE(copy, original);
    EXPECT_EQ(utf8Of(core()->atomToString(atomPointer<Namespace>(copy)->prefix())), "p");
    EXPECT_EQ(utf8Of(atomPointer<Namespace>(copy)->uri()), "http://a");
    // Any other value is its string.
    Atom number[2] = {cls->atom(), makeIntegerAtom(12)};
    EXPECT_EQ(utf8Of(atomPointer<Namespace>(cls->call(1, number))->uri()), "12");
}

QX_CORE_TEST_MODES(NamespaceClassTest);

} // namespace
} // namespace qorex::test
