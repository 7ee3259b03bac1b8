#pragma once
// A player's telemetry while it plays: the link to the tool, the
// connection and the player's metrics, made together when the
// configuration names a tool and ticked with the player.
//
// Once the movie's detailed metrics start, bitmaps report their regions to
// the link, and, with the display-object category, so does the render walk,
// until the connection ends.
//
// At the end the connection's last records are sent: the link waits, up to
// a bound, for the socket to take what is queued (a short run would
// otherwise end before its records left), then the three parts go in the
// order the player made them, last first.

#include "player/core/player/PlayerListeners.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/connection/TelemetryTransport.h"
#include "services/telemetry/player/BitmapRegionReporter.h"
#include "services/telemetry/player/DisplayRegionReporter.h"
#include "services/telemetry/player/PlayerTelemetry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace coreplayer { class CorePlayer; }

namespace services::telemetry {

class TelemetryConfig;

class PlayerTelemetryLink final : public coreplayer::PlayerEventListener {
public:
    static constexpr int64_t kDrainMs = 2000;

    // Null when the configuration names no tool or the link cannot start.
    // A player that is not the root tells the root's instance number when
    // the root has a link.
    static std::unique_ptr<PlayerTelemetryLink> start(coreplayer::CorePlayer& player, const TelemetryConfig& config,
        const PlayerDescription& description);
    // The instance number of the link 'player' has; none without one.
    static std::optional<uint32_t> instanceOf(const coreplayer::CorePlayer& player);
    ~PlayerTelemetryLink() override;

    Telemetry& telemetry() { return *m_telemetry; }
    PlayerTelemetry& playerTelemetry() { return *m_playerTelemetry; }
    const TelemetryTransport& transport() const { return *m_transport; }
    bool isConnected() const { return m_telemetry->isConnected(); }

    // The movie's EnableTelemetry (its 32-byte password digest, or null).
    void enableDetailedMetrics(const uint8_t* digest);

    void tick(coreplayer::CorePlayer& player) override;
    // Flushes and waits, at most kDrainMs, until the socket has sent what it
    // holds (the player's sockets are serviced meanwhile).
    void drain();

private:
    explicit PlayerTelemetryLink(coreplayer::CorePlayer& player) : m_player(player) { }
    void stopRegions();

    coreplayer::CorePlayer& m_player;
    std::unique_ptr<SocketTelemetryTransport> m_transport;
    std::unique_ptr<Telemetry> m_telemetry;
    std::unique_ptr<PlayerTelemetry> m_playerTelemetry;
    std::unique_ptr<DisplayRegionReporter> m_regions;
    std::unique_ptr<BitmapRegionReporter> m_bitmapRegions;
};

} // namespace services::telemetry
