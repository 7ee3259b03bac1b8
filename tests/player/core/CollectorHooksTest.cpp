/*
 * Checks the player's part in KKgc collections: what it keeps alive, what it only watches and how
 * it lets go. Values on the four script stacks and the pending text field values are pinned while
 * a reap runs, named references hold a count, and weak bindings and the key target give way when
 * their object dies. Each test enters the heap before it allocates, and the numbers given to
 * Counted objects identify them in the FinalizationLog. Objects meant to die are made inside
 * runHidden, so that the test body keeps no plain pointer to them.
 */
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/collector/ZeroCountTable.h"
#include "gc/rooted/RootedPointerArray.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using KKgc::test::Counted;
using KKgc::test::FinalizationLog;
using test::PlayerFixture;

// A script stack slot whose low three bits are 6 or 7 holds an object pointer, and pinning must
// follow both.
constexpr uintptr_t kObjectTag = 6;
constexpr uintptr_t kObjectTag2 = 7;

// Needs an object address whose low three bits are zero, so that the tag can be added without
// damaging it: 0x1000 with tag 6 becomes 0x1006.
uintptr_t tagged(void* object, uintptr_t tag) { return reinterpret_cast<uintptr_t>(object) | tag; }

// The heap frame and GCAutoEnter are locals of each test body, so they have been left by the time
// TearDown deletes the player.
struct CollectorHooks : ::testing::Test {
    void SetUp() override { player = fixture.makePlayer(); }
    void TearDown() override { delete player; }
    PlayerFixture fixture;
    TestPlayer* player = nullptr;
};

TEST_F(CollectorHooks, UnpinReleasesExactlyWhatPinPinned)
{
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(player->gc());
    Counted* onValueStack = KKgc::test::newCounted(player->gc(), 1);
    Counted* onFourthStack = KKgc::test::newCounted(player->gc(), 2);
    Counted* pendingText = KKgc::test::newCounted(player->gc(), 3);
    Counted* pinnedElsewhere = KKgc::test::newCounted(player->gc(), 4);
    Counted* notAnObjectValue = KKgc::test::newCounted(player->gc(), 5);
    // Pinned before the player sees it. The player has to remember which pins it set itself, or
    // its unpin would release this one too.
    pinnedElsewhere->setPinned(true);
    player->scriptStack(0).push(tagged(onValueStack, kObjectTag));
    player->scriptStack(3).push(tagged(onFourthStack, kObjectTag2));
    player->scriptStack(1).push(tagged(pinnedElsewhere, kObjectTag));
    // Tag 2 does not mark an object, so the slot must be passed over although its upper bits are
    // an object's address.
    player->scriptStack(2).push(tagged(notAnObjectValue, 2));
    // Pending text field values are bare pointers without a tag, unlike the script stack slots.
    player->pendingTextFieldValues().push(reinterpret_cast<uintptr_t>(pendingText));

    player->pinScriptStacks();
    EXPECT_TRUE(onValueStack->isPinned());
    EXPECT_TRUE(onFourthStack->isPinned());
    EXPECT_TRUE(pendingText->isPinned());
    EXPECT_FALSE(notAnObjectValue->isPinned());

    player->unpinScriptStacks();
    EXPECT_FALSE(onValueStack->isPinned());
    EXPECT_FALSE(onFourthStack->isPinned());
    EXPECT_FALSE(pendingText->isPinned());    // used to stay pinned for ever
    EXPECT_TRUE(pinnedElsewhere->isPinned()); // not the player's pin to release
    // The test set this pin and so takes it off; the stacks are then emptied so that they hold
    // none of these objects any longer.
    pinnedElsewhere->setPinned(false);
    for (int i = 0; i < 4; ++i)
        player->scriptStack(i).truncate(0);
    player->pendingTextFieldValues().truncate(0);
}

TEST_F(CollectorHooks, AReapKeepsWhatTheStacksHoldAndLeavesNothingPinned)
{
    FinalizationLog log;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(player->gc());
    // Object 10 is held by the pending values alone and object 11 by nothing, so the pending
    // values decide which of them survives.
    uintptr_t kept = KKgc::test::runHidden([&] {
        Counted* object = KKgc::test::newCounted(player->gc(), 10);
        player->pendingTextFieldValues().push(reinterpret_cast<uintptr_t>(object));
        return KKgc::test::hide(object);
    });
    KKgc::test::runHidden([&] { return KKgc::test::hide(KKgc::test::newCounted(player->gc(), 11)); });
    // The test does no pinning itself: the reap has to bring it about, and must have undone it by
    // the time it returns.
    player->gc()->zeroCountTable().reap(false);
    EXPECT_FALSE(log.finalized(10));
    EXPECT_TRUE(log.finalized(11));
    EXPECT_FALSE(KKgc::test::reveal<Counted>(kept)->isPinned());
    player->pendingTextFieldValues().truncate(0);
}

