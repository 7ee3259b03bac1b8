#pragma once
// A debugger connection that keeps what it receives: the console until the
// debugger's own transport exists, and what tests read.

#include "player/core/services/ConsoleMessages.h"

#include <string>
#include <vector>

namespace coreplayer {

class RecordingConsole final : public DebuggerConnection {
public:
    struct Message {
        int id;
        std::vector<std::string> texts;
    };

    void sendMessage(int id, const std::vector<std::string>& texts) override { messages.push_back({id, texts}); }
    void sendTrace(const std::string& line) override { traces.push_back(line); }
    void sendEvent(int event, const std::string& text) override { events.push_back({event, {text}}); }

    std::vector<Message> messages;
    std::vector<std::string> traces;
    std::vector<Message> events;
};

} // namespace coreplayer
