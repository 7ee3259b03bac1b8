/*
 * Turns drawn nodes into region records and remembers those that went out marked modified.
 * nodeDrawn gathers the facts and keeps the node's pointer when the telemetry returns true;
 * frameDrawn then clears the flags, so a node stays modified until its whole frame is drawn.
 */
#include "services/telemetry/player/DisplayRegionReporter.h"

#include "player/display/list/SObject.h"
#include "player/display/surface/RenderSurface.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/StringUtf8Text.h"

namespace services::telemetry {

namespace {

std::string classNameOf(const coreplayer::SObject& node)
{
    qorex::OxmObject* object = node.displayObject();
    qorex::String* name = object && object->traits() ? object->traits()->name() : nullptr;
    return qorex::utf8Text(name);
}

} // namespace

uint64_t DisplayRegionReporter::now() { return m_telemetry.now(); }

void DisplayRegionReporter::nodeDrawn(const char* label, coreplayer::SObject& node, const render::SRECT& bounds,
    uint64_t start)
{
    RegionNode facts;
    if (!node.name().empty())
        facts.name = node.name();
    facts.symbolName = classNameOf(node);
    facts.modified = (node.flags() & coreplayer::SObject::kRegionModified) != 0;
    if (const coreplayer::RenderSurface* surface = node.surface())
        facts.unitsPerPixel = surface->antialiasFactor();
    // A modified node whose region did not go out is not kept here, so its flag survives and a
    // later frame can still report the change.
    if (m_player.writeDisplayObjectRegion(label, facts, bounds, start))
        m_modified.push_back(&node);
}

void DisplayRegionReporter::frameDrawn()
{
    for (coreplayer::SObject* node : m_modified)
        node->clearFlags(coreplayer::SObject::kRegionModified);
    m_modified.clear();
    m_player.resetRegions();
}

} // namespace services::telemetry
