/*
 * Checks the writer that turns script values into JSON text, mostly by building values with the
 * JSONTest helpers and comparing what stringify() returns with exact text. Small native functions
 * at namespace scope play the part of script callbacks: as toJSON methods or replacers they
 * change, drop or refuse values, or alter objects while the writer is inside them. Callbacks that
 * need to reach a test's objects do so through globals, which the test must set before it calls
 * stringify(). Where member order or length makes a literal impractical, the expected text is
 * parsed back, built from shorter output or derived from the object's own enumeration.
 */
#include "tests/vm/builtins/json/JSONTestSupport.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

#include <cmath>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Fixture for the tests that run in the modes listed at the end of the file; sample() gives them
// one small nested value whose text is fully predictable.
class JSONStringifyTest : public JSONTest {
protected:
    // {"b":[true,null,"s",{"c":{}}]}: one name per object, so no hash order shows.
    Atom sample()
    {
        OxmObject* inner = newObject();
        set(inner, "c", newObject()->atom());
        OxmObject* o = newObject();
        set(o, "b", newArray({kTrueAtom, kNullObjectAtom, str("s"), inner->atom()})->atom());
        return o->atom();
    }
};

// Serves two purposes: as a toJSON it answers undefined, and as a plain member or root value it
// stands for any function, which has no JSON form.
Atom answerUndefined(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }
// toJSON: "T" and the key it was given.
Atom answerKeyTag(MethodEnv* env, int32_t, Atom* argv)
{
    // argv[1] is the key, so element 0 of an array gives "T0", member "m" gives "Tm", and a root
    // value, whose key is the empty string, gives just "T".
    OxmCore* core = env->core();
    return String::concat(core, core->strings().newStringLatin1("T"), core->atomToString(argv[1]))->toAtom();
}
// A replacer that doubles integers and drops the key "skip".
Atom doubleIntegersDropSkip(MethodEnv* env, int32_t, Atom* argv)
{
    // For a replacer argv[1] is the key and argv[2] the value. Answering undefined makes the
    // writer leave the member out entirely, name included.
    if (utf8Of(env->core()->atomToString(argv[1])) == "skip")
        return kUndefinedAtom;
    // Anything but an integer atom is handed back unchanged. That includes the root object and
    // nested arrays, so the writer still descends into them and calls back for their contents.
    return isIntegerAtom(argv[2]) ? makeIntegerAtom(integerAtomValue(argv[2]) * 2) : argv[2];
}
// Needs no return statement because throwErrorV leaves by throwing. The id 1125 differs from the
// writer's own 1129 and 1131, so a test can tell that this very error came through.
Atom throwRangeError(MethodEnv* env, int32_t, Atom*) { env->core()->errors().throwErrorV(BuiltinClassId::RangeError, 1125); }

