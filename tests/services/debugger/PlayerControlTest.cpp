// The player's menu state as a debugger hears it, and the window and
// quality controls (messages 0 to 4) it sends, over 127.0.0.1.

#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"

#include "tests/services/debugger/TestDebugger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::Host;

TEST(MenuState, TheItemsAndStateFollowTheMovieWindowAndRootTimeline)
{
    struct Case {
        const char* what;
        MenuFacts facts;
        uint32_t items;
        uint32_t state;
    };
    // ready, zoom, scale mode, quality, frames, current frame, ended, playing, loops
    const Case cases[] = {
        { "no movie ready: nothing", { false, 0, 0, 2, 8, 3, false, true, true }, 0, 0 },
        { "one ended frame, low quality", { true, 0, 0, 0, 1, 0, true, false, false }, 0x107F, 0x10 },
        { "medium, not ended", { true, 0, 0, 1, 1, 0, false, false, false }, 0x147F, 0x20 },
        { "high, several frames, playing and looping past the first", { true, 0, 0, 2, 8, 3, false, true, true }, 0x1FFF, 0x1C0 },
        { "the whole stage shown", { true, 0x7FFFFFF, 0, 2, 1, 0, true, false, false }, 0x107D, 0x48 },
        { "the whole stage at no scale", { true, 0x7FFFFFF, 0x13, 2, 1, 0, true, false, false }, 0x107D, 0x44 },
        { "no scale alone", { true, 0, 3, 2, 1, 0, true, false, false }, 0x107F, 0x44 },
        { "another quality mode sets no quality bit", { true, 0, 0, 3, 1, 0, true, false, false }, 0x107F, 0 },
    };
    for (const Case& c : cases) {
        const MenuState menu = menuStateOf(c.facts);
        EXPECT_EQ(menu.items, c.items) << c.what;
        EXPECT_EQ(menu.state, c.state) << c.what;
    }
}

struct Connected {
    Connected()
    {
        host.settings.localhost = false;
        host.settings.machine = "127.0.0.1";
        player = std::make_unique<PlayerDebugger>(host, std::make_shared<coreplayer::PlayerDebuggerAgent>(), true, debugger.port(),
                                                  "127.0.0.1");
        player->allowHostConnect();
        player->setPassword("pw");
        EXPECT_TRUE(debugger.accept());
        EXPECT_EQ(debugger.typesUntil(15).back(), 15u);
    }
    // The types sent up to a trace line marking the end.
    std::vector<Message> sentUntilMark()
    {
        player->sendTrace("mark");
        std::vector<Message> sent;
        for (;;) {
            Message m = debugger.next([&] { player->processEvents(); });
            if (m.type == 5 || m.type >= 998)
                return sent;
            sent.push_back(std::move(m));
        }
    }
    Debugger debugger;
    Host host;
    std::unique_ptr<PlayerDebugger> player;
};

TEST(MenuState, AStateIsSentOnlyWhenItChanges)
{
    Connected t;
    // Nothing ready: the same as the state a connection starts from.
    t.player->sendMenuState();
    EXPECT_TRUE(t.sentUntilMark().empty());
    t.host.facts = { true, 0, 0, 2, 1, 0, true, false, false };
    t.player->sendMenuState();
    t.player->sendMenuState();
    std::vector<Message> sent = t.sentUntilMark();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 0u);
    EXPECT_EQ(sent[0].fields.at(0).number, 0x107Fu);
    EXPECT_EQ(sent[0].fields.at(1).number, 0x40u);
    t.host.facts.playing = true;
    t.player->sendMenuState();
    sent = t.sentUntilMark();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at(1).number, 0xC0u);
}

TEST(MenuState, AStateChangedWhileDisconnectedIsRememberedNotSent)
{
    Debugger debugger;
    Host host;
    host.settings.localhost = false;
    host.settings.machine = "127.0.0.1";
    PlayerDebugger player(host, std::make_shared<coreplayer::PlayerDebuggerAgent>(), true, debugger.port(), "127.0.0.1");
    host.facts = { true, 0, 0, 2, 1, 0, true, false, false };
    // Not connected: nothing can go out, and nothing breaks.
    player.sendMenuState();
    EXPECT_FALSE(player.isConnected());
    // A connection starts over: the same state goes out once.
    player.allowHostConnect();
    player.setPassword("pw");
    ASSERT_TRUE(debugger.accept());
    ASSERT_EQ(debugger.typesUntil(15).back(), 15u);
    player.sendMenuState();
    player.sendMenuState();
    player.sendTrace("mark");
    EXPECT_EQ(debugger.typesUntil(5), (std::vector<uint32_t> { 0, 5 }));
}

TEST(PlayerControl, ZoomAndQualityMessagesReachTheHost)
{
    Connected t;
    t.debugger.send(0, {});
    t.debugger.send(1, {});
    t.debugger.send(2, {});
    t.debugger.send(3, {});
    t.debugger.send(4, { Field::ofText("LOW") });
    t.debugger.send(4, {});
    // An option request behind them: once it is answered they were handled.
    t.debugger.send(27, { Field::ofText("squelch") });
    for (Message m = t.debugger.next([&] { t.player->processEvents(); }); m.type != 32 && m.type < 998;
         m = t.debugger.next([&] { t.player->processEvents(); })) {
    }
    EXPECT_EQ(t.host.views, (std::vector<ViewControl> { ViewControl::ZoomIn, ViewControl::ZoomOut, ViewControl::Zoom100, ViewControl::Home }));
    EXPECT_EQ(t.host.qualities, (std::vector<std::string> { "LOW", "" }));
}

} // namespace
} // namespace services::debugger