// Reports two fixed addresses and adds one to the shared counter when destroyed, so the test can
// tell a binding that was deleted from one merely dropped from the list.
struct Binding final : WeakBinding {
    Binding(const void* target, const void* second, int* deleted) : t(target), s(second), deleted(deleted) { }
    ~Binding() override { ++*deleted; }
    const void* target() const override { return t; }
    const void* second() const override { return s; }
    const void* t;
    const void* s;
    int* deleted;
};

TEST_F(CollectorHooks, WeakBindingsDieWithEitherObject)
{
    FinalizationLog log;
    int deleted = 0;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(player->gc());
    KKgc::GC* gc = player->gc();
    // live and live2 survive because script stack 0 holds them; the object numbered 22 is held by
    // nothing.
    auto* live = reinterpret_cast<void*>(KKgc::test::runHidden([&] {
        Counted* object = KKgc::test::newCounted(gc, 20);
        player->scriptStack(0).push(tagged(object, kObjectTag));
        return reinterpret_cast<uintptr_t>(object);
    }));
    auto* live2 = reinterpret_cast<void*>(KKgc::test::runHidden([&] {
        Counted* object = KKgc::test::newCounted(gc, 21);
        player->scriptStack(0).push(tagged(object, kObjectTag));
        return reinterpret_cast<uintptr_t>(object);
    }));
    uintptr_t dead = KKgc::test::runHidden([&] { return KKgc::test::hide(KKgc::test::newCounted(gc, 22)); });
    // A null target is no object and so cannot die; this binding depends on its second object
    // alone.
    player->addWeakBinding(std::make_unique<Binding>(nullptr, live, &deleted));                               // stays
    player->addWeakBinding(std::make_unique<Binding>(live2, live, &deleted));                                 // stays
    player->addWeakBinding(std::make_unique<Binding>(KKgc::test::reveal<void>(dead), live, &deleted));        // target dies
    player->addWeakBinding(std::make_unique<Binding>(live, KKgc::test::reveal<void>(dead), &deleted));        // second dies
    // The native stack is not scanned, since an address left over there could keep the dead object
    // alive and make the result vary.
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(22));
    EXPECT_EQ(player->weakBindingCount(), 2u);
    EXPECT_EQ(deleted, 2);
    // live2 is the target of one remaining binding. live is the second object of both, so dropping
    // by live also clears the one with the null target. The counter ends at 4, one for each
    // binding.
    player->dropWeakBindingsOf(live2);
    EXPECT_EQ(player->weakBindingCount(), 1u);
    player->dropWeakBindingsOf(live);
    EXPECT_EQ(player->weakBindingCount(), 0u);
    EXPECT_EQ(deleted, 4);
    player->scriptStack(0).truncate(0);
}

TEST_F(CollectorHooks, NamedReferencesHoldACountAndReleaseIt)
{
    FinalizationLog log;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(player->gc());
    KKgc::GC* gc = player->gc();
    uintptr_t first = KKgc::test::runHidden([&] {
        Counted* object = KKgc::test::newCounted(gc, 30);
        // The last argument chooses an exact match of the name. With false, letter case is
        // ignored.
        player->putNamedReference("Reagent", object, false);
        return KKgc::test::hide(object);
    });
    uintptr_t second = KKgc::test::runHidden([&] {
        Counted* object = KKgc::test::newCounted(gc, 31);
        player->putNamedReference("reagent", object, true);   // exact: a second name
        return KKgc::test::hide(object);
    });
    // The table's own reference is the only count on the object, so dropping the entry is enough
    // to let it die.
    EXPECT_EQ(KKgc::test::reveal<Counted>(first)->refCount(), 1u);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(30));
    EXPECT_FALSE(log.finalized(31));
    // Without case both names match, and the entry added first is the one found.
    EXPECT_EQ(player->namedReference("REAGENT", false), KKgc::test::reveal<Counted>(first));
    EXPECT_EQ(player->namedReference("reagent", true), KKgc::test::reveal<Counted>(second));
    // Replacing without case drops the first entry's reference.
    player->putNamedReference("REAGENT", nullptr, false);
    // Still 1: the replacement touched the first entry and left the exact "reagent" alone.
    EXPECT_EQ(KKgc::test::reveal<Counted>(second)->refCount(), 1u);
    player->removeNamedReference("reagent", true);
    EXPECT_EQ(player->namedReference("reagent", true), nullptr);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(30));
    EXPECT_TRUE(log.finalized(31));
}

TEST_F(CollectorHooks, TheKeyTargetIsHeldWeakly)
{
    FinalizationLog log;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(player->gc());
    KKgc::GC* gc = player->gc();
    // The key target is set inside the hidden call, so no address of the object is handed back;
    // the 0 returned is not used.
    KKgc::test::runHidden([&] {
        player->setKeyTarget(KKgc::test::newCounted(gc, 40));
        return uintptr_t(0);
    });
    EXPECT_NE(player->keyTarget(), nullptr);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(40));
    // The player's reference reads null once the object is finalized and never points at freed
    // memory.
    EXPECT_EQ(player->keyTarget(), nullptr);
    player->setKeyTarget(nullptr);
}

} // namespace
} // namespace coreplayer
