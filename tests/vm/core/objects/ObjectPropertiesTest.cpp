// Dynamic properties along the delegate chain, sealed objects, index
// names, enumeration order.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

#include <set>

namespace qorex::test {
namespace {

using ObjectPropertiesTest = ObjectTest;

// Property access is checked on both kinds of object: dynamic ones, which own a table and fall
// back to their delegates, and sealed ones, which have only the delegates. Reads walk the chain,
// while has, delete and enumeration look at the object's own table. Keys are interned strings or
// integer atoms, and a canonical index string is the same key as its integer. Several checks
// therefore depend on whether a string has been interned before the access.
TEST_P(ObjectPropertiesTest, DynamicReadsTheOwnTableThenTheDelegates)
{
    ClassClosure* dyn = makeClass(type(kDyn));
    OxmObject* proto = dyn->prototype();
    OxmObject* o = newInstance(dyn);
    // The reads below depend on this chain of instance, Dyn prototype and Object prototype, so a
    // wrong link ends the test here.
    ASSERT_EQ(o->delegate(), proto);
    ASSERT_EQ(proto->delegate(), objectClass()->prototype());

    objectClass()->prototype()->setAtomProperty(str("root"), integer(1));
    proto->setAtomProperty(str("shared"), integer(2));
    o->setAtomProperty(str("own"), integer(3));
    EXPECT_EQ(o->getAtomProperty(str("own")), integer(3));
    EXPECT_EQ(o->getAtomProperty(str("shared")), integer(2));
    EXPECT_EQ(o->getAtomProperty(str("root")), integer(1));
    EXPECT_EQ(o->getAtomProperty(str("missing")), kUndefinedAtom);
    // Only the own table answers has; writing shadows the delegate's entry.
    EXPECT_FALSE(o->hasAtomProperty(str("shared")));
    o->setAtomProperty(str("shared"), integer(4));
    EXPECT_EQ(o->getAtomProperty(str("shared")), integer(4));
    EXPECT_EQ(proto->getAtomProperty(str("shared")), integer(2));

    // Deleting answers true present or not; the delegate's entry shows again.
    EXPECT_TRUE(o->deleteAtomProperty(str("shared")));
    EXPECT_TRUE(o->deleteAtomProperty(str("never")));
    EXPECT_EQ(o->getAtomProperty(str("shared")), integer(2));

    // An uninterned string equal to a key is never a key.
    o->setAtomProperty(str("fresh"), integer(5));
    // This makes a second String with the same characters at another address; keys are matched by
    // identity, so it finds nothing although "fresh" is present.
    String* uninterned = core()->strings().newStringLatin1("fresh");
    EXPECT_FALSE(o->hasAtomProperty(Atom(uninterned) | AtomTag::kString));
    EXPECT_TRUE(o->hasAtomProperty(str("fresh")));
}

TEST_P(ObjectPropertiesTest, IndexStringsAndIntegersNameOneProperty)
{
    OxmObject* o = newInstance(makeClass(type(kDyn)));
    o->setAtomProperty(str("7"), integer(70));
    // The string "7" was turned into the integer key 7 on store, which is why the index read finds
    // it.
    EXPECT_EQ(o->getUintProperty(7), integer(70));
    o->setUintProperty(8, integer(80));
    EXPECT_EQ(o->getAtomProperty(str("8")), integer(80));
    EXPECT_TRUE(o->hasUintProperty(7));
    // "07" is not a canonical index.
    o->setAtomProperty(str("07"), integer(1));
    // "07" went in under its own string key, so the value 70 at index 7 is untouched.
    EXPECT_EQ(o->getUintProperty(7), integer(70));
    // From 2^28 on the index goes through its string.
    o->setUintProperty(kIntAtomUnsignedLimit, integer(9));
    // 268435456 is 2^28, the first index too large for an integer key, so both the index and the
    // string access must agree on the string form.
    EXPECT_EQ(o->getAtomProperty(str("268435456")), integer(9));
    // Deleting has to take the same route through the string, or the entry would stay behind.
    EXPECT_TRUE(o->delUintProperty(kIntAtomUnsignedLimit));
    EXPECT_FALSE(o->hasAtomProperty(str("268435456")));
    EXPECT_TRUE(o->delUintProperty(7));
    EXPECT_EQ(o->getAtomProperty(str("7")), kUndefinedAtom);
}

TEST_P(ObjectPropertiesTest, SealedObjectsRaiseAndSearchOnlyTheirDelegates)
{
    ClassClosure* shape = makeClass(type(kShape));
    OxmObject* o = newInstance(shape);
    shape->prototype()->setAtomProperty(str("onProto"), integer(1));
    EXPECT_EQ(o->getAtomProperty(str("onProto")), integer(1));

    expectScriptError(core(), [&] { o->setAtomProperty(str("x"), integer(1)); }, BuiltinClassId::ReferenceError, 1056,
                      {"x", "Shape"});
    expectScriptError(core(), [&] { o->getAtomProperty(str("x")); }, BuiltinClassId::ReferenceError, 1069, {"x", "Shape"});
    expectScriptError(core(), [&] { o->setAtomPropertyIsEnumerable(str("x"), false); }, BuiltinClassId::ReferenceError,
                      1056);
    expectScriptError(core(), [&] { o->setUintProperty(3, integer(1)); }, BuiltinClassId::ReferenceError, 1056);
    // A sealed object answers false to a delete, where a dynamic one answers true even for a name
    // it lacks. The prototype's entry is not the object's own.
    EXPECT_FALSE(o->deleteAtomProperty(str("onProto")));
    EXPECT_FALSE(o->hasAtomProperty(str("onProto")));
    // Position 0 means the end, so a sealed object enumerates no names.
    EXPECT_EQ(o->nextNameIndex(0), 0);

    // An index whose string was never interned names nothing; once interned, the read raises.
    constexpr uint32_t kIndex = 9876543;
    String* found = nullptr;
    // The next read gives undefined only while this string is not interned, so that precondition
    // is asserted first.
    ASSERT_FALSE(core()->strings().findInternedUint32(kIndex, &found));
    EXPECT_EQ(o->getUintProperty(kIndex), kUndefinedAtom);
    core()->strings().internUint32(kIndex);
    // The same read now has a name to look for, finds it on no delegate and raises like a string
    // key.
    expectScriptError(core(), [&] { o->getUintProperty(kIndex); }, BuiltinClassId::ReferenceError, 1069);

    // By multiname: only public simple names reach the table.
    Multiname attribute = publicName("x");
    attribute.setAttribute(true);
    expectScriptError(core(), [&] { o->getMultinameProperty(attribute); }, BuiltinClassId::ReferenceError, 1069);
    Multiname nonPublic(core()->namespaces().newNamespaceForURI(core()->strings().internStringLatin1("ns"), NamespaceKind::Public),
                        core()->strings().internStringLatin1("x"));
    expectScriptError(core(), [&] { o->getMultinameProperty(nonPublic); }, BuiltinClassId::ReferenceError, 1069);
    // A set of namespaces that includes the public one is enough for the name to reach the
    // prototype's table.
    Multiname inPublicSet(core()->namespaces().publicNamespaceSet(), core()->strings().internStringLatin1("onProto"));
    EXPECT_EQ(o->getMultinameProperty(inPublicSet), integer(1));
    EXPECT_EQ(o->getMultinameProperty(publicName("onProto")), integer(1));
}

TEST_P(ObjectPropertiesTest, EnumerationGivesIntegerKeysFirst)
{
    OxmObject* o = newInstance(makeClass(type(kDyn)));
    // Index and plain names are stored alternately, so integer keys coming first cannot be a
    // result of insertion order.
    o->setAtomProperty(str("2"), str("two"));
    o->setAtomProperty(str("a"), str("A"));
    o->setAtomProperty(str("1"), str("one"));
    o->setAtomProperty(str("b"), str("B"));
    o->setAtomProperty(str("hidden"), integer(0));
    o->setAtomPropertyIsEnumerable(str("hidden"), false);
    o->setAtomProperty(str("hidden"), integer(1));   // replacing keeps the mark
    o->setAtomProperty(str("gone"), integer(0));
    o->deleteAtomProperty(str("gone"));

    std::vector<Atom> names;
    std::set<Atom> values;
    // nextNameIndex takes the previous position and gives the next one, starting from 0 and ending
    // at 0. The same position serves both nextName and nextValue.
    for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i)) {
        names.push_back(o->nextName(i));
        values.insert(o->nextValue(i));
    }
    // Six names were written; "hidden" is not enumerable and "gone" was deleted, which leaves
    // four. The slices below need at least that many elements.
    ASSERT_EQ(names.size(), 4u);
    // Comparing sets leaves the order within each group open. Index names come back as integer
    // atoms, not as the strings they were stored with.
    EXPECT_EQ((std::set<Atom>(names.begin(), names.begin() + 2)), (std::set<Atom> {integer(1), integer(2)}));
    EXPECT_EQ((std::set<Atom>(names.begin() + 2, names.end())), (std::set<Atom> {str("a"), str("b")}));
    EXPECT_EQ(values, (std::set<Atom> {str("one"), str("two"), str("A"), str("B")}));
    EXPECT_FALSE(o->getAtomPropertyIsEnumerable(str("hidden")));
    EXPECT_TRUE(o->getAtomPropertyIsEnumerable(str("a")));
    EXPECT_EQ(o->getAtomProperty(str("hidden")), integer(1));
    // A position without an entry yields the null string and no error.
    EXPECT_EQ(o->nextName(99), kNullStringAtom);
}

QX_CORE_TEST_MODES(ObjectPropertiesTest);

} // namespace
} // namespace qorex::test
