#pragma once
// Bitmaps' regions on a player's telemetry: a new bitmap's size as a value,
// a copy's or a draw's rectangle as a span, each a ".bitmapDataRegion" with
// the bitmap's number.

#include "player/display/hooks/BitmapRegions.h"

namespace services::telemetry {

class PlayerTelemetry;
class Telemetry;

class BitmapRegionReporter final : public coreplayer::BitmapRegions {
public:
    BitmapRegionReporter(Telemetry& telemetry, PlayerTelemetry& player) : m_telemetry(telemetry), m_player(player) { }

    uint64_t now() override;
    uint32_t nextBitmapId() override;
    void bitmapRegion(const char* label, const render::SRECT& pixels, uint32_t id, std::optional<uint64_t> start) override;

private:
    Telemetry& m_telemetry;
    PlayerTelemetry& m_player;
};

} // namespace services::telemetry
