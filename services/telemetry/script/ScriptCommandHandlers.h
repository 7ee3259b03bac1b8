#pragma once
// The tool's commands that script code answers: a function per name,
// registered with the connection's command table under that name, with the
// toplevel and the security realm of the code that registered it.
//
// The player's rule comes first: before the movie asked for detailed
// metrics every script command is answered "Invalid method". Then a request
// whose method has a handler calls it with one Array argument,
// the request's params; its return value, as an AMF3 value, is the
// answer's result. A handler that throws gives the error answer with the
// thrown Error's errorID and message (code 0 and the value's text for a
// thrown value that is not an Error); the exception goes no further.
//
// The functions and toplevels are held by roots of their own; everything
// runs on the core's thread, inside its entry.

#include "gc/roots/GCRoot.h"
#include "services/telemetry/commands/TelemetryCommands.h"

#include <map>
#include <memory>
#include <string>

namespace qorex { class OxmObject; }

namespace coreplayer { class PlayerToplevel; }

namespace services::telemetry {

class PlayerTelemetry;
class Telemetry;

class ScriptCommandHandlers final : public TelemetryCommandHandler {
public:
    ScriptCommandHandlers(Telemetry& telemetry, PlayerTelemetry& player) : m_telemetry(telemetry), m_player(player) { }
    ~ScriptCommandHandlers() override;
    ScriptCommandHandlers(const ScriptCommandHandlers&) = delete;
    ScriptCommandHandlers& operator=(const ScriptCommandHandlers&) = delete;

    bool has(const std::string& name) const { return m_entries.count(name) != 0; }
    // The realm of the code that registered 'name' (compared, never used).
    const void* realmOf(const std::string& name) const;
    // False when 'name' has a handler already.
    bool add(const std::string& name, qorex::OxmObject* function, coreplayer::PlayerToplevel* toplevel,
        const void* realm);
    void remove(const std::string& name);

    bool handleCommand(const TelemetryCommand& command) override;

private:
    struct Entry {
        // Root-scanned: the function and the toplevel its answer is made in.
        qorex::OxmObject* function;
        coreplayer::PlayerToplevel* toplevel;
        const void* realm;
        std::unique_ptr<KKgc::GCRoot> root;
    };

    Telemetry& m_telemetry;
    PlayerTelemetry& m_player;
    std::map<std::string, std::unique_ptr<Entry>> m_entries;
};

} // namespace services::telemetry
