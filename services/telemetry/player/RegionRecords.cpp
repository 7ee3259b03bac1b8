/*
 * Gives three rectangle records their AMF3 form: traits() names the record and its sealed members,
 * and writeSealedMembers() writes the values. The values go out without names, so both must keep
 * the same member order.
 */
#include "services/telemetry/player/RegionRecords.h"

#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"

namespace services::telemetry {

namespace {

// Each trait list in these records starts with these four members, both x values before the y
// values, so this runs first.
void writeBounds(Amf3Writer& writer, const RegionBounds& b)
{
    writer.writeInt(b.xmin);
    writer.writeInt(b.xmax);
    writer.writeInt(b.ymin);
    writer.writeInt(b.ymax);
}

} // namespace

const Amf3Traits* RectRecord::traits() const
{
    static const Amf3StaticTraits traits(".rect", {"xmin", "xmax", "ymin", "ymax"});
    return &traits;
}

void RectRecord::writeSealedMembers(Amf3Writer& writer) { writeBounds(writer, m_bounds); }

const Amf3Traits* RegionRecord::traits() const
{
    static const Amf3StaticTraits traits(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"});
    return &traits;
}

void RegionRecord::writeSealedMembers(Amf3Writer& writer)
{
    writeBounds(writer, m_bounds);
    // A present but empty name still goes out as a string; either branch fills the slot, so
    // symbolname keeps its place.
    if (m_name)
        writer.writeString(std::string_view(*m_name));
    else
        writer.writeString(static_cast<const char*>(nullptr));
    writer.writeString(std::string_view(m_symbolName));
    writer.writeBool(m_modified);
}

const Amf3Traits* BitmapDataRegionRecord::traits() const
{
    static const Amf3StaticTraits traits(".bitmapDataRegion", {"xmin", "xmax", "ymin", "ymax", "id"});
    return &traits;
}

void BitmapDataRegionRecord::writeSealedMembers(Amf3Writer& writer)
{
    writeBounds(writer, m_bounds);
    writer.writeUint(m_id);
}

} // namespace services::telemetry
