// ByteArray and CompressionAlgorithm bound in the real builtin block:
// construction through the class factories, natives and compiled bodies
// reached by name.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex::test {
namespace {

using ByteArrayBindingTest = BuiltinCoreTest;

// The class default is read when an instance is made and is not looked up again. The first
// instance keeps 3 after the class default becomes 0, and the one constructed afterwards reads 0.
TEST_P(ByteArrayBindingTest, NewInstancesTakeTheClassDefaultEncoding)
{
    ClassClosure* cls = builtinClass(BuiltinClassId::ByteArray);
    // The class object must be the native ByteArrayClass, not just some ClassClosure.
    ASSERT_NE(dynamic_cast<ByteArrayClass*>(cls), nullptr);
    Atom first = construct(cls, {});
    ASSERT_TRUE(cls->isType(first));
    EXPECT_EQ(get(first, "length"), makeIntegerAtom(0));
    EXPECT_EQ(get(first, "objectEncoding"), makeIntegerAtom(3));
    set(cls->atom(), "defaultObjectEncoding", makeIntegerAtom(0));
    EXPECT_EQ(get(construct(cls, {}), "objectEncoding"), makeIntegerAtom(0));
    EXPECT_EQ(get(first, "objectEncoding"), makeIntegerAtom(3));
}

TEST_P(ByteArrayBindingTest, ThePrototypeAnswersToJSONWithoutShowingIt)
{
    Atom bytes = construct(BuiltinClassId::ByteArray, {});
    Atom toJSON = get(bytes, "toJSON");
    ASSERT_TRUE(isObjectAtom(toJSON));
    // Slot 0 is the receiver and the count passed to call leaves it out, so one argument means two
    // slots.
    Atom argv[2] = {bytes, str("")};
    EXPECT_EQ(atomPointer<OxmObject>(toJSON)->call(1, argv), str("ByteArray"));
    OxmObject* prototype = builtinClass(BuiltinClassId::ByteArray)->prototype();
    // Both checks are needed: the first shows that a walk would skip toJSON, the second that it is
    // there at all.
    EXPECT_FALSE(prototype->getAtomPropertyIsEnumerable(str("toJSON")));
    EXPECT_TRUE(prototype->hasAtomProperty(str("toJSON")));
}

TEST_P(ByteArrayBindingTest, WriteUTFThenReadUTF)
{
    Atom bytes = construct(BuiltinClassId::ByteArray, {});
    call(bytes, "writeUTF", {core()->strings().newStringUTF8("h\xC3\xA9llo")->toAtom()});
    // The e with acute takes two bytes in UTF-8, so the five characters make 6 bytes, after a
    // length prefix of 2. Writing leaves the position at 8, the end, which is why nothing is
    // available until the position goes back to 0.
    EXPECT_EQ(get(bytes, "length"), makeIntegerAtom(2 + 6));
    EXPECT_EQ(get(bytes, "bytesAvailable"), makeIntegerAtom(0));
    set(bytes, "position", makeIntegerAtom(0));
    EXPECT_EQ(utf8Of(core()->atomToString(call(bytes, "readUTF"))), "h\xC3\xA9llo");
    // The read above consumed all 8 bytes, so this one finds no length prefix left.
    expectScriptError(core(), [&] { call(bytes, "readUTF"); }, BuiltinClassId::EOFError, 2030);
    expectScriptError(core(), [&] { call(bytes, "writeUTF", {kNullObjectAtom}); }, BuiltinClassId::TypeError, 2007);
    // readUTF declares no parameter, so a surplus argument is an error and is not ignored.
    expectScriptError(core(), [&] { call(bytes, "readUTF", {makeIntegerAtom(1)}); }, BuiltinClassId::ArgumentError, 1063);
}

// compress/uncompress (default "zlib" or named), deflate/inflate: compiled
// bodies over the natives; the bytes come back as they were.
TEST_P(ByteArrayBindingTest, CompressionRoundTrips)
{
    struct Case { const char* pack; const char* unpack; const char* algorithm; };
    // A null algorithm means the call is made with no argument at all, which is how the default is
    // reached.
    const Case cases[] = {
        {"compress", "uncompress", nullptr},
        {"compress", "uncompress", "zlib"},
        {"compress", "uncompress", "deflate"},
        {"compress", "uncompress", "lzma"},
        {"deflate", "inflate", nullptr},
    };
    const char* text = "abcabcabcabcabcabcabcabcabcabcabcabcabcabc";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + " " + (c.algorithm ? c.algorithm : "-"));
        Atom bytes = construct(BuiltinClassId::ByteArray, {});
        call(bytes, "writeUTFBytes", {str(text)});
        // Both lists are named locals because a list's elements live only as long as the list
        // first initialised with them, and they are used by two calls.
        std::initializer_list<Atom> none {}, named {c.algorithm ? str(c.algorithm) : kUndefinedAtom};
        call(bytes, c.pack, c.algorithm ? named : none);
        // The text is "abc" 14 times, 42 bytes. A changed length shows that packing did something;
        // without this check, a pack and unpack that both did nothing would pass.
        EXPECT_NE(core()->atomToNumber(get(bytes, "length")), 42.0);
        call(bytes, c.unpack, c.algorithm ? named : none);
        EXPECT_EQ(get(bytes, "length"), makeIntegerAtom(42));
        // Unpacking also rewinds, so a script can read from the start at once.
        EXPECT_EQ(get(bytes, "position"), makeIntegerAtom(0));
        EXPECT_EQ(utf8Of(core()->atomToString(call(bytes, "toString"))), text);
    }
}

TEST_P(ByteArrayBindingTest, BadAlgorithmsAndBadDataRaise)
{
    Atom bytes = construct(BuiltinClassId::ByteArray, {});
    call(bytes, "writeUTFBytes", {str("not compressed")});
    expectScriptError(core(), [&] { call(bytes, "compress", {str("bogus")}); }, BuiltinClassId::IOError, 2058);
    expectScriptError(core(), [&] { call(bytes, "compress", {kNullObjectAtom}); }, BuiltinClassId::TypeError, 2007);
    // With no argument the bytes are taken as zlib data, which this text is not. Bad data gives
    // the same error and id as an unknown algorithm name.
    expectScriptError(core(), [&] { call(bytes, "uncompress"); }, BuiltinClassId::IOError, 2058);
    // A failed uncompress keeps the bytes.
    EXPECT_EQ(utf8Of(core()->atomToString(call(bytes, "toString"))), "not compressed");
}

TEST_P(ByteArrayBindingTest, CompressionAlgorithmNamesAndConstruction)
{
    ClassClosure* cls = builtinClass(BuiltinClassId::CompressionAlgorithm);
    const std::pair<const char*, const char*> names[] = {{"ZLIB", "zlib"}, {"DEFLATE", "deflate"}, {"LZMA", "lzma"}};
    for (auto [constant, value] : names)
        EXPECT_EQ(utf8Of(core()->atomToString(get(cls->atom(), constant))), value) << constant;
    // The names are read from the class object without an instance, yet the class can still be
    // constructed.
    EXPECT_TRUE(cls->isType(construct(cls, {})));
}

QX_CORE_TEST_MODES(ByteArrayBindingTest);

} // namespace
} // namespace qorex::test
