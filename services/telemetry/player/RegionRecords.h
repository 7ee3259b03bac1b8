#pragma once
// The rectangle records of the player's telemetry, each built on the stack
// for one write: ".rect" (a plain rectangle), ".region" (a display object's
// region in pixels, with its instance and class names and whether it changed
// since it was last reported) and ".bitmapDataRegion" (a rectangle of a
// bitmap, with the bitmap's number).

#include "services/telemetry/amf3/Amf3Object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace services::telemetry {

struct RegionBounds {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

class RectRecord final : public Amf3RecordObject {
public:
    explicit RectRecord(const RegionBounds& bounds) : m_bounds(bounds) { }
    const Amf3Traits* traits() const override;
    void writeSealedMembers(Amf3Writer& writer) override;

private:
    RegionBounds m_bounds;
};

class RegionRecord final : public Amf3RecordObject {
public:
    // A null 'name' goes out as null.
    RegionRecord(const RegionBounds& bounds, const std::optional<std::string>& name, const std::string& symbolName,
        bool modified)
        : m_bounds(bounds), m_name(name), m_symbolName(symbolName), m_modified(modified)
    {
    }
    const Amf3Traits* traits() const override;
    void writeSealedMembers(Amf3Writer& writer) override;

private:
    RegionBounds m_bounds;
    const std::optional<std::string>& m_name;
    const std::string& m_symbolName;
    bool m_modified;
};

class BitmapDataRegionRecord final : public Amf3RecordObject {
public:
    BitmapDataRegionRecord(const RegionBounds& bounds, uint32_t id) : m_bounds(bounds), m_id(id) { }
    const Amf3Traits* traits() const override;
    void writeSealedMembers(Amf3Writer& writer) override;

private:
    RegionBounds m_bounds;
    uint32_t m_id;
};

} // namespace services::telemetry
