#include "net/script/legacyloads/LegacyLoads.h"

#include "legacy/natives/NativeClassTable.h"
#include "net/script/legacyloads/ClipLoaderNatives.h"
#include "net/script/legacyloads/LegacyDataLoad.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/SpecialLoads.h"
#include "net/script/legacyloads/VariablesRequests.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/URLStream.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptPlayer.h"

#include <algorithm>
#include <memory>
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

bool LegacyLoads::requestDebugInformation(ScriptPlayer& movie)
{
    const std::string& address = movie.url();
    if (movie.runsVmCode() || address.empty() || address.find("res://RESOURCE_ID_") != std::string::npos)
        return false;
    if (!m_debugInformationAsked.insert(movie.movieId()).second)
        return false;
    // The movie's level, else its slash path from the root.
    std::string target;
    if (const int32_t level = m_clips ? m_clips->levelOf(movie.displayNode()) : -1; level >= 0)
        target = "_level" + std::to_string(level);
    else if (m_clips)
        target = m_clips->targetPath(movie, '/');
    else
        return false;
    auto request = std::make_unique<URLRequest>(m_player.security());
    request->url = debugInformationUrl(address);
    request->setTarget(std::move(target));
    request->flags = URLRequestFlags::kDebugInformation;
    // The movie's own context (a legacy movie's is a SecurityContext).
    auto* own = static_cast<SecurityContext*>(const_cast<void*>(movie.movieSecurityContext()));
    request->securityContext = own ? own : requestContext();
    return m_player.requests().queueURLRequest(request.release()) == 1;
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
