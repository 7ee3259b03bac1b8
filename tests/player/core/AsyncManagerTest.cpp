// The registry's lookups of cancelled objects, cancelAll, and the Iterator
// that holds the (recursive) lock while code it runs uses the manager.

#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace coreplayer {
namespace {

using test::Target;

struct CancelCounter final : ASyncObject {
    explicit CancelCounter(CorePlayer* player) : ASyncObject(player) { }
    void onCancel() override { ++cancels; }
    int cancels = 0;
};

TEST(AsyncManager, CancelledObjectsAreFoundOnlyAsCancelled)
{
    ASyncManager manager;
    CancelCounter a(nullptr), b(nullptr);
    int32_t ida = manager.add(&a), idb = manager.add(&b);
    manager.cancel(ida);
    EXPECT_EQ(manager.find(ida), nullptr);
    EXPECT_EQ(manager.findCancelled(ida), &a);
    EXPECT_EQ(manager.find(idb), &b);
    EXPECT_EQ(manager.findCancelled(idb), nullptr);
    EXPECT_EQ(manager.findCancelled(999), nullptr);
    // cancelAll reaches only the objects still active, once each.
    manager.cancelAll();
    manager.cancelAll();
    EXPECT_EQ(a.cancels, 0);
    EXPECT_EQ(b.cancels, 1);
    EXPECT_EQ(manager.findCancelled(idb), &b);
    EXPECT_TRUE(a.idle()) << "objects start idle";
    manager.remove(&a);
    manager.remove(&b);
}

TEST(AsyncManager, IteratorWalksOnePlayerAndAllowsReentry)
{
    test::PlayerFixture fixture;
    CorePlayer* first = fixture.makePlayer();
    CorePlayer* second = fixture.makePlayer();
    ASyncManager manager;
    Target a(first), b(second), c(first);
    manager.add(&a);
    manager.add(&b);
    manager.add(&c);
    std::vector<ASyncObject*> seen;
    Target late(first);
    {
        ASyncManager::Iterator it(manager, first);
        while (ASyncObject* object = it.next()) {
            seen.push_back(object);
            if (seen.size() > 1)
                continue;
            // What a poll's script may do on this thread: register, cancel,
            // look up and remove objects under the held lock. The other
            // object of the player goes before the walk reaches it.
            ASyncObject* other = object == &a ? static_cast<ASyncObject*>(&c) : &a;
            manager.add(&late);
            manager.cancel(other->id());
            EXPECT_EQ(manager.find(other->id()), nullptr);
            manager.remove(other);
        }
    }
    ASSERT_EQ(seen.size(), 1u) << "removed during the walk: skipped; registered during it: not visited";
    EXPECT_TRUE(seen[0] == &a || seen[0] == &c);
    size_t all = 0;
    {
        ASyncManager::Iterator it(manager, nullptr);
        while (it.next())
            ++all;
    }
    EXPECT_EQ(all, 3u) << "the one kept, b and late";
    manager.remove(&a);
    manager.remove(&b);
    manager.remove(&c);
    manager.remove(&late);
    delete first;
    delete second;
}

TEST(AsyncManager, IteratorHoldsTheLockAgainstOtherThreads)
{
    ASyncManager manager;
    Target a(nullptr);
    int32_t id = manager.add(&a);
    std::atomic<bool> found { false };
    std::thread other;
    {
        ASyncManager::Iterator it(manager, nullptr);
        other = std::thread([&] { found = manager.find(id) == &a; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(found) << "the lookup waits for the walk";
    }
    other.join();
    EXPECT_TRUE(found);
    manager.remove(&a);
}

} // namespace
} // namespace coreplayer
