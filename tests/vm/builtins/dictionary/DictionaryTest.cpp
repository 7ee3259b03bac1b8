// Dictionaries: object keys by identity beside ordinary names, weak keys
// dropped by collections, enumeration and what JSON writes of them.

#include "gc/collector/ZeroCountTable.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/dictionary/DictionaryClass.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/json/JSONStringifier.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

using KKgc::test::runHidden;

class DictionaryTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        ClassClosure* plain = m_toplevel->getBuiltinClass(BuiltinClassId::Dictionary);
        m_class = DictionaryClass::create(gc(), plain->vtable());
        m_class->setPrototype(newObject());
        m_rooted[2] = m_class;
    }
    // A new Dictionary, kept by root memory.
    DictionaryObject* newDictionary(bool weakKeys)
    {
        auto* d = static_cast<DictionaryObject*>(DictionaryClass::createInstance(m_class));
        d->init(weakKeys);
        m_rooted[m_kept++] = d;
        return d;
    }
    OxmObject* newObject() { return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }
    // A plain object kept by root memory.
    Atom keptObject()
    {
        OxmObject* o = newObject();
        m_rooted[m_kept++] = o;
        return o->atom();
    }
    Atom name(const char* text) { return core()->strings().internStringLatin1(text)->toAtom(); }
    void collectAll()
    {
        for (int round = 0; round < 2; ++round) {
            gc()->collect();
            gc()->zeroCountTable().reap(true);
        }
    }
    struct Entry {
        Atom key;
        Atom value;
        bool operator<(const Entry& o) const { return key < o.key; }
        bool operator==(const Entry& o) const { return key == o.key && value == o.value; }
    };
    static std::vector<Entry> entries(OxmObject* d)
    {
        std::vector<Entry> out;
        for (int32_t i = d->nextNameIndex(0); i > 0; i = d->nextNameIndex(i))
            out.push_back({d->nextName(i), d->nextValue(i)});
        std::sort(out.begin(), out.end());
        return out;
    }

    DictionaryClass* m_class = nullptr;
    int m_kept = 3;
};

TEST_P(DictionaryTest, ObjectKeysAreComparedByIdentity)
{
    for (bool weak : {false, true}) {
        DictionaryObject* d = newDictionary(weak);
        EXPECT_EQ(d->hasWeakKeys(), weak);
        EXPECT_TRUE(d->traits()->isDictionary());
        Atom a = keptObject();
        Atom b = keptObject();   // same (empty) contents, another key
        d->setAtomProperty(a, makeIntegerAtom(1));
        d->setAtomProperty(b, makeIntegerAtom(2));
        d->setAtomProperty(a, makeIntegerAtom(3));   // the same key again
        EXPECT_EQ(d->getAtomProperty(a), makeIntegerAtom(3));
        EXPECT_EQ(d->getAtomProperty(b), makeIntegerAtom(2));
        EXPECT_TRUE(d->hasAtomProperty(a));
        EXPECT_EQ(entries(d).size(), 2u);
        EXPECT_TRUE(d->deleteAtomProperty(a));
        EXPECT_FALSE(d->hasAtomProperty(a));
        EXPECT_EQ(d->getAtomProperty(a), kUndefinedAtom);
        // Deleting an absent object key answers true.
        EXPECT_TRUE(d->deleteAtomProperty(a));
        EXPECT_TRUE(d->deleteAtomProperty(keptObject()));
        m_kept = 3;
    }
}

