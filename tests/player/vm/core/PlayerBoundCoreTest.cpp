// A player core bound to a player: made and used inside the player's entry
// guard, its console reaching the player's trace, an uncaught VerifyError
// aborting the player's content.

#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(PlayerBoundCore, EntriesMakeTheCoreCurrentAndItsReportsReachThePlayer)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    PlayerOxmCore* core = nullptr;
    EXPECT_EQ(PlayerEntryGuard::enter(*player, [&] {
                  core = new PlayerOxmCore(player->gc(), player, false);
                  player->setOxmCore(core);
              }),
              EntryResult::Ran);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->corePlayer(), player);
    EXPECT_EQ(PlayerOxmCoreEnterScope::current(), nullptr);
    player->traceLines.clear();

    EXPECT_EQ(PlayerEntryGuard::enter(*player, [&] {
                  EXPECT_EQ(PlayerOxmCoreEnterScope::current(), core);
                  SecurityRealm realm(player->gc());
                  ScriptMovie movie(player->gc(), &realm, "app:/lab.qvx", 32);
                  // A reference form naming no embedded block.
                  uint8_t bytes[24] = {};
                  bytes[23] = 0xA5;
                  core->decodeBytecodeBlock(bytes, sizeof bytes, movie, false);
                  EXPECT_NE(realm.toplevel(), nullptr);
                  core->consoleWriteLine("done");
                  realm.clear();
              }),
              EntryResult::Ran);
    EXPECT_EQ(player->traceLines, (std::vector<std::string> {"VerifyError: Error #1107", "done"}));
    EXPECT_TRUE(core->verifyErrorSeen());
    EXPECT_TRUE(player->contentAborted());

    PlayerEntryGuard::enter(*player, [&] {
        player->setOxmCore(nullptr);
        delete core;
    });
    delete player;
}

} // namespace
} // namespace coreplayer::test
