#pragma once
// The player's console and security message identifiers (1 to 101), the
// names the platform gives them, and the debugger connection that receives
// console messages, traces and events.

#include <string>
#include <vector>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

namespace ConsoleMessage {
constexpr int kSandbox = 2;
constexpr int kNotPermitted = 3;
constexpr int kUrlHalted = 6;
constexpr int kLocalOutbound = 50;
constexpr int kLocalInbound = 51;
constexpr int kWindowHalted = 53;
constexpr int kPrefixOk = 57;
constexpr int kPrefixWarning = 58;
constexpr int kPrefixError = 59;
constexpr int kQuestionableScripting = 95;
}

// The identifier's name ("IDS_CONSOLE_SANDBOX" for 2); "IDS_<?>" outside 1 to 101.
const char* consoleMessageName(int id);

// A connected debugger (the debugger subsystem's side); a player without
// one counts as not connected.
class DebuggerConnection {
public:
    virtual ~DebuggerConnection() = default;
    // A console message by identifier with its texts.
    virtual void sendMessage(int id, const std::vector<std::string>& texts) = 0;
    virtual void sendTrace(const std::string& line) = 0;
    virtual void sendEvent(int event, const std::string& text) = 0;
    // A legacy object a class's constructor has just made (given its
    // native state): the debugger may report it; nothing by default.
    virtual void objectConstructed(legacy::ScriptObject&) { }
};

} // namespace coreplayer