TEST_P(DictionaryTest, OtherKeysAreTheirPropertyNames)
{
    for (bool weak : {false, true}) {
        DictionaryObject* d = newDictionary(weak);
        struct Case {
            Atom key;
            const char* name;
        } cases[] = {
            {makeIntegerAtom(1), "1"}, {kTrueAtom, "true"}, {core()->doubleToAtom(1.5), "1.5"},
            {core()->doubleToAtom(2.0), "2"}, {kNullObjectAtom, "null"}, {kUndefinedAtom, "undefined"},
            {core()->strings().newStringLatin1("fresh")->toAtom(), "fresh"},
        };
        int32_t value = 0;
        for (const Case& c : cases) {
            d->setAtomProperty(c.key, makeIntegerAtom(++value));
            EXPECT_EQ(d->getAtomProperty(name(c.name)), makeIntegerAtom(value)) << c.name;
            EXPECT_TRUE(d->hasAtomProperty(c.key)) << c.name;
        }
        // The base object's own paths reach the same table.
        EXPECT_EQ(d->getUintProperty(1), makeIntegerAtom(1));
        EXPECT_EQ(&d->getTable()->table(), d->dynamicPropertyTable());
        // A string key and an object key side by side.
        Atom object = keptObject();
        d->setAtomProperty(object, name("o"));
        std::vector<Entry> seen = entries(d);
        EXPECT_EQ(seen.size(), std::size(cases) + 1);
        EXPECT_TRUE(std::count(seen.begin(), seen.end(), Entry{object, name("o")}));
        EXPECT_TRUE(std::count(seen.begin(), seen.end(), Entry{name("fresh"), makeIntegerAtom(7)}));
        EXPECT_TRUE(d->deleteAtomProperty(kTrueAtom));
        EXPECT_FALSE(d->hasAtomProperty(name("true")));
        m_kept = 3;
    }
}

TEST_P(DictionaryTest, CollectedWeakKeysLeaveTheDictionary)
{
    DictionaryObject* weak = newDictionary(true);
    DictionaryObject* strong = newDictionary(false);
    Atom live = keptObject();
    weak->setAtomProperty(live, makeIntegerAtom(1));
    weak->setAtomProperty(name("s"), makeIntegerAtom(2));
    runHidden([&] {
        for (int i = 0; i < 20; ++i) {
            weak->setAtomProperty(newObject()->atom(), makeIntegerAtom(100 + i));
            strong->setAtomProperty(newObject()->atom(), makeIntegerAtom(100 + i));
        }
        return uintptr_t(0);
    });
    collectAll();
    std::vector<Entry> expected = {{live, makeIntegerAtom(1)}, {name("s"), makeIntegerAtom(2)}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(weak), expected);
    EXPECT_EQ(weak->getAtomProperty(live), makeIntegerAtom(1));
    // The strong dictionary keeps its keys alive.
    EXPECT_EQ(entries(strong).size(), 20u);
    for (const Entry& e : entries(strong))
        EXPECT_TRUE(isObjectAtom(e.key));
    // Nothing written of the dead keys either.
    String* json = JSONStringifier(m_toplevel, nullptr, nullptr, nullptr, nullptr).stringify(weak->atom());
    EXPECT_EQ(utf8Of(json), "{\"s\":2}");
}

TEST_P(DictionaryTest, WithoutInitTheTableIsStrong)
{
    auto* d = static_cast<DictionaryObject*>(DictionaryClass::createInstance(m_class));
    m_rooted[3] = d;
    EXPECT_FALSE(d->hasWeakKeys());
    runHidden([&] {
        d->setAtomProperty(newObject()->atom(), makeIntegerAtom(5));
        return uintptr_t(0);
    });
    collectAll();
    ASSERT_EQ(entries(d).size(), 1u);
    EXPECT_EQ(entries(d)[0].value, makeIntegerAtom(5));
}

TEST_P(DictionaryTest, EntriesSurviveManyCollectionsWhileGrowing)
{
    DictionaryObject* d = newDictionary(true);
    // Holds the keys (the vector below only names them).
    HeapHashtable* holder = HeapHashtable::create(gc());
    m_rooted[m_kept++] = holder;
    std::vector<Atom> keys;
    for (int32_t i = 0; i < 300; ++i) {
        Atom k = newObject()->atom();
        holder->add(makeIntegerAtom(i), k);
        keys.push_back(k);
        d->setAtomProperty(k, makeIntegerAtom(i));
        d->setAtomProperty(core()->strings().internInt(1000 + i)->toAtom(), makeIntegerAtom(i));
        if (i % 50 == 0)
            collectAll();
    }
    collectAll();
    for (int32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(d->getAtomProperty(keys[size_t(i)]), makeIntegerAtom(i)) << i;
        EXPECT_EQ(d->getUintProperty(uint32_t(1000 + i)), makeIntegerAtom(i)) << i;
    }
    EXPECT_EQ(entries(d).size(), 600u);
}

QX_CORE_TEST_MODES(DictionaryTest);

} // namespace
} // namespace qorex::test
