// Objects whose tables share one block of keys: reads and stores over a
// present key in place, every other change copying the keys into a table of
// the object's own first, and the same entries, order and enumerability as
// an object that added the same keys itself.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "gc/collector/ZeroCountTable.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qorex::test {
namespace {

class SharedKeysTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_held = static_cast<Held*>(gc()->allocRootMemory(sizeof(Held)));
        m_held->cls = makeClass(type(kDyn));
    }
    void TearDown() override
    {
        gc()->freeRootMemory(m_held);
        ObjectTest::TearDown();
    }

    // Keys for 'names' (normalized), laid out for a table with room for them.
    AtomHashtableBlock* keysFor(const std::vector<Atom>& names, std::vector<uint32_t>* indexes, uint32_t* distinct)
    {
        std::vector<Atom> keys;
        for (Atom name : names)
            keys.push_back(OxmObject::normalizeKey(name));
        indexes->assign(keys.size(), 0);
        return AtomHashtable::makeSharedKeys(gc(), 2 * OxmObject::dynamicTableRoomFor(uint32_t(keys.size())), keys.data(),
                                             uint32_t(keys.size()), type(kDyn)->dynamicTableOffset(), indexes->data(),
                                             distinct);
    }
    // An object sharing 'keys', with values[i] under value index i.
    OxmObject* sharing(AtomHashtableBlock* keys, uint32_t distinct, const std::vector<Atom>& values)
    {
        OxmObject* o = m_held->cls->constructSharingKeys(keys, distinct);
        for (uint32_t i = 0; i < values.size(); ++i)
            o->dynamicPropertyTable()->initSharedValue(i, values[i]);
        return o;
    }
    // An object that adds the same properties itself, in order, into a table
    // sized as the shared one.
    OxmObject* adding(const std::vector<Atom>& names, const std::vector<Atom>& values)
    {
        OxmObject* o = newInstance(m_held->cls);
        o->initDynamicTable(OxmObject::dynamicTableRoomFor(uint32_t(names.size())));
        for (size_t i = 0; i < names.size(); ++i)
            o->setAtomProperty(names[i], values[i]);
        return o;
    }
    // What a script sees of the object's own properties: every enumerated
    // {name, value} in order, then each given name's presence and enumerability.
    std::vector<Atom> view(OxmObject* o, const std::vector<Atom>& names)
    {
        std::vector<Atom> out;
        for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i)) {
            out.push_back(o->nextName(i));
            out.push_back(o->nextValue(i));
        }
        for (Atom name : names) {
            out.push_back(o->hasAtomProperty(name) ? kTrueAtom : kFalseAtom);
            out.push_back(o->getAtomPropertyIsEnumerable(name) ? kTrueAtom : kFalseAtom);
            out.push_back(o->getAtomProperty(name));
        }
        return out;
    }

    // An interned name kept alive (interning holds names weakly).
    Atom key(const char* text)
    {
        Atom name = str(text);
        EXPECT_LT(m_held->nameCount, 64u);
        m_held->names[m_held->nameCount++ % 64] = name;
        return name;
    }

    struct Held {
        ClassClosure* cls;
        uint32_t nameCount;
        Atom names[64];
    };
    Held* m_held = nullptr;
};

