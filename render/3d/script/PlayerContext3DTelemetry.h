#pragma once
// Where a player's 3D contexts report: the metrics seam their cores write
// to and the 3D script API's records, installed by the player's telemetry
// while its link lives (none otherwise). What is installed must outlive
// every 3D object that took it (the telemetry's are kept for the life of
// the process). A context takes them when it is attached.

namespace render { class Context3DTelemetry; }

namespace coreplayer {

class Context3DRecords;
class CorePlayer;

struct PlayerContext3DTelemetry {
    render::Context3DTelemetry* metrics = nullptr;
    Context3DRecords* records = nullptr;
};

// Both null: removed.
void setPlayerContext3DTelemetry(const CorePlayer& player, PlayerContext3DTelemetry installed);
PlayerContext3DTelemetry playerContext3DTelemetry(const CorePlayer& player);

} // namespace coreplayer
