// Supertypes, the subtype test, sizes and slot layout, names.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsLayout.h"

namespace qorex::test {
namespace {

namespace layout = traits_layout;

using TraitsTest = TypeTest;

// Builds C1 to C9, each derived from the one before, and Other as a second child of C8, so that
// subtype answers come from both the primary slots and the secondary list. The checks depend on
// their order, because a query changes the cache that later lines look at.
TEST_P(TraitsTest, NineDeepChainUsesTheSecondaryListAndItsCache)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t base = p.internPackageQName("", "Object");
    for (int i = 1; i <= 9; ++i) {
        // Each class is added after its base, and its name then becomes the base of the next: C1
        // extends Object, C2 extends C1, and so on.
        uint32_t name = p.internPackageQName("", "C" + std::to_string(i));
        b.addClass({name, base});
        base = name;
    }
    b.addClass({p.internPackageQName("", "Other"), p.internPackageQName("", "C8")});
    PoolObject* pool = parse(b.finish());
    Traits* c[10] = {};
    // Class indices count from 0 in the order of addClass, so C1 is class 0, C9 is class 8 and
    // Other is class 9.
    for (int i = 1; i <= 9; ++i)
        c[i] = instance(pool, uint32_t(i - 1));
    Traits* other = instance(pool, 9);

    // Object is depth 0: C1..C7 fill the primary slots, C8 and C9 are found through the secondary lists.
    EXPECT_FALSE(c[7]->isSecondaryType());
    // C7 is at depth 7 and still has a primary slot; C8 at depth 8 is the first that has none,
    // which is what makes it a secondary type.
    EXPECT_TRUE(c[8]->isSecondaryType());
    EXPECT_EQ(c[9]->primarySupertype(7), c[7]);
    // Must come before the first query for C8: that query fills the cache, and the null seen here
    // proves that the next answer was searched for.
    EXPECT_EQ(c[9]->supertypeHitCache(), nullptr);
    EXPECT_TRUE(c[9]->isSubtypeOf(c[8]));
    EXPECT_EQ(c[9]->supertypeHitCache(), c[8]);
    EXPECT_TRUE(c[9]->isSubtypeOf(c[8]));   // answered from the cache
    // Covers both paths in one sweep. For C9, the types C1 to C7 are primary supertypes, C8 is a
    // secondary one and C9 is the type itself; a type counts as its own subtype.
    for (int i = 1; i <= 9; ++i) {
        EXPECT_TRUE(c[9]->isSubtypeOf(c[i])) << i;
        EXPECT_TRUE(c[i]->isSubtypeOf(c[i])) << i;
    }
    EXPECT_FALSE(c[8]->isSubtypeOf(c[9]));
    // Other and C9 are siblings at depth 9 with the same eight ancestors below Object, so a test
    // that compared depth or shared bases alone would wrongly say yes.
    EXPECT_FALSE(c[9]->isSubtypeOf(other));
    EXPECT_FALSE(c[9]->isSubtypeOf(other));   // the miss cache
    EXPECT_TRUE(other->isSubtypeOf(c[8]));
    EXPECT_FALSE(other->isSubtypeOf(c[9]));
    EXPECT_FALSE(c[1]->isSubtypeOf(c[2]));
}

TEST_P(TraitsTest, InterfacesAreImplementedThroughTheBase)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t object = p.internPackageQName("", "Object");
    uint32_t i = p.internPackageQName("", "I"), j = p.internPackageQName("", "J"), k = p.internPackageQName("", "K");
    uint32_t a = p.internPackageQName("", "A"), bName = p.internPackageQName("", "B");
    // An interface is written with base name 0, meaning no base; the interfaces it extends go into
    // its interface list, as J does with I.
    b.addClass({i, 0, kInstanceInterface});
    b.addClass({j, 0, kInstanceInterface, {i}});
    b.addClass({k, 0, kInstanceInterface});
    b.addClass({a, object, kInstanceSealed, {j}});
    b.addClass({bName, a});
    b.addClass({p.internPackageQName("", "C"), a, kInstanceSealed, {i}});
    PoolObject* pool = parse(b.finish());
    Traits *ti = instance(pool, 0), *tj = instance(pool, 1), *tk = instance(pool, 2);
    Traits *ta = instance(pool, 3), *tb = instance(pool, 4), *tc = instance(pool, 5);

    EXPECT_TRUE(tj->isSubtypeOf(ti));
    EXPECT_FALSE(ti->isSubtypeOf(tj));
    EXPECT_TRUE(ta->hasInterfaces());
    EXPECT_FALSE(tb->hasInterfaces());
    EXPECT_TRUE(tb->isSubtypeOf(tj));
    EXPECT_TRUE(tb->isSubtypeOf(ti));
    EXPECT_FALSE(tb->isSubtypeOf(tk));
    // C names I, which its base already implements: nothing is added.
    EXPECT_FALSE(tc->hasInterfaces());
    EXPECT_TRUE(tc->isSubtypeOf(ti));
}

