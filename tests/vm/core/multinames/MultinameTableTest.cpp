/*
 * Checks a hash table that maps a name and a namespace to a word-sized value. Lookups take a
 * single namespace, a namespace set or a whole Multiname, and answer with the stored value, the
 * no-binding value or the ambiguous value, the last two being fixed when the table is created. The
 * tests follow entries through growth, version filtering, overwriting, set lookups and iteration.
 * The last one stores object pointers as values and checks that the table alone keeps them alive
 * through garbage collection.
 */
#include "tests/vm/core/names/NamesTestSupport.h"

#include "gc/roots/GCRoot.h"
#include "vm/core/multinames/MultinameTable.h"

#include <set>
#include <string>

namespace qorex::test {
namespace {

// A miss returns this value, so the tests store values from 1 up; a stored 0 would look like an
// absent entry.
constexpr uintptr_t kNoBinding = 0;
constexpr uintptr_t kAmbiguous = uintptr_t(-1);

class MultinameTableTest : public NamesTest {
protected:
    // Plain values are bare integers here, in contrast to the pointer table of the collection
    // test.
    MultinameTable* bindings(int32_t capacity)
    {
        return MultinameTable::create(gc(), capacity, MultinameTable::Values::Plain, kNoBinding, kAmbiguous);
    }
    NamespaceSet* setOf(Namespace* a, Namespace* b)
    {
        NamespaceSet* set = NamespaceSet::create(gc(), 2);
        set->setNamespace(gc(), 0, a);
        set->setNamespace(gc(), 1, b);
        return set;
    }
};

TEST_P(MultinameTableTest, CapacityAndGrowth)
{
    // A non-zero request is rounded up to a power of two, with 2 as the smallest: 3 gives 4, 8
    // stays 8 and 9 gives 16. A request of 0 gives a table without slots.
    struct Case { int32_t request; int32_t capacity; };
    for (Case c : { Case{ 0, 0 }, Case{ 1, 2 }, Case{ 3, 4 }, Case{ 8, 8 }, Case{ 9, 16 } })
        EXPECT_EQ(bindings(c.request)->capacity(), c.capacity) << c.request;

    MultinameTable* table = bindings(3);
    Namespace* u = ns("u");
    const char* names[] = { "a", "b", "c", "d" };
    // Three entries fit in four slots without growth. The fourth add doubles the table to 8, and
    // the entries added before it must still be found afterwards.
    for (int i = 0; i < 3; ++i)
        table->add(str(names[i]), u, uintptr_t(i + 1));
    EXPECT_EQ(table->capacity(), 4);
    table->add(str("d"), u, 4);
    EXPECT_EQ(table->capacity(), 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table->get(str(names[i]), u), uintptr_t(i + 1)) << names[i];
    EXPECT_EQ(table->get(str("e"), u), kNoBinding);

    // With capacity 0 there is nothing to probe, so get has to cope with an empty table, and the
    // first add has to make room before it stores.
    MultinameTable* empty = bindings(0);
    EXPECT_EQ(empty->get(str("a"), u), kNoBinding);
    empty->add(str("a"), u, 7);
    EXPECT_EQ(empty->get(str("a"), u), 7u);
}

TEST_P(MultinameTableTest, VersionFiltering)
{
    MultinameTable* table = bindings(8);
    table->add(str("f"), ns("lib", NamespaceKind::Public, 5), 42);
    struct Case { NamespaceKind kind; int32_t version; uintptr_t value; };
    // The entry was added at version 5. Lookups at 7 and 5 see it, a lookup at 3 is too old, and
    // the Internal kind misses even at 7 because the kind must match too.
    const Case cases[] = {
        { NamespaceKind::Public, 7, 42 },
        { NamespaceKind::Public, 5, 42 },
        { NamespaceKind::Public, 3, kNoBinding },
        { NamespaceKind::Internal, 7, kNoBinding },
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->get(str("f"), ns("lib", c.kind, c.version)), c.value) << int(c.kind) << "/" << c.version;
    // A private namespace is found only through itself.
    Namespace* priv = ns("lib", NamespaceKind::Private);
    table->add(str("g"), priv, 9);
    EXPECT_EQ(table->get(str("g"), priv), 9u);
    // ns creates a new object on each call, so this private namespace has the same URI but another
    // identity, and the lookup misses.
    EXPECT_EQ(table->get(str("g"), ns("lib", NamespaceKind::Private)), kNoBinding);
}

TEST_P(MultinameTableTest, SameNameAndNamespaceKeepsOneEntry)
{
    MultinameTable* table = bindings(8);
    Namespace* u = ns("u");
    table->add(str("x"), u, 1);
    // Adding an equal key replaces the value in place: the count stays 1 and the later value 2 is
    // returned.
    table->add(str("x"), u, 2);
    EXPECT_EQ(table->count(), 1);
    EXPECT_EQ(table->get(str("x"), u), 2u);
    // The same URI at a lower version makes a second entry, seen from that version up.
    table->add(str("y"), ns("u", NamespaceKind::Public, 9), 3);
    EXPECT_EQ(table->get(str("y"), ns("u", NamespaceKind::Public, 4)), kNoBinding);
    table->add(str("y"), ns("u", NamespaceKind::Public, 2), 4);
    EXPECT_EQ(table->get(str("y"), ns("u", NamespaceKind::Public, 4)), 4u);
    // At version 10 both entries for y qualify, and the one added at version 9 answers with 3. The
    // count of 3 below is x plus the two entries for y.
    EXPECT_EQ(table->get(str("y"), ns("u", NamespaceKind::Public, 10)), 3u);
    EXPECT_EQ(table->count(), 3);
}

TEST_P(MultinameTableTest, SetLookupsFindOneOrReportAmbiguity)
{
    Namespace* p1 = ns("pkg.one");
    Namespace* p2 = ns("pkg.two");
    Namespace* p3 = ns("pkg.three");
    MultinameTable* table = bindings(8);
    table->add(str("same"), p1, 5);
    // Equal values under two namespaces are not a conflict, so "same" resolves to 5 and either
    // namespace may be reported. "clash" holds 6 and 7, so a set with both namespaces is
    // ambiguous, while a set with just one of them finds its value.
    table->add(str("same"), p2, 5);
    table->add(str("clash"), p1, 6);
    table->add(str("clash"), p2, 7);
    table->add(str("only"), p2, 8);

    NamespaceSet* both = setOf(p1, p2);
    MultinameTable::Found found = table->find(str("same"), both);
    EXPECT_EQ(found.value, 5u);
    EXPECT_TRUE(found.ns == p1 || found.ns == p2);
    EXPECT_EQ(table->find(str("clash"), both).value, kAmbiguous);
    EXPECT_EQ(table->find(str("clash"), setOf(p1, p3)).value, 6u);
    EXPECT_EQ(table->find(str("clash"), setOf(p1, p3)).ns, p1);
    EXPECT_EQ(table->find(str("only"), both).ns, p2);
    EXPECT_EQ(table->find(str("missing"), both).value, kNoBinding);
    EXPECT_EQ(table->find(str("clash"), setOf(p3, ns("x"))).value, kNoBinding);

    Namespace* matched = nullptr;
    EXPECT_EQ(table->get(Multiname(both, str("only")), &matched), 8u);
    EXPECT_EQ(matched, p2);
    EXPECT_EQ(table->get(Multiname(p1, str("clash"), true), &matched), 6u);
    EXPECT_EQ(matched, p1);
    // matched still holds p1 from the lookup above; a miss has to overwrite it with null.
    EXPECT_EQ(table->get(Multiname(p3, str("clash"), true), &matched), kNoBinding);
    EXPECT_EQ(matched, nullptr);
}

TEST_P(MultinameTableTest, IterationAndFirstByName)
{
    MultinameTable* table = bindings(2);
    Namespace* u = ns("u");
    // The order of iteration is not part of the contract, so names are compared as sets.
    std::set<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        std::string name = "n" + std::to_string(i);
        table->add(str(name.c_str()), u, uintptr_t(i + 1));
        expected.insert(name);
    }
    std::set<std::string> seen;
    // Position 0 both starts the walk and marks its end, so it never stands for an entry.
    for (int32_t p = table->next(0); p != 0; p = table->next(p)) {
        StringBuffer buffer(core());
        buffer.writeString(table->nameAt(p));
        seen.insert(buffer.c_str());
        EXPECT_EQ(table->namespaceAt(p), u);
    }
    EXPECT_EQ(seen, expected);
    MultinameTable::Found first = table->firstByName(str("n7"));
    EXPECT_EQ(first.value, 8u);
    EXPECT_EQ(first.ns, u);
    EXPECT_EQ(table->firstByName(str("zz")).ns, nullptr);
}

TEST_P(MultinameTableTest, PointerValuesAndKeysSurviveCollectionAndGrowth)
{
    MultinameTable* table = MultinameTable::create(gc(), 2, MultinameTable::Values::Pointers, 0, uintptr_t(-1));
    // The root covers the variable itself. With the stack scan skipped below, this is what keeps
    // the table reachable.
    KKgc::GCRoot root(gc(), &table, sizeof(table));
    for (int i = 0; i < 40; ++i) {
        std::string text = "value" + std::to_string(i);
        // A traced, uncounted object: held only through the table.
        NamespaceSet* value = NamespaceSet::createSingle(gc(), ns(text.c_str()));
        // Forty keys share three URIs, and the table grows from capacity 2 while it already holds
        // pointers.
        table->add(str(("key" + std::to_string(i)).c_str()), ns(("uri" + std::to_string(i % 3)).c_str()),
            reinterpret_cast<uintptr_t>(value));
    }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    for (int i = 0; i < 40; ++i) {
        std::string key = "key" + std::to_string(i);
        uintptr_t value = table->get(str(key.c_str()), ns(("uri" + std::to_string(i % 3)).c_str()));
        ASSERT_NE(value, 0u) << key;
        std::string text = "value" + std::to_string(i);
        // Comparing URIs by pointer works because str interns. It also reads through the stored
        // set to its namespace, so a value collected too early would show here.
        EXPECT_EQ(reinterpret_cast<NamespaceSet*>(value)->namespaceAt(0)->uri(), str(text.c_str())) << key;
    }
}

QX_CORE_TEST_MODES(MultinameTableTest);

} // namespace
} // namespace qorex::test