// Each change, made to an object sharing its keys and to one that added
// them itself: both read alike afterwards, a second object sharing the keys
// is untouched, and only a change other than a store over a present key
// gives the first object a table of its own.
TEST_P(SharedKeysTest, EveryChangeReadsAsOnAnObjectWithItsOwnTable)
{
    struct Case {
        const char* what;
        std::function<void(OxmObject*)> change;
        bool staysShared;
    };
    const std::vector<Case> cases = {
        {"nothing", [](OxmObject*) { }, true},
        {"a store over a key", [this](OxmObject* o) { o->setAtomProperty(str("b"), str("new")); }, true},
        {"a store by index", [this](OxmObject* o) { o->setUintProperty(3, integer(33)); }, true},
        {"a new key", [this](OxmObject* o) { o->setAtomProperty(str("d"), integer(4)); }, false},
        {"a new index", [this](OxmObject* o) { o->setUintProperty(9, integer(9)); }, false},
        {"a deleted key", [this](OxmObject* o) { o->deleteAtomProperty(str("a")); }, false},
        {"a deleted index", [this](OxmObject* o) { o->delUintProperty(3); }, false},
        {"a deleted absent key", [this](OxmObject* o) { o->deleteAtomProperty(str("zz")); }, true},
        {"a key made not enumerable",
         [this](OxmObject* o) {
             o->setAtomPropertyIsEnumerable(str("c"), false);
             o->setAtomProperty(str("c"), integer(7));
         },
         false},
        {"keys added and deleted",
         [this](OxmObject* o) {
             for (int i = 0; i < 40; ++i)
                 o->setAtomProperty(str(("k" + std::to_string(i)).c_str()), integer(i));
             o->deleteAtomProperty(str("b"));
             o->setAtomProperty(str("b"), str("back"));
         },
         false},
    };
    const std::vector<Atom> names = {key("a"), key("b"), key("3"), key("c")};
    const std::vector<Atom> probes = {key("a"), key("b"), key("3"), key("c"), key("d"), key("9"), key("zz")};
    const std::vector<Atom> values = {key("A"), key("B"), integer(3), integer(4)};
    const std::vector<Atom> otherValues = {key("A2"), key("B2"), integer(32), kNullObjectAtom};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> indexes;
        uint32_t distinct = 0;
        AtomHashtableBlock* keys = keysFor(names, &indexes, &distinct);
        ASSERT_EQ(distinct, 4u);
        ASSERT_EQ(indexes, (std::vector<uint32_t> {0, 1, 2, 3}));
        OxmObject* first = sharing(keys, distinct, values);
        OxmObject* second = sharing(keys, distinct, otherValues);
        OxmObject* own = adding(names, values);
        const std::vector<Atom> secondBefore = view(second, probes);
        EXPECT_EQ(view(first, probes), view(own, probes));

        c.change(first);
        c.change(own);
        EXPECT_EQ(view(first, probes), view(own, probes));
        EXPECT_EQ(first->dynamicPropertyTable()->sharesKeys(), c.staysShared);
        EXPECT_TRUE(second->dynamicPropertyTable()->sharesKeys());
        EXPECT_EQ(view(second, probes), secondBefore);
    }
}

// Repeated names share one value; index names are integer keys.
TEST_P(SharedKeysTest, RepeatedNamesShareTheirFirstValue)
{
    std::vector<uint32_t> indexes;
    uint32_t distinct = 0;
    AtomHashtableBlock* keys = keysFor({key("x"), key("7"), key("x"), integer(7), key("y")}, &indexes, &distinct);
    EXPECT_EQ(distinct, 3u);
    EXPECT_EQ(indexes, (std::vector<uint32_t> {0, 1, 0, 1, 2}));
    OxmObject* o = sharing(keys, distinct, {key("X"), key("seven"), key("Y")});
    EXPECT_EQ(o->getUintProperty(7), str("seven"));
    EXPECT_EQ(o->getAtomProperty(str("x")), str("X"));
    EXPECT_EQ(o->getAtomProperty(str("y")), str("Y"));
}

// The values are traced through their owners and the keys through every
// object sharing them: both survive collections with nothing else holding
// them, and a table made its own afterwards still holds every value.
TEST_P(SharedKeysTest, ValuesAndSharedKeysSurviveCollections)
{
    constexpr int kObjects = 300;
    auto* objects = static_cast<OxmObject**>(gc()->allocRootMemory(kObjects * sizeof(OxmObject*)));
    {
        const std::vector<Atom> names = {key("id"), key("text"), key("half")};
        std::vector<uint32_t> indexes;
        uint32_t distinct = 0;
        AtomHashtableBlock* keys = keysFor(names, &indexes, &distinct);
        for (int i = 0; i < kObjects; ++i) {
            const std::string text = "row " + std::to_string(i);
            objects[i] = sharing(keys, distinct,
                                 {integer(i), core()->strings().newStringLatin1(text.c_str())->toAtom(),
                                  core()->doubleToAtom(i + 0.5)});
        }
    }
    auto collect = [this] {
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < 2000; ++k)
                core()->strings().newStringLatin1("garbage garbage garbage garbage");
            gc()->collect();
            gc()->zeroCountTable().reap(true);
        }
    };
    collect();
    // Every other object gets a table of its own; the rest still share.
    for (int i = 1; i < kObjects; i += 2)
        objects[i]->setAtomProperty(str("extra"), kTrueAtom);
    collect();
    for (int i = 0; i < kObjects; ++i) {
        SCOPED_TRACE(i);
        OxmObject* o = objects[i];
        String* text = atomPointer<String>(o->getAtomProperty(str("text")));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->chars8()), size_t(text->length())),
                  "row " + std::to_string(i));
        EXPECT_EQ(o->getAtomProperty(str("id")), integer(i));
        EXPECT_EQ(boxedDoubleValue(o->getAtomProperty(str("half"))), i + 0.5);
        EXPECT_EQ(o->dynamicPropertyTable()->sharesKeys(), i % 2 == 0);
    }
    gc()->freeRootMemory(objects);
}

QX_CORE_TEST_MODES(SharedKeysTest);

} // namespace
} // namespace qorex::test
