#pragma once
// Class 112: MovieClipLoader. The constructor (index 0) makes a plain
// object a loader (kind 22) with its "_listeners" holding itself and, for
// content of version 9 and later, "checkPolicyFile" false. loadClip (100)
// queues a load of a URL into a clip, a level number or a target path; a
// level (by number, by name, or a clip that is a level's root) is refused
// unless the requesting content passes the level-load test. getProgress
// (101) answers the bytes loaded and the total of the target's movie
// (-1 as 0); unloadClip (102) queues an empty load of the target. The load's
// listener tells the loader's listeners of its start, progress, end and
// failure through the loader's "broadcastMessage".

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/streams/URLRequestParties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

class LegacyLoads;
class PlayerSecurity;
class ScriptThread;
class SecurityContext;

// The level-load test: content may replace a level when it is the root
// movie's or the application's, or comes from the root movie's domain.
bool mayLoadIntoLevel(PlayerSecurity& security, SecurityContext* context);

class ClipLoaderNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 112;
    static constexpr uint8_t kLoaderKind = 22;
    enum Method : int32_t { kConstruct = 0, kLoadClip = 100, kGetProgress = 101, kUnloadClip = 102 };

    explicit ClipLoaderNatives(LegacyLoads& loads) : m_loads(loads) { }
    void call(legacy::NativeCall& call) override;

private:
    void construct(legacy::NativeCall& call);
    void loadClip(legacy::NativeCall& call);
    void getProgress(legacy::NativeCall& call);
    void unloadClip(legacy::NativeCall& call);
    // The timeline a target value names; null when none.
    ScriptThread* timelineOf(const legacy::ScriptAtom& target) const;
    // A target string resolved from the root timeline; its flag word bit
    // kLoadIntoClipFlag cleared for a level.
    std::optional<std::string> resolveTarget(const std::string& target, uint32_t& flags) const;

    LegacyLoads& m_loads;
};

// One clip load of a MovieClipLoader: the loader and the target's path,
// and whether the start and the end were told.
class ClipLoaderListener final : public URLRequestListener {
public:
    ClipLoaderListener(LegacyLoads& loads, legacy::ScriptObject* loader, std::string targetPath, int32_t level);

    const std::string& targetPath() const { return m_targetPath; }
    int32_t level() const { return m_level; }
    bool started() const { return m_started; }
    bool completed() const { return m_completed; }

    void onLoadError(const void* targetClip, std::string_view code, int number) override;
    void onLoadStart(const void* targetClip) override;
    void onLoadProgress(const void* targetClip, int64_t loaded, int64_t total) override;
    void onLoadComplete(const void* targetClip, int httpStatus) override;
    // Sent by the player's frame step once the loaded movie's first frame ran.
    void onLoadInit(const void* targetClip);
    // A listener of the same loader and target, for the init that comes
    // after the load's own events.
    std::unique_ptr<ClipLoaderListener> forInit() const;
    bool heardBy(const LegacyLoads& loads) const { return &m_loads == &loads; }

private:
    void broadcast(const char* event, const void* targetClip, std::initializer_list<legacy::ScriptAtom> rest);

    LegacyLoads& m_loads;
    legacy::ScriptObjectRoot m_loader;
    std::string m_targetPath;
    int32_t m_level;
    bool m_started = false;
    bool m_completed = false;
};

} // namespace coreplayer
