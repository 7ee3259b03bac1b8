/*
 * Fills the per-kind records slot by slot under a lock, and builds the process's one registry on
 * first use with the engine's bounds and placements already in it.
 */
#include "player/display/list/NodeKinds.h"

#include "base/FatalStop.h"

namespace coreplayer {

bool NodeKindRegistry::install(int32_t kind, const NodeKindEntry& entry)
{
    if (kind < 0 || kind >= kKinds)
        return false;
    std::lock_guard<std::mutex> lock(m_installing);
    NodeKindEntry& record = m_entries[size_t(kind)];
    // Every slot is checked before the first is written, so a refused entry changes nothing. A
    // slot the entry leaves null never conflicts.
    if ((entry.draw && record.draw) || (entry.globalBounds && record.globalBounds) || (entry.placed && record.placed)
        || (entry.defaultClass && record.defaultClass) || (entry.runtimeId && record.runtimeId))
        return false;
    if (entry.draw)
        record.draw = entry.draw;
    if (entry.globalBounds)
        record.globalBounds = entry.globalBounds;
    if (entry.placed)
        record.placed = entry.placed;
    if (entry.defaultClass)
        record.defaultClass = entry.defaultClass;
    if (entry.runtimeId)
        record.runtimeId = entry.runtimeId;
    return true;
}

void NodeKindRegistry::installOrStop(int32_t kind, const NodeKindEntry& entry)
{
    if (!install(kind, entry))
        base::fatalStopWithMessage("a display node kind's behaviour installed twice");
}

NodeKindRegistry& nodeKinds()
{
    static NodeKindRegistry& kinds = [] () -> NodeKindRegistry& {
        // Both installers run inside the initialiser of a static, so other threads calling for the
        // first time wait for the filled registry. An installer must use its argument: calling
        // nodeKinds() would re-enter the initialiser.
        static NodeKindRegistry made;
        installNodeBounds(made);
        installNodePlacements(made);
        return made;
    }();
    return kinds;
}

} // namespace coreplayer
