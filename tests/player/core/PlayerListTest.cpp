#include "player/core/platform/TestPlayer.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/globals/PlayerList.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace coreplayer {
namespace {

// Globals without a heap, with 'count' players made directly.
class PlayerListTest : public testing::Test {
protected:
    void SetUp() override
    {
        globals = world.start(false, false);
        globals->initialize();
    }
    void TearDown() override
    {
        players.clear();
        globals->shutdown();
        globals->terminate();
    }
    void make(int count)
    {
        for (int i = 0; i < count; ++i)
            players.push_back(std::make_unique<TestPlayer>(*globals, nullptr, nullptr, false));
    }
    CorePlayer* player(int i) { return players[size_t(i)].get(); }
    void destroy(int i) { players[size_t(i)].reset(); }
    PlayerList& list() { return *PlayerList::instance(); }

    // Everything one full iteration visits, in order.
    std::vector<CorePlayer*> visit()
    {
        std::vector<CorePlayer*> seen;
        PlayerList::Iterator iterator(list());
        while (ListedPlayer* each = iterator.next())
            seen.push_back(each->listedPlayer());
        return seen;
    }

    test::GlobalsSandbox world;
    std::unique_ptr<CTGlobals> globals;
    std::vector<std::unique_ptr<CorePlayer>> players;
};

TEST_F(PlayerListTest, RemovingPlayersDuringAnIterationKeepsItValid)
{
    make(5);
    EXPECT_EQ(list().count(), 5u);
    EXPECT_EQ(list().capacity(), 8u);   // grown by four at a time
    std::vector<CorePlayer*> seen;
    CorePlayer* removedAhead = player(3);
    {
        PlayerList::Iterator iterator(list());
        while (ListedPlayer* entry = iterator.next()) {
            CorePlayer* each = entry->listedPlayer();
            seen.push_back(each);
            if (each == player(1)) {
                destroy(1);   // the slot the iteration stands on
                destroy(3);   // a slot ahead of it
                EXPECT_TRUE(list().hasHoles());
                EXPECT_EQ(list().count(), 3u);
            }
        }
        // Holes stay while the iterator is open.
        EXPECT_TRUE(list().hasHoles());
        EXPECT_FALSE(CorePlayer::isRegistered(removedAhead));
    }
    EXPECT_EQ(seen, (std::vector<CorePlayer*> { player(0), seen[1], player(2), player(4) }));
    // Closing the last iterator compacts, keeping the order.
    EXPECT_FALSE(list().hasHoles());
    EXPECT_EQ(visit(), (std::vector<CorePlayer*> { player(0), player(2), player(4) }));
    for (int i : { 0, 2, 4 })
        EXPECT_TRUE(CorePlayer::isRegistered(player(i)));
}

TEST_F(PlayerListTest, RemovingTheStartMovesWhereIterationsBegin)
{
    make(3);
    std::vector<CorePlayer*> seen;
    {
        PlayerList::Iterator open(list());
        destroy(0);
        EXPECT_EQ(list().startIndex(), 1u);
        // A new iteration starts at the next live player and wraps past the hole.
        seen = visit();
        make(1);   // into the first empty slot at 1 or above (slot 3)
    }
    EXPECT_EQ(seen, (std::vector<CorePlayer*> { player(1), player(2) }));
    EXPECT_FALSE(list().hasHoles());
    EXPECT_EQ(list().count(), 3u);
    std::vector<CorePlayer*> after = visit();
    ASSERT_EQ(after.size(), 3u);
    // The iteration still begins with the old second player and reaches all three.
    EXPECT_EQ(after[0], player(1));
    EXPECT_NE(std::find(after.begin(), after.end(), player(3)), after.end());
}

TEST_F(PlayerListTest, RemovingTheLastLivePlayerLeavesNoHole)
{
    make(3);
    {
        PlayerList::Iterator open(list());   // keeps holes from being compacted
        destroy(2);
        EXPECT_FALSE(list().hasHoles());
        destroy(0);
        EXPECT_TRUE(list().hasHoles());
        make(1);   // the first empty slot at 1 or above: slot 2
        EXPECT_EQ(list().count(), 2u);
    }
    EXPECT_FALSE(list().hasHoles());
    EXPECT_EQ(visit(), (std::vector<CorePlayer*> { player(1), player(3) }));
}

} // namespace
} // namespace coreplayer