TEST_P(JSONStringifyTest, ScalarsAndUnwritableValues)
{
    // "<null>" is what the helper gives when there is no JSON text at all, as for undefined, a
    // function or a namespace. It must not be confused with "null", the real output for null, NaN
    // and infinity. Negative zero loses its sign, and characters from 0x80 up stay unescaped.
    struct Case {
        Atom value;
        const char* json;
    } cases[] = {
        {makeIntegerAtom(-42), "-42"}, {num(1.5), "1.5"}, {num(1e21), "1e+21"}, {num(-0.0), "0"},
        {num(NAN), "null"}, {num(INFINITY), "null"}, {kTrueAtom, "true"}, {kFalseAtom, "false"},
        {kNullObjectAtom, "null"}, {str(""), "\"\""},
        {str("q\"b\\s/\b\f\n\r\t\x01\x1f\xC3\xA9\xE2\x82\xAC"), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\xC3\xA9\xE2\x82\xAC\""},
        {kUndefinedAtom, "<null>"}, {newFunction(&answerUndefined)->atom(), "<null>"},
        {core()->namespaces().getPublicNamespace(0)->toAtom(), "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringify(c.value), c.json) << c.json;
    // A 16-bit string with a surrogate pair and a Latin-1 one with units above 0x7F.
    const char16_t units[] = u"\u4e2d\U0001F600\"";
    // The literal holds four units before its terminator: one for U+4E2D, two for the surrogate
    // pair and one for the quote. Subtracting 1 keeps the terminating zero out of the string. The
    // pair has to come out as a single four-byte UTF-8 character, not as two escapes.
    EXPECT_EQ(stringify(core()->strings().newStringUTF16(units, int32_t(std::size(units) - 1))->toAtom()),
              "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\\\"\"");
    // 0xE9 takes two bytes in the output, while 0x7F is written as it is: only units below 0x20,
    // the quote and the backslash are escaped.
    EXPECT_EQ(stringify(core()->strings().newStringLatin1("\xE9\x7F")->toAtom()), "\"\xC3\xA9\x7F\"");
}

TEST_P(JSONStringifyTest, MembersHolesAndNonFiniteNumbers)
{
    EXPECT_EQ(stringify(sample()), "{\"b\":[true,null,\"s\",{\"c\":{}}]}");
    // A member whose value is NaN stays and reads null, but members holding undefined or a
    // function disappear. Since only "n" survives, the hash order of the three names can't affect
    // the text.
    OxmObject* o = newObject();
    set(o, "n", num(NAN));
    set(o, "u", kUndefinedAtom);
    set(o, "f", newFunction(&answerUndefined)->atom());
    EXPECT_EQ(stringify(o->atom()), "{\"n\":null}");
    ArrayObject* holes = newArray({makeIntegerAtom(1)});
    // Setting index 3 on a one-element array leaves 1 and 2 as holes, and the push then puts
    // undefined at index 4. Unlike object members, array elements can't be dropped without
    // shifting the later ones, so holes and undefined are both written as null.
    holes->setUintProperty(3, makeIntegerAtom(4));
    Atom withUndefined[] = {kUndefinedAtom};
    holes->push(withUndefined, 1);
    EXPECT_EQ(stringify(holes->atom()), "[1,null,null,4,null]");
    // Integer keys come first and are written as their decimal text.
    OxmObject* indexed = newObject();
    indexed->setUintProperty(2, kFalseAtom);
    EXPECT_EQ(stringify(indexed->atom()), "{\"2\":false}");
    // A non-enumerable name is left out.
    OxmObject* hidden = newObject();
    set(hidden, "shown", makeIntegerAtom(1));
    set(hidden, "hidden", makeIntegerAtom(2));
    hidden->setAtomPropertyIsEnumerable(core()->strings().internStringLatin1("hidden")->toAtom(), false);
    EXPECT_EQ(stringify(hidden->atom()), "{\"shown\":1}");
}

TEST_P(JSONStringifyTest, SpaceChoosesTheGap)
{
    OxmObject* one = newObject();
    set(one, "a", newArray({makeIntegerAtom(1), newObject()->atom()})->atom());
    // Numbers are cut to an integer and capped at 10 spaces: 2.9 gives two and 20 gives ten.
    // Strings are cut to their first 10 characters, so "abcdefghijklmno" indents with
    // "abcdefghij". Zero, negatives, NaN, the empty string, and values that are neither number nor
    // string give the compact form. The empty object inside stays "{}" even with a gap.
    struct Case {
        Atom space;
        const char* json;
    } cases[] = {
        {makeIntegerAtom(4), "{\n    \"a\": [\n        1,\n        {}\n    ]\n}"},
        {makeIntegerAtom(20), "{\n          \"a\": [\n                    1,\n                    {}\n          ]\n}"},
        {num(2.9), "{\n  \"a\": [\n    1,\n    {}\n  ]\n}"},
        {str("abcdefghijklmno"), "{\nabcdefghij\"a\": [\nabcdefghijabcdefghij1,\nabcdefghijabcdefghij{}\nabcdefghij]\n}"},
        {str("\t"), "{\n\t\"a\": [\n\t\t1,\n\t\t{}\n\t]\n}"},
        {makeIntegerAtom(0), "{\"a\":[1,{}]}"}, {makeIntegerAtom(-3), "{\"a\":[1,{}]}"}, {num(NAN), "{\"a\":[1,{}]}"},
        {str(""), "{\"a\":[1,{}]}"}, {kTrueAtom, "{\"a\":[1,{}]}"}, {newObject()->atom(), "{\"a\":[1,{}]}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringify(one->atom(), kNullObjectAtom, c.space), c.json) << text(c.space);
    // An empty array gets no line break either, whatever the gap.
    EXPECT_EQ(stringify(newArray()->atom(), kNullObjectAtom, makeIntegerAtom(2)), "[]");
}

TEST_P(JSONStringifyTest, CyclesRaiseAndSharedObjectsAreWrittenTwice)
{
    OxmObject* self = newObject();
    set(self, "me", self->atom());
    expectScriptError(core(), [&] { stringify(self->atom()); }, BuiltinClassId::TypeError, 1129);
    // The second cycle takes two steps, loop to inner and back to loop, so comparing an object
    // with its direct parent alone would not find it.
    ArrayObject* loop = newArray();
    Atom inner = newArray({loop->atom()})->atom();
    loop->push(&inner, 1);
    expectScriptError(core(), [&] { stringify(loop->atom()); }, BuiltinClassId::TypeError, 1129);
    // The same object twice among siblings is no cycle, because its first visit has ended before
    // the second begins. A check that remembered every object ever seen would fail here.
    OxmObject* shared = newObject();
    set(shared, "k", makeIntegerAtom(1));
    EXPECT_EQ(stringify(newArray({shared->atom(), shared->atom()})->atom()), "[{\"k\":1},{\"k\":1}]");
}

// Paths of any depth: a link back to any level is a cycle, and an object
// met again once its first visit is over is written again.
TEST_P(JSONStringifyTest, CyclesAndSharedObjectsAtAnyDepth)
{
    for (uint32_t depth : {2u, 31u, 32u, 33u, 70u}) {
        // levels[0] holds levels[1] ... holds levels[depth - 1].
        ArrayObject* levels = newArray();
        for (uint32_t i = 0; i < depth; ++i) {
            Atom level = newArray()->atom();
            levels->push(&level, 1);
            // Links level i into level i - 1. At i == 0 there is no outer level, and the
            // subtraction would wrap round.
            if (i > 0)
                atomPointer<ArrayObject>(levels->getUintProperty(i - 1))->push(&level, 1);
        }
        auto level = [&](uint32_t i) { return atomPointer<ArrayObject>(levels->getUintProperty(i)); };
        // Twice at the bottom, one visit after the other: "[[...[{},{}]...]]".
        Atom shared = newObject()->atom();
        level(depth - 1)->push(&shared, 1);
        level(depth - 1)->push(&shared, 1);
        // For depth 2 this is "[[{},{}]]": one bracket pair per level around the two visits of the
        // shared object.
        std::string expected = std::string(depth, '[') + "{},{}" + std::string(depth, ']');
        EXPECT_EQ(stringify(level(0)->atom()), expected) << depth;
        // Written once more: the path was left empty.
        EXPECT_EQ(stringify(level(0)->atom()), expected) << depth;
        // Links back to the outermost level, to one in the middle and to the bottom array itself.
        // The last makes an array that directly contains itself.
        for (uint32_t target : {0u, depth / 2, depth - 1}) {
            Atom back = level(target)->atom();
            ArrayObject* bottom = level(depth - 1);
            bottom->push(&back, 1);
            expectScriptError(core(), [&] { stringify(level(0)->atom()); }, BuiltinClassId::TypeError, 1129);
            // The bottom array holds the shared object at 0 and 1 and the back link at 2, so
            // length 2 removes just the link. The same text must then come out again, which shows
            // that the error left no stale path behind to report as a cycle.
            bottom->setLength(2);
            EXPECT_EQ(stringify(level(0)->atom()), expected) << depth << " " << target;
        }
    }
}

TEST_P(JSONStringifyTest, ReplacerArrayListsNamesOnce)
{
    OxmObject* o = newObject();
    set(o, "a", makeIntegerAtom(1));
    set(o, "b", makeIntegerAtom(2));
    set(o, "3", makeIntegerAtom(3));
    set(o, "nested", sample());
    // Of these entries, strings and numbers count as names, with 3 becoming "3". The boolean, the
    // object and null are ignored, and the second "b" adds nothing. List order also fixes the
    // output order, so several members can be compared as exact text here.
    ArrayObject* names = newArray({str("b"), kTrueAtom, newObject()->atom(), makeIntegerAtom(3), str("b"), str("nested"),
                                   str("a"), str("missing"), kNullObjectAtom});
    // The list applies at every level: the nested object's "b" is listed, its "c" is not.
    EXPECT_EQ(stringify(o->atom(), names->atom()), "{\"b\":2,\"3\":3,\"nested\":{\"b\":[true,null,\"s\",{}]},\"a\":1}");
    // Asks for the computed list directly. "missing" is in it although no object has such a
    // member: the name is passed over only when an object is written.
    ArrayObject* list = m_json->computePropertyList(names);
    EXPECT_EQ(stringify(list->atom()), "[\"b\",\"3\",\"nested\",\"a\",\"missing\"]");
}

TEST_P(JSONStringifyTest, ReplacerFunctionSeesEveryKey)
{
    OxmObject* o = newObject();
    set(o, "skip", makeIntegerAtom(1));
    set(o, "keep", newArray({makeIntegerAtom(5), str("x")})->atom());
    // Array elements pass through the replacer too, so 5 becomes 10 inside "keep" while "x" is
    // returned untouched.
    EXPECT_EQ(stringify(o->atom(), newFunction(&doubleIntegersDropSkip)->atom()), "{\"keep\":[10,\"x\"]}");
    // A replacer has to be a function or an array; other values raise an error, except null and
    // undefined, which mean that there is none.
    for (Atom bad : {makeIntegerAtom(1), str("x"), newObject()->atom(), kTrueAtom}) {
        expectScriptError(core(), [&] { stringify(o->atom(), bad); }, BuiltinClassId::TypeError, 1131);
    }
    EXPECT_EQ(stringify(o->atom(), kUndefinedAtom), stringify(o->atom()));
}

TEST_P(JSONStringifyTest, ToJSONReplacesTheValueAndErrorsPassThrough)
{
    OxmObject* withToJSON = newObject();
    set(withToJSON, "toJSON", newFunction(&answerKeyTag)->atom());
    OxmObject* outer = newObject();
    set(outer, "m", withToJSON->atom());
    EXPECT_EQ(stringify(newArray({withToJSON->atom()})->atom()), "[\"T0\"]");
    EXPECT_EQ(stringify(outer->atom()), "{\"m\":\"Tm\"}");
    EXPECT_EQ(stringify(withToJSON->atom()), "\"T\"");
    // A toJSON answering undefined makes the value unwritable.
    OxmObject* silent = newObject();
    set(silent, "toJSON", newFunction(&answerUndefined)->atom());
    EXPECT_EQ(stringify(silent->atom()), "<null>");
    // toJSON found through the prototype chain, for primitives too.
    OxmObject* numberPrototype = m_toplevel->toPrototype(makeIntegerAtom(1));
    set(numberPrototype, "toJSON", newFunction(&answerKeyTag)->atom());
    EXPECT_EQ(stringify(newArray({makeIntegerAtom(8)})->atom()), "[\"T0\"]");
    // Takes the method off the shared number prototype again, since otherwise each number written
    // later in this test would turn into a tag.
    numberPrototype->deleteAtomProperty(core()->strings().internStringLatin1("toJSON")->toAtom());
    OxmObject* failing = newObject();
    set(failing, "toJSON", newFunction(&throwRangeError)->atom());
    // "before" is already written when the second element throws, so the error also has to pass
    // cleanly out of a half-finished array.
    expectScriptError(core(), [&] { stringify(newArray({str("before"), failing->atom()})->atom()); },
                      BuiltinClassId::RangeError, 1125);
    expectScriptError(core(), [&] { stringify(sample(), newFunction(&throwRangeError)->atom()); },
                      BuiltinClassId::RangeError, 1125);
}

TEST_P(JSONStringifyTest, SealedInstancesWriteReadableUnmarkedMembers)
{
    OxmObject* p = newPoint(3, 4);
    // Member order is the type description's: compare as parsed back.
    Atom back = parse(stringify(p->atom()).c_str());
    // The parsed copy is an ordinary dynamic object, so its names can be looked up and counted,
    // which the sealed instance's fixed members would not allow in the same way.
    auto* o = atomPointer<OxmObject>(back);
    EXPECT_EQ(get(back, "x"), makeIntegerAtom(3));
    EXPECT_EQ(get(back, "y"), makeIntegerAtom(4));
    EXPECT_EQ(get(back, "id"), kNullObjectAtom);
    EXPECT_EQ(get(back, "area"), makeIntegerAtom(12));
    EXPECT_EQ(text(get(back, "label")), "P");
    for (const char* absent : {"cache", "secret"})
        EXPECT_FALSE(o->hasAtomProperty(core()->strings().internStringLatin1(absent)->toAtom())) << absent;
    // Counts the names to catch extras that the lookups above would not notice: x, y, id, area and
    // label make exactly five. nextNameIndex() starts from 0 and gives 0 again at the end.
    int members = 0;
    for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
        ++members;
    EXPECT_EQ(members, 5);
    // A class in a package, and a dynamic class's own properties after its fixed ones.
    OxmObject* tagged = newInstance(kTagged);
    setMember(tagged, "tag", str("t"));
    EXPECT_EQ(stringify(tagged->atom()), "{\"tag\":\"t\"}");
    OxmObject* bag = newInstance(kBag);
    set(bag, "d", makeIntegerAtom(1));
    EXPECT_EQ(stringify(bag->atom()), "{\"d\":1}");
    // With a property list only the listed names are written, accessors too.
    EXPECT_EQ(stringify(p->atom(), newArray({str("area"), str("cache"), str("nothing")})->atom()),
              "{\"area\":12,\"cache\":null}");
}

TEST_P(JSONStringifyTest, VectorsAreWrittenAsArrays)
{
    // The vectors are created directly rather than through a script class, so each is given an
    // empty dispatch table of its own.
    DispatchTable* table = DispatchTable::create(gc(), nullptr, nullptr, nullptr, 0);
    auto* ints = IntVectorObject::create(gc(), table, nullptr);
    // Writing at index length() appends, so the vector grows by one element each time.
    for (int32_t v : {1, -2, 3})
        ints->setAt(ints->length(), v);
    auto* doubles = DoubleVectorObject::create(gc(), DispatchTable::create(gc(), nullptr, nullptr, nullptr, 0), nullptr);
    doubles->setAt(0, 0.5);
    doubles->setAt(1, NAN);
    EXPECT_EQ(stringify(newArray({ints->atom(), doubles->atom()})->atom()), "[[1,-2,3],[0.5,null]]");
    auto* empty = UIntVectorObject::create(gc(), DispatchTable::create(gc(), nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(stringify(empty->atom(), kNullObjectAtom, makeIntegerAtom(1)), "[]");
}

TEST_P(JSONStringifyTest, LongOutputSpansChunksIntact)
{
    // Two-byte characters make chunk boundaries fall inside a character.
    std::string longText;
    // Each of the 9000 characters takes two bytes in the JSON, either as "\n" in escaped form or
    // as the UTF-8 of U+00E9. One string is therefore 18000 bytes without its quotes, and three go
    // far beyond the 12288 checked below.
    for (int i = 0; i < 9000; ++i)
        longText += (i % 7 == 0) ? "\n" : "\xC3\xA9";
    ArrayObject* a = newArray();
    for (int i = 0; i < 3; ++i) {
        Atom s = str(longText.c_str());
        a->push(&s, 1);
    }
    std::string json = stringify(a->atom(), kNullObjectAtom, makeIntegerAtom(1));
    EXPECT_GT(json.size(), 3 * size_t(4096));
    Atom back = parse(json.c_str());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(text(atomPointer<OxmObject>(back)->getUintProperty(i)), longText);
}

// Output of several chunks is made into its String straight from them when
// it holds no character above 0xFF: every range of characters, in values
// and in (cached) keys, with and without a gap, reads as the text of its
// pieces written one by one.
TEST_P(JSONStringifyTest, LongOutputMatchesItsPiecesForEveryCharacterRange)
{
    // This object has many names, whose order is not predictable. That does no harm, because the
    // expected text is built from what the writer gives for the same object.
    OxmObject* keys = newObject();
    const std::string longKey(60, 'k');
    for (const char* key : {"\xC3\xA9", "a\"b", "\n", "7", longKey.c_str(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"})
        set(keys, key, makeIntegerAtom(1));
    OxmObject* wideKeys = newObject();
    set(wideKeys, "\xE2\x82\xAC", makeIntegerAtom(2));
    // A high surrogate without its partner, which has to come out the same in long and in short
    // output.
    const char16_t lone[] = {u'x', 0xD800, u'y'};
    const Atom pieces[] = {str("plain ascii \"quoted\" \\ and \t"), str("\xC3\xA9t\xC3\xA9"), str("\xE2\x82\xAC"),
                           str("\xF0\x9F\x98\x80"), core()->strings().newStringUTF16(lone, 3)->toAtom(), keys->atom(), wideKeys->atom(),
                           num(0.1), makeIntegerAtom(-7)};
    // The last gap is a character above 0xFF, so with it even a plain ASCII piece gives output
    // that doesn't fit in Latin-1.
    for (Atom space : {kNullObjectAtom, makeIntegerAtom(2), str("\xE2\x86\x92")}) {
        for (Atom piece : pieces) {
            ArrayObject* a = newArray();
            for (int i = 0; i < 1500; ++i)
                a->push(&piece, 1);
            // Writes the piece alone in an array, which is short for every piece here, and uses
            // that text as the model for the long output.
            std::string one = stringify(newArray({piece})->atom(), kNullObjectAtom, space);
            std::string expected = one.substr(0, one.size() - 1);
            // "[" piece "]" with a gap: "[\n" gap piece "\n]".
            std::string inner = one.substr(1, one.size() - 2);
            // With a gap of two and the piece -7, the model is "[\n  -7\n]". Taking off the
            // brackets and then the two line breaks leaves "  -7", with the indent still in front,
            // ready to be joined by ",\n".
            if (!isNullAtom(space))
                inner = inner.substr(1, inner.size() - 2);
            expected = "[" + inner;
            for (int i = 1; i < 1500; ++i)
                expected += (isNullAtom(space) ? "," : ",\n") + inner;
            expected += isNullAtom(space) ? "]" : "\n]";
            if (!isNullAtom(space))
                expected.insert(1, "\n");
            std::string json = stringify(a->atom(), kNullObjectAtom, space);
            // Guards the test's purpose: the output must be long enough to need several chunks.
            // The shortest case, -7 without a gap, gives 1500 * 2 digits and signs, 1499 commas
            // and 2 brackets, 4501 bytes in all.
            ASSERT_GT(json.size(), 4096u) << one;
            EXPECT_EQ(json, expected) << one;
        }
    }
}

// Script code run by the writer (here a toJSON) that adds a toJSON to a
// prototype is seen by every value written after it.
OxmObject* gLatePrototype = nullptr;
// Set by the test before each stringify() call, together with the prototype above, because the
// native function receives no other link to the test's objects.
Atom gLateToJSON = 0;
Atom answerP(MethodEnv* env, int32_t, Atom*) { return env->core()->strings().newStringLatin1("P")->toAtom(); }
Atom answerAAndInstallLateToJSON(MethodEnv* env, int32_t, Atom*)
{
    // The method goes onto the prototype before "A" is returned, so the very next element is
    // already subject to it.
    gLatePrototype->setAtomProperty(env->core()->strings().internStringLatin1("toJSON")->toAtom(), gLateToJSON);
    return env->core()->strings().newStringLatin1("A")->toAtom();
}

TEST_P(JSONStringifyTest, ToJSONAddedWhileWritingReachesLaterValues)
{
    Atom toJSONName = core()->strings().internStringLatin1("toJSON")->toAtom();
    OxmObject* objectPrototype = m_toplevel->getBuiltinClass(BuiltinClassId::Object)->prototype();
    OxmObject* numberPrototype = m_toplevel->toPrototype(makeIntegerAtom(1));
    // A toJSON on the Object prototype reaches all later values. One on the Number prototype
    // reaches only numbers, including the 1 inside the second copy of plain, which then reads
    // {"x":"P"}, while "t" and true stay as they are.
    for (OxmObject* prototype : {objectPrototype, numberPrototype}) {
        gLatePrototype = prototype;
        OxmObject* a = newObject();
        set(a, "toJSON", newFunction(&answerAAndInstallLateToJSON)->atom());
        // Held by a (whose toJSON hides its members) for the collector.
        gLateToJSON = newFunction(&answerP)->atom();
        set(a, "late", gLateToJSON);
        OxmObject* plain = newObject();
        set(plain, "x", makeIntegerAtom(1));
        // Numbers, a string and plain stand both before and after a. The earlier ones show the
        // output without the method, so a writer that kept its first answer to "is there a
        // toJSON?" would repeat it for the later ones and fail.
        Atom value = newArray({makeIntegerAtom(1), str("s"), plain->atom(), a->atom(), makeIntegerAtom(2), num(0.5),
                               str("t"), plain->atom(), kTrueAtom})->atom();
        std::string expected = prototype == objectPrototype ? "[1,\"s\",{\"x\":1},\"A\",\"P\",\"P\",\"P\",\"P\",\"P\"]"
                                                            : "[1,\"s\",{\"x\":1},\"A\",\"P\",\"P\",\"t\",{\"x\":\"P\"},true]";
        EXPECT_EQ(stringify(value), expected);
        // Needed before the next round: a method left on the Object prototype would turn the
        // leading 1 and "s" into "P" as well.
        prototype->deleteAtomProperty(toJSONName);
    }
}

// A toJSON that changes the object being written: at one member it adds
// members (past the table's growth, or not) and deletes one; the members
// written, in order, are those the object's own enumeration gives under the
// same changes.
struct MemberChange {
    // Name of the member at which the change happens. It has to be one that build() creates, or
    // the change would never run.
    const char* at;
    // Integer keys to set, each with itself as value. A key that already exists is merely
    // overwritten, like 10 in the first change.
    std::vector<int32_t> add;
    int32_t remove;   // -1: none
};
const MemberChange* gChange = nullptr;
OxmObject* gChanged = nullptr;

// Shared by the reference walk and the toJSON callback, so both objects go through the same steps
// in the same order: additions first, then the removal.
void applyChange(OxmObject* o, const MemberChange& change)
{
    for (int32_t k : change.add)
        o->setAtomProperty(makeIntegerAtom(k), makeIntegerAtom(k));
    if (change.remove >= 0)
        o->deleteAtomProperty(makeIntegerAtom(change.remove));
}

Atom changeTheObject(MethodEnv* env, int32_t, Atom*)
{
    applyChange(gChanged, *gChange);
    return env->core()->strings().newStringLatin1("T")->toAtom();
}

TEST_P(JSONStringifyTest, MembersChangedWhileWritingFollowTheObjectsEnumeration)
{
    // The first change brings 14 new keys to an object of 5 members, since 10 is already there,
    // and so outgrows the table that build() reserves. The others add at most three and stay
    // within it.
    const MemberChange kChanges[] = {
        {"0", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 3},   // grows the table
        {"10", {1}, 5},
        {"5", {2, 30}, 0},
        {"5", {1}, -1},   // only adds, before the current member: the enumeration goes on from it
        {"name", {1, 2, 4}, -1},
    };
    OxmObject* trigger = newObject();
    set(trigger, "toJSON", newFunction(&changeTheObject)->atom());
    for (const MemberChange& change : kChanges) {
        // Builds the same object twice, differing only in the value at the change point: null for
        // the reference, the trigger for the one being written. Equal insertion order and table
        // size are what make the two enumerations comparable.
        auto build = [&](Atom atChange) {
            OxmObject* o = newObject();
            // Room for the changes that are not meant to grow it.
            o->initDynamicTable(16);
            // Pins the starting size, because a different one could make the small changes grow
            // the table, or the large one not.
            EXPECT_EQ(o->dynamicPropertyTable()->capacityWords(), 32u);
            for (int32_t k : {0, 3, 5, 10})
                o->setAtomProperty(makeIntegerAtom(k), std::to_string(k) == change.at ? atChange : makeIntegerAtom(k));
            set(o, "name", std::string("name") == change.at ? atChange : str("n"));
            return o;
        };
        // The enumeration protocol itself.
        OxmObject* reference = build(kNullObjectAtom);
        std::vector<std::string> expected;
        // The change is applied after the current name is read and before the next index is asked
        // for. This matches the writer, which calls toJSON on a member before it moves on to the
        // next.
        for (int32_t i = reference->nextNameIndex(0); i > 0; i = reference->nextNameIndex(i)) {
            expected.push_back(utf8Of(core()->atomToString(reference->nextName(i))));
            if (expected.back() == change.at)
                applyChange(reference, change);
        }
        OxmObject* changed = build(trigger->atom());
        gChange = &change;
        gChanged = changed;
        std::string json = stringify(changed->atom());
        std::vector<std::string> written;
        // Collects just the names: from each one it jumps to the next comma and then to the next
        // quote, so that a string value such as "T" is not taken for a name. This works because no
        // name or value here contains a comma.
        for (size_t at = json.find('"'); at != std::string::npos; at = json.find('"', json.find(',', at))) {
            size_t end = json.find('"', at + 1);
            written.push_back(json.substr(at + 1, end - at - 1));
            if (json.find(',', at) == std::string::npos)
                break;
        }
        EXPECT_EQ(written, expected) << change.at << " " << json;
        EXPECT_EQ(gChanged, changed);
        // The object belongs to this round only, so the global must not keep pointing at it.
        gChanged = nullptr;
    }
}

// Deep structures run without collection work on every allocation (it would scan the deep stack each time).
class JSONDeepStringifyTest : public JSONTest { };

TEST_P(JSONDeepStringifyTest, DeepNestingRaisesTheStackOverflowError)
{
    // Lowers the stack limit before the deep value is written, so that the overflow check is what
    // stops the recursion.
    limitStack();
    ArrayObject* outer = newArray();
    ArrayObject* inner = outer;
    // Builds the nesting from the outside in with a loop, which needs no deep stack itself, and
    // each new array is reachable from outer as soon as it is pushed. No array repeats, so the
    // expected error is the overflow and not the one for cycles.
    for (int i = 0; i < 100000; ++i) {
        ArrayObject* next = newArray();
        Atom n = next->atom();
        inner->push(&n, 1);
        inner = next;
    }
    expectScriptError(core(), [&] { stringify(outer->atom()); }, BuiltinClassId::Error, 1023);
}

QX_CORE_TEST_MODES(JSONStringifyTest);
// The deep fixture is instantiated separately, with the incremental mode alone; adding it to the
// modes above would bring back the slow collection work it avoids.
INSTANTIATE_TEST_SUITE_P(Incremental, JSONDeepStringifyTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
