// Destroying an instance releases what it holds: the references of its
// counted slots and of its dynamic-property table go back to zero (into
// the zero-count table), and the words that held them are cleared.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "gc/collector/RCObject.h"
#include "vm/core/atomtable/AtomHashtable.h"

namespace qorex::test {
namespace {

using TraitsInstancesTest = ObjectTest;

TEST_P(TraitsInstancesTest, CountedSlotReferencesAreReleasedAndCleared)
{
    ClassClosure* dyn = makeClass(type(kDyn));
    Traits* shape = type(kShape);
    OxmObject* holder = newInstance(makeClass(shape));
    OxmObject* referents[] = {newInstance(dyn), newInstance(dyn), newInstance(dyn)};
    const char* slots[] = {"obj", "dyn", "any"};
    for (size_t i = 0; i < std::size(slots); ++i)
        holder->setSlotAtom(slotIndex(shape, slots[i]), referents[i]->atom());
    for (OxmObject* r : referents)
        ASSERT_EQ(r->refCount(), 1u);

    shape->destroyInstance(holder);
    for (size_t i = 0; i < std::size(slots); ++i) {
        SCOPED_TRACE(slots[i]);
        EXPECT_EQ(referents[i]->refCount(), 0u);
        EXPECT_TRUE(referents[i]->isInZeroCountTable());
        EXPECT_EQ(holder->getSlotAtom(slotIndex(shape, slots[i])) & ~Atom(7), 0u) << "the slot word holds no pointer";
    }
    // A second destruction (the collector's, later) finds nothing to release.
    shape->destroyInstance(holder);
    EXPECT_EQ(referents[0]->refCount(), 0u);
}

TEST_P(TraitsInstancesTest, DynamicTableIsDestroyedWithItsReferences)
{
    ClassClosure* dyn = makeClass(type(kDyn));
    OxmObject* holder = newInstance(dyn);
    OxmObject* value = newInstance(dyn);
    holder->setAtomProperty(str("p"), value->atom());
    ASSERT_EQ(value->refCount(), 1u);
    AtomHashtable* table = type(kDyn)->inlineDynamicTable(holder);
    ASSERT_NE(table, nullptr);

    type(kDyn)->destroyInstance(holder);
    EXPECT_EQ(value->refCount(), 0u);
    EXPECT_TRUE(value->isInZeroCountTable());
    EXPECT_EQ(type(kDyn)->inlineDynamicTable(holder), nullptr);
}

QX_CORE_TEST_MODES(TraitsInstancesTest);

} // namespace
} // namespace qorex::test
