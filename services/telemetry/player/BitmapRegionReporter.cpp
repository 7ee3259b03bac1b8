/*
 * Turns bitmap events into telemetry records, with times taken from the connection and bitmap
 * numbers from the player's telemetry object.
 */
#include "services/telemetry/player/BitmapRegionReporter.h"

#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "services/telemetry/player/RegionRecords.h"

namespace services::telemetry {

uint64_t BitmapRegionReporter::now() { return m_telemetry.now(); }

uint32_t BitmapRegionReporter::nextBitmapId() { return m_player.nextBitmapDataRegionId(); }

void BitmapRegionReporter::bitmapRegion(const char* label, const render::SRECT& pixels, uint32_t id,
    std::optional<uint64_t> start)
{
    // An empty rectangle goes out as zeros.
    const RegionBounds bounds = pixels.isEmpty() ? RegionBounds {} : RegionBounds {pixels.xmin, pixels.xmax, pixels.ymin, pixels.ymax};
    BitmapDataRegionRecord record(bounds, id);
    // Tests whether a start was given, not its value, so a start of 0 still makes a span; without
    // one the record goes out as a plain metric.
    if (start)
        m_telemetry.writeSpanObject(label, *start, record);
    else
        m_telemetry.writeMetric(label, record);
}

} // namespace services::telemetry