// Declares the slots in the order int, String, Number, Boolean and expects them regrouped by
// storage, then checks that a subclass adds its slot behind them and that the collector's map
// marks the reference word.
TEST_P(TraitsTest, SlotsAreLaidOutValuesThenReferencesThenDoubles)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t object = p.internPackageQName("", "Object");
    uint32_t names[4] = {p.internPackageQName("", "i"), p.internPackageQName("", "s"), p.internPackageQName("", "n"),
                         p.internPackageQName("", "b")};
    uint32_t types[4] = {p.internPackageQName("", "int"), p.internPackageQName("", "String"),
                         p.internPackageQName("", "Number"), p.internPackageQName("", "Boolean")};
    std::vector<tvx::Trait> traits;
    for (int n = 0; n < 4; ++n)
        traits.push_back(TypeBlockBuilder::trait(names[n], TraitKind::Slot, types[n]));
    b.addClass({p.internPackageQName("", "Shape"), object, kInstanceSealed, {}, traits});
    b.addClass({p.internPackageQName("", "Sub"), p.internPackageQName("", "Shape"), kInstanceSealed, {},
                {TypeBlockBuilder::trait(p.internPackageQName("", "extra"), TraitKind::Slot, types[0])}});
    PoolObject* pool = parse(b.finish());
    Traits* shape = instance(pool, 0);
    Traits* sub = instance(pool, 1);
    // Resolving the subclass also resolves its base, which the next line asserts; the layout of
    // Shape is read from then on.
    sub->resolveSignatures(PoolChecks::Raise);
    ASSERT_TRUE(shape->isResolved());

    Traits* object_ = shape->base();
    uint32_t start = object_->dynamicTableOffset();   // Object is dynamic: its table's place is reused
    ASSERT_NE(start, 0u);
    // Two value slots (int and Boolean), one reference (String) and one double (Number), laid out
    // from the place where Object keeps its dynamic table.
    layout::SlotAreas areas = layout::slotAreas(start, 2, 1, 1);
    TraitsBindings* bindings = shape->getTraitsBindings();
    // Looks a slot up by its public name and returns its storage word, which combines the storage
    // kind with the byte offset, so one comparison checks both.
    auto slotOf = [&](const char* name) {
        Binding found = bindings->findBinding(core()->strings().internStringLatin1(name), core()->namespaces().getPublicNamespace(0));
        EXPECT_EQ(bindingKind(found), BindingKind::Var) << name;
        return bindings->slot(bindingIndex(found)).storage;
    };
    EXPECT_EQ(slotOf("i"), makeStorageWord(SlotStorage::Int, areas.values));
    // Declared last, but the second value slot: the Boolean lands directly behind the int, ahead
    // of the String and the Number that were declared before it.
    EXPECT_EQ(slotOf("b"), makeStorageWord(SlotStorage::Boolean, areas.values + layout::kValueSlotBytes));
    EXPECT_EQ(slotOf("s"), makeStorageWord(SlotStorage::String, areas.references));
    EXPECT_EQ(slotOf("n"), makeStorageWord(SlotStorage::Double, areas.doubles));
    EXPECT_EQ(areas.doubles % 8, 0u);
    EXPECT_EQ(shape->totalSize(), areas.end);   // sealed: no table of its own
    EXPECT_EQ(shape->dynamicTableOffset(), 0u);

    // The subclass's slot follows the base's; the String slot is the only counted one.
    TraitsBindings* subBindings = sub->getTraitsBindings();
    // Four inherited slots keep the indices 0 to 3, so the subclass's own slot is index 4.
    EXPECT_EQ(subBindings->slotCount(), 5u);
    EXPECT_EQ(subBindings->slot(4).storage, makeStorageWord(SlotStorage::Int, shape->totalSize()));
    EXPECT_EQ(sub->totalSize(), layout::roundUpToWord(shape->totalSize() + layout::kValueSlotBytes));
    // The map counts words from the end of the native part, not from the start of the object, so
    // the native size is subtracted before dividing.
    uint32_t stringWord = (areas.references - shape->nativeSize()) / layout::kWordBytes;
    EXPECT_TRUE(shape->isCountedSlotWord(stringWord));
    EXPECT_FALSE(shape->isCountedSlotWord((areas.values - shape->nativeSize()) / layout::kWordBytes));
    EXPECT_EQ(shape->countedSlotMap() & 3, 3u);
}

// The type of a class prints with a trailing "$", while its full name leaves that out and equals
// the full name of its instance type.
TEST_P(TraitsTest, NamesOfTypes)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    b.addClass({p.internPackageQName("a.b", "C"), p.internPackageQName("", "Object")});
    PoolObject* pool = parse(b.finish());
    Traits* classType = pool->getClassTraits(0);
    EXPECT_EQ(utf8Of(classType->printedName()), "a.b::C$");
    EXPECT_EQ(utf8Of(classType->fullName()), "a.b::C");
    // Compares the two String pointers, not their text: asking twice must give the same object.
    EXPECT_EQ(classType->fullName(), classType->fullName());
    EXPECT_EQ(utf8Of(instance(pool, 0)->fullName()), "a.b::C");

    Traits* unnamed = Traits::create(pool, nullptr, 0, 0, nullptr, TraitsKind::Instance);
    std::string printed = utf8Of(unnamed->printedName());
    // rfind with start position 0 can match at the very beginning alone, so this is a prefix test;
    // the prefix is 7 characters long.
    EXPECT_EQ(printed.rfind("Traits@", 0), 0u) << printed;
    // Needed beside the next check, which would also pass if no digit followed the prefix.
    EXPECT_GT(printed.size(), 7u);
    EXPECT_EQ(printed.find_first_not_of("0123456789abcdefABCDEF", 7), std::string::npos) << printed;
}

QX_CORE_TEST_MODES(TraitsTest);

} // namespace
} // namespace qorex::test
