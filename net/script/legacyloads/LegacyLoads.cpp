#include "net/script/legacyloads/LegacyLoads.h"

#include "legacy/natives/NativeClassTable.h"
#include "net/script/legacyloads/ClipLoaderNatives.h"
#include "net/script/legacyloads/LegacyDataLoad.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/SpecialLoads.h"
#include "net/script/legacyloads/VariablesRequests.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/URLStream.h"
#include "player/display/legacyclip/TargetPaths.h"

#include <algorithm>
#include <string>

namespace coreplayer {

LegacyLoads::LegacyLoads(CorePlayer& player, legacy::NativeCallPath& path, LegacyClips* clips)
    : m_player(player)
    , m_path(path)
    , m_clips(clips)
    , m_variables(std::make_unique<VariablesRequests>(*this))
    , m_clipLoader(std::make_unique<ClipLoaderNatives>(*this))
{
}

LegacyLoads::~LegacyLoads() = default;

void LegacyLoads::serveIn(legacy::NativeClassTable& table)
{
    table.serve(VariablesRequests::kClassId, &*m_variables);
    table.serve(ClipLoaderNatives::kClassId, &*m_clipLoader);
}

void LegacyLoads::withdrawFrom(legacy::NativeClassTable& table)
{
    table.serve(VariablesRequests::kClassId, nullptr);
    table.serve(ClipLoaderNatives::kClassId, nullptr);
}

legacy::ScriptHeap& LegacyLoads::heap() const { return m_player.legacyHeap(); }

SecurityContext* LegacyLoads::requestContext() const
{
    PlayerSecurity& security = m_player.security();
    return security.currentSecurityContext() ? security.currentSecurityContext() : security.rootSecurityContext();
}

ScriptThread* LegacyLoads::variablesTimeline(const LoadTarget& target) const
{
    if (!m_clips)
        return nullptr;
    LegacyPaths paths(*m_clips);
    if (target.kind == LoadTarget::Kind::Level)
        return paths.findMovieForTarget(nullptr, "_level" + std::to_string(target.level));
    if (target.kind == LoadTarget::Kind::Path)
        return paths.findMovieForTarget(nullptr, target.path);
    return nullptr;
}

size_t LegacyLoads::pendingDataLoads() const
{
    return size_t(std::count_if(m_loads.begin(), m_loads.end(), [](const auto& load) { return !load->ended(); }));
}

void LegacyLoads::dropEndedLoads()
{
    std::erase_if(m_loads, [](const std::unique_ptr<LoadReceiver>& load) { return load->ended(); });
}

StreamMovie* LegacyLoads::movieForStream(URLStream& stream)
{
    const LoadTarget& target = stream.target;
    std::unique_ptr<LoadReceiver> receiver;
    if (stream.flags & URLRequestFlags::kDebugInformation) {
        receiver = std::make_unique<DebugInformationLoad>(m_debugSink, variablesTimeline(target));
    } else if (target.kind == LoadTarget::Kind::Object) {
        if (auto* object = dynamic_cast<LegacyLoadObject*>(target.object))
            receiver = std::make_unique<LegacyDataLoad>(*this, target, object);
    } else if (target.kind == LoadTarget::Kind::Level || target.kind == LoadTarget::Kind::Path) {
        // Variables: a load whose response is read by script.
        if (stream.flags & URLRequestFlags::kNeedsPermission)
            receiver = std::make_unique<LegacyDataLoad>(*this, target, nullptr);
    } else if (stream.flags & URLRequestFlags::kDiscardResponse) {
        receiver = std::make_unique<DiscardingLoad>();
    }
    if (!receiver)
        return m_next ? m_next->movieForStream(stream) : nullptr;
    // Loads that ended are let go here, never while one of them runs a handler.
    dropEndedLoads();
    m_loads.push_back(std::move(receiver));
    return m_loads.back().get();
}

StreamMovie* LegacyLoads::newMovieForURL(URLStream& stream) { return m_next ? m_next->newMovieForURL(stream) : nullptr; }

} // namespace coreplayer
