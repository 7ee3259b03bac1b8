#pragma once
// A player's debugger over its own legacy heap, connected to a debugger on
// 127.0.0.1 and greeted, with the exchanges its tests make.

#include "legacy/objects/ScriptHeap.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "tests/services/debugger/TestDebugger.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace services::debugger::testing {

struct ConnectedPlayer {
    ConnectedPlayer()
    {
        host.settings.localhost = false;
        host.settings.machine = "127.0.0.1";
        host.heap = &heap;
        player = std::make_unique<PlayerDebugger>(host, agent, true, debugger.port(), "127.0.0.1");
        player->allowHostConnect();
        player->setPassword("pw");
        EXPECT_TRUE(debugger.accept());
        EXPECT_EQ(debugger.typesUntil(15).back(), 15u);
    }
    // Sends a message and waits for the answer of type 'answer'.
    Message ask(uint32_t type, Record fields, uint32_t answer)
    {
        debugger.send(type, std::move(fields));
        for (;;) {
            Message m = debugger.next([&] { player->processEvents(); });
            if (m.type == answer || m.type >= 998)
                return m;
        }
    }
    // Sends a message and gives what the player sent until the answer to an
    // option request behind it (the message was handled by then).
    std::vector<Message> exchange(uint32_t type, Record fields)
    {
        debugger.send(type, std::move(fields));
        debugger.send(27, { Field::ofText("squelch") });
        std::vector<Message> sent;
        for (Message m = debugger.next([&] { player->processEvents(); }); m.type != 32 && m.type < 998;
             m = debugger.next([&] { player->processEvents(); }))
            sent.push_back(std::move(m));
        return sent;
    }
    // What the player sent since, up to a trace line marking the end.
    std::vector<Message> sentUntilMark()
    {
        player->sendTrace("mark");
        std::vector<Message> sent;
        for (;;) {
            Message m = debugger.next();
            if (m.type == 5 || m.type >= 998)
                return sent;
            sent.push_back(std::move(m));
        }
    }
    void setSquelch(bool on) { EXPECT_EQ(ask(24, { Field::of(on ? 1 : 0) }, 29).fields.at(0).number, on ? 1u : 0u); }
    void setOption(const char* name, const char* value) { ask(28, { Field::ofText(name), Field::ofText(value) }, 32); }

    Debugger debugger;
    Host host;
    legacy::ScriptHeap heap;
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> agent = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    std::unique_ptr<PlayerDebugger> player;
};

} // namespace services::debugger::testing
