#pragma once
// The render walk's regions on a player's telemetry: each drawn node's
// region goes out with the node's instance name, the class of its script
// object and whether it changed since it was last reported; at the end of a
// frame's drawing the nodes reported as changed are marked unchanged.

#include "player/display/hooks/DisplayRegions.h"

#include <vector>

namespace services::telemetry {

class PlayerTelemetry;
class Telemetry;

class DisplayRegionReporter final : public coreplayer::DisplayRegions {
public:
    DisplayRegionReporter(Telemetry& telemetry, PlayerTelemetry& player) : m_telemetry(telemetry), m_player(player) { }
    // The walk ends every frame with frameDrawn, so no node is held past a render.

    uint64_t now() override;
    void nodeDrawn(const char* label, coreplayer::SObject& node, const render::SRECT& bounds, uint64_t start) override;
    void frameDrawn() override;

private:
    Telemetry& m_telemetry;
    PlayerTelemetry& m_player;
    // Reported as changed in the frame being drawn.
    std::vector<coreplayer::SObject*> m_modified;
};

} // namespace services::telemetry
