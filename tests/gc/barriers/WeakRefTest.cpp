// Weak references: one per referent, cleared when the referent is swept,
// and resurrecting their referent when read by a presweep hook.

#include "gc/maps/AddressMap.h"
#include "tests/gc/rc/RCTestSupport.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCCallback.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

// Holds weak references in root memory, so the reference objects stay alive whatever happens to
// their referents. The collector must outlive it, since the destructor gives the memory back.
struct WeakRoots {
    explicit WeakRoots(GC* gc) : gc(gc), slots(static_cast<GCWeakRef**>(gc->allocRootMemory(4 * sizeof(void*)))) { }
    ~WeakRoots() { gc->freeRootMemory(slots); }
    GC* gc;
    GCWeakRef** slots;
};

// Makes a node that nothing but a weak reference knows. The address comes back hidden, because a
// plain copy on the stack would be found by the stack scan and keep the node alive.
uintptr_t makeWeak(GC* gc, WeakRoots& roots, int slot, uint32_t id)
{
    return runHidden([&] {
        Node* node = newNode(gc, id);
        roots.slots[slot] = gc->getWeakRef(node);
        // Asking twice must give the same reference object, which the table finds by the node's
        // address.
        EXPECT_EQ(gc->getWeakRef(node), roots.slots[slot]);
        EXPECT_EQ(roots.slots[slot]->get(), node);
        EXPECT_EQ(gc->weakRefTable().get(reinterpret_cast<uintptr_t>(node)), reinterpret_cast<uintptr_t>(roots.slots[slot]));
        return hide(node);
    });
}

TEST(GCWeakRef, ReadsNullAfterItsReferentIsSwept)
{
    FinalizationLog log;
    TestCollector gc;
    WeakRoots roots(gc.get());
    uintptr_t hidden = makeWeak(gc.get(), roots, 0, 1);
    gc->collect();
    ASSERT_TRUE(log.finalized(1));
    EXPECT_EQ(roots.slots[0]->get(), nullptr);
    // The address is recovered only for the lookup, after the sweep. The entry must be gone, or a
    // new object at that address would find the old reference.
    EXPECT_EQ(gc->weakRefTable().get(hidden ^ kHideKey), 0u);
    EXPECT_EQ(gc->weakRefTable().liveCount(), 0u);
}

TEST(GCWeakRef, LivesAsLongAsItsReferentWhenOnlyTheTableHoldsIt)
{
    FinalizationLog log;
    TestCollector gc;
    auto** root = static_cast<Node**>(gc->allocRootMemory(sizeof(void*)));
    // The node is rooted but the reference is not, and its address is kept hidden so that the
    // stack scan cannot be what saves it.
    uintptr_t hiddenRef = runHidden([&] {
        *root = newNode(gc.get(), 1);
        return hide(gc->getWeakRef(*root));
    });
    gc->collect();
    gc->collect();
    GCWeakRef* ref = gc->getWeakRef(*root);
    EXPECT_EQ(hide(ref), hiddenRef);
    EXPECT_EQ(ref->get(), *root);
    gc->freeRootMemory(root);
}

// Reads the reference after marking and before the sweep. The hook lives on the scanned stack, so
// it keeps the address hidden.
class ReadingHook final : public GCCallback {
public:
    ReadingHook(GC* gc, GCWeakRef** slot) : GCCallback(gc), m_slot(slot) { }
    void presweep() override { m_seen = hide((*m_slot)->get()); }
    uintptr_t seen() const { return m_seen; }

private:
    GCWeakRef** m_slot;
    uintptr_t m_seen = 0;
};

TEST(GCWeakRef, PresweepHookReadingItResurrectsTheReferent)
{
    FinalizationLog log;
    TestCollector gc;
    WeakRoots roots(gc.get());
    uintptr_t hidden = makeWeak(gc.get(), roots, 0, 1);
    {
        // The hook goes at the end of this block, so nothing reads the reference in the next
        // collection and the node dies then.
        ReadingHook hook(gc.get(), &roots.slots[0]);
        gc->collect();
        EXPECT_EQ(hook.seen(), hidden);
        EXPECT_FALSE(log.finalized(1));
        EXPECT_EQ(hide(roots.slots[0]->get()), hidden);
    }
    gc->collect();
    EXPECT_TRUE(log.finalized(1));
    EXPECT_EQ(roots.slots[0]->get(), nullptr);
}

// Asks for a weak reference to a node that was not marked. A plain pointer in this stack object
// would get the node marked and spoil the case.
class AskingHook final : public GCCallback {
public:
    AskingHook(GC* gc, uintptr_t hidden, GCWeakRef** out) : GCCallback(gc), m_hidden(hidden), m_out(out) { }
    void presweep() override { *m_out = gc()->getWeakRef(reveal<Node>(m_hidden)); }

private:
    uintptr_t m_hidden;
    GCWeakRef** m_out;
};

TEST(GCWeakRef, RequestedForAnObjectAboutToBeSweptReadsNull)
{
    FinalizationLog log;
    TestCollector gc;
    WeakRoots roots(gc.get());
    uintptr_t hidden = runHidden([&] { return hide(newNode(gc.get(), 1)); });
    AskingHook hook(gc.get(), hidden, &roots.slots[0]);
    gc->collect();
    EXPECT_TRUE(log.finalized(1));
    ASSERT_NE(roots.slots[0], nullptr);
    EXPECT_EQ(roots.slots[0]->get(), nullptr);
    // A dying object gets the collector's shared null reference.
    EXPECT_EQ(roots.slots[0], gc->nullWeakRef());
}

TEST(GCWeakRef, ExplicitFreeOfACountedReferentClearsIt)
{
    TestCollector gc;
    WeakRoots roots(gc.get());
    Counted* object = newCounted(gc.get(), 1);
    roots.slots[0] = gc->getWeakRef(object);
    // The reference is cleared by the delete itself; no collection runs here.
    delete object;
    EXPECT_EQ(roots.slots[0]->get(), nullptr);
}

} // namespace
} // namespace KKgc::test
