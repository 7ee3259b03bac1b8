#pragma once
// The debugger's end of a player debugger's tests (a listening peer that
// sends messages and decodes what the player sends), and a player host that
// records what the debugger asked of it.

#include "legacy/objects/ScriptAtom.h"
#include "player/core/player/DebuggerSettings.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "services/debugger/protocol/DebuggerFrames.h"
#include "services/debugger/protocol/DebuggerMessages.h"
#include "tests/services/debugger/LoopbackSockets.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace services::debugger::testing {

using Bytes = std::vector<uint8_t>;
inline constexpr int kBoundMs = 10000;

// The debugger's end, sending and reading messages.
class Debugger : public LoopbackPeer {
public:
    Debugger() { EXPECT_TRUE(listening()); }
    void send(uint32_t type, Record fields)
    {
        legacy::ByteBuffer out;
        ASSERT_TRUE(encodeFrame(Direction::ToPlayer, { type, std::move(fields) }, m_form, out));
        ASSERT_TRUE(write(out.data(), size_t(out.length())));
    }
    // The next message from the player, decoded (type 999 at the bound,
    // 998 at the end); 'pump' runs between reads (the player's thread is
    // this one).
    Message next(const std::function<void()>& pump = {}, int boundMs = kBoundMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (m_messages.empty()) {
            if (pump)
                pump();
            pollfd ready { peer(), POLLIN, 0 };
            if (::poll(&ready, 1, 10) != 1) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return { 999, {} };
                continue;
            }
            uint8_t bytes[4096];
            const ssize_t n = ::recv(peer(), bytes, sizeof bytes, 0);
            if (n <= 0)
                return { 998, {} };
            m_splitter.receive(bytes, size_t(n), [&](const uint8_t* f, size_t s) {
                m_messages.push_back(*decodeFrame(Direction::FromPlayer, f, s, m_form));
            });
        }
        Message m = std::move(m_messages.front());
        m_messages.pop_front();
        return m;
    }
    // The types of the next messages up to and including 'last'.
    std::vector<uint32_t> typesUntil(uint32_t last)
    {
        std::vector<uint32_t> types;
        for (;;) {
            const Message m = next();
            types.push_back(m.type);
            if (m.type == last || m.type >= 998)
                return types;
        }
    }

    // Locations as two words each (after "wide_line_debugger" was set).
    void setForm(LocationForm form) { m_form = form; }

private:
    LocationForm m_form = LocationForm::Narrow;
    FrameSplitter m_splitter;
    std::deque<Message> m_messages;
};

// The player's side of the platform, recording what was asked of it.
struct Host final : PlayerDebuggerHost {
    coreplayer::DebuggerSettings settings;
    std::deque<std::optional<std::string>> promptAnswers;
    int prompts = 0;
    std::vector<std::string> listens;
    int listenResult = -1;

    bool debuggingEnabled() override { return true; }
    coreplayer::DebuggerSettings readSettings() override { return settings; }
    void writeSettings(const coreplayer::DebuggerSettings& s) override { settings = s; }
    std::optional<std::string> promptHost() override
    {
        ++prompts;
        if (promptAnswers.empty())
            return std::nullopt;
        std::optional<std::string> answer = promptAnswers.front();
        promptAnswers.pop_front();
        return answer;
    }
    int listenForDebugger(const std::string& address, uint16_t port) override
    {
        listens.push_back(address + ":" + std::to_string(port));
        return listenResult;
    }
    int32_t contentVersion() override { return 13; }
    std::string rootUrl() override { return "app:/main.qvx"; }

    coreplayer::PlayerOxmCore* core = nullptr;
    coreplayer::ScriptTime* time = nullptr;
    bool terminates = false;
    int exits = 0;
    std::vector<bool> holds;
    bool complete = true;
    coreplayer::PlayerOxmCore* scriptCore() override { return core; }
    coreplayer::ScriptTime* scriptTime() override { return time; }
    bool canTerminate() override { return terminates; }
    void exitApplication() override { ++exits; }
    void setDebuggerHold(bool held) override { holds.push_back(held); }
    bool movieComplete() override { return complete; }
    legacy::ScriptHeap* heap = nullptr;
    legacy::ScriptHeap* legacyHeap() override { return heap; }
    // Legacy content: the debugger registers its clips.
    bool legacy = false;
    bool legacyContent() override { return legacy; }
    // Other security contexts' global objects.
    std::vector<legacy::ScriptObject*> contextGlobals;
    std::vector<legacy::ScriptObject*> legacyContextGlobals() override { return contextGlobals; }
    std::vector<ViewControl> views;
    std::vector<std::string> qualities;
    MenuFacts facts;
    void controlView(ViewControl view) override { views.push_back(view); }
    void setQuality(const std::string& name) override { qualities.push_back(name); }
    MenuFacts menuFacts() override { return facts; }
    std::vector<std::string> pool;
    std::vector<std::string> constantPool() override { return pool; }
    // Clip properties by index (any clip); the writes made.
    std::map<int32_t, legacy::ScriptAtom> properties;
    std::vector<std::pair<int32_t, legacy::ScriptAtom>> propertyWrites;
    bool clipProperty(legacy::ScriptObject&, int32_t index, legacy::ScriptAtom& out) override
    {
        const auto it = properties.find(index);
        if (it == properties.end())
            return false;
        out = it->second;
        return true;
    }
    void setClipProperty(legacy::ScriptObject&, int32_t index, const legacy::ScriptAtom& value) override
    {
        propertyWrites.emplace_back(index, value);
        properties[index] = value;
    }
};

inline std::string fieldText(const Message& m, size_t i) { return i < m.fields.size() ? m.fields[i].text : "<none>"; }

} // namespace services::debugger::testing
