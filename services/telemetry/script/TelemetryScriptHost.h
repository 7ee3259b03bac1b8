#pragma once
// What the Telemetry script class reaches from a VM core: the player's
// telemetry connection, its link and the player's metrics, attached by
// whoever made them (the session, when its configuration names a tool) for
// as long as they live, and the script command handlers registered over
// them.
//
// A core with nothing attached has no telemetry: the class's getters answer
// 0 and false and its senders do nothing. Attaching and detaching run on
// the core's thread; detaching unregisters the script commands from the
// connection, which must still be alive then.

#include "services/telemetry/script/ScriptCommandHandlers.h"

#include <memory>

namespace qorex { class OxmCore; }

namespace services::telemetry {

class PlayerTelemetry;
class Telemetry;
class TelemetryTransport;

class TelemetryScriptHost {
public:
    // Replaces what 'core' had attached.
    static void attach(qorex::OxmCore* core, Telemetry& telemetry, const TelemetryTransport& transport,
        PlayerTelemetry& player);
    static void detach(qorex::OxmCore* core);
    // Null when nothing is attached to 'core'.
    static TelemetryScriptHost* of(qorex::OxmCore* core);

    TelemetryScriptHost(Telemetry& telemetry, const TelemetryTransport& transport, PlayerTelemetry& player)
        : m_telemetry(telemetry), m_transport(transport), m_player(player), m_handlers(telemetry, player)
    {
    }

    Telemetry& telemetry() { return m_telemetry; }
    const TelemetryTransport& transport() const { return m_transport; }
    PlayerTelemetry& player() { return m_player; }
    ScriptCommandHandlers& handlers() { return m_handlers; }

private:
    Telemetry& m_telemetry;
    const TelemetryTransport& m_transport;
    PlayerTelemetry& m_player;
    ScriptCommandHandlers m_handlers;
};

} // namespace services::telemetry
