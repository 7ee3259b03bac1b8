#pragma once
// The VM seams of a session's movie: the movie's compiled blocks and symbol
// classes go to the VM core (MovieCodeSeams), a movie root (the session's
// movie or a Loader's content) waits here for its document object, and
// constructWaiting makes those objects. The hand-off can be traced as
// "timeline: ..." lines.

#include "player/display/script/vmcode/MovieCodeSeams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::telemetry { class PlayerTelemetryLink; }
namespace services::debugger { class PlayerDebugger; }

namespace coreplayer {

class LegacyLoads;
class PlayerOxmCore;
class SecurityRealm;
class SObject;
class TimelineSounds;
struct TimelineHandle;

class SessionCodeSeams final : public MovieCodeSeams {
public:
    using TraceSink = std::function<void(std::string_view line)>;

    // 'trace' (may be empty) gets a line for each block and symbol class
    // handed over; 'realm' as MovieCodeSeams takes it.
    SessionCodeSeams(KKgc::GC* gc, PlayerOxmCore& core, TraceSink trace, SecurityRealm* realm = nullptr);

    void handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run) override;
    bool bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character) override;
    bool queueRootConstruction(SObject* node) override;
    void movieUnloaded(ScriptPlayer& movie) override;
    // A legacy movie a Loader of VM content loaded gets its OXM1Movie, the
    // Loader's content, before the Loader hears its first frame.
    void firstFrameShown(ScriptPlayer& movie) override;
    // Told of a movie's code as its movie unloads (before the code goes);
    // runs inside the unload, so it may only note what must happen later.
    using CodeEnding = std::function<void(const ScriptMovie& code)>;
    void setCodeEnding(CodeEnding ending) { m_codeEnding = std::move(ending); }
    // The timelines' sound tags play here (none: they are ignored).
    void setTimelineSounds(TimelineSounds* sounds) { m_sounds = sounds; }
    void soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body) override;
    void soundDefined(MovieCharacter& sound) override;
    bool streamSoundPlaying(ScriptThread& timeline) override;
    void stopStreamSound(ScriptThread& timeline) override;
    void soundTransformChanged(ScriptThread& timeline) override;
    void movieDataMoved(ScriptPlayer& movie, const uint8_t* bytes, int32_t length) override;
    // An allowed import binds its names (player/display/runner/ImportBinding.h).
    void bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source) override;
    // Imports find and load their source movies through the legacy loads
    // (none: an import finds nothing and loads nothing).
    void setImportSources(LegacyLoads* loads) { m_imports = loads; }
    bool importAllowed(ScriptPlayer& importer, const std::string& url) override;
    ScriptPlayer* findMovieByUrl(ScriptPlayer& importer, const std::string& url) override;
    int32_t loadImportSource(ScriptPlayer& importer, const std::string& url) override;
    // The cross-movie check of an import is answered at the next frame
    // step (runImportChecks): the importer's context must be allowed to
    // access the source's. An importer gone by then is forgotten; a source
    // gone ends the importer's wait unbound. A pair of movies allowed once
    // is answered at once from then on (a looping importer meets its
    // import tag again on every pass).
    void checkImportPermission(ScriptPlayer& importer, ScriptPlayer& source) override;
    void runImportChecks();
    // A VM-code importer of a legacy movie hears SecurityErrorEvent 2125 on
    // its LoaderInfo.
    void importAcrossEngines(ScriptPlayer& importer, ScriptPlayer& source) override;
    // The movie's telemetry goes to the player's link while there is one.
    // The root movie's header and first frame are read before the link
    // starts: their values (up to kMaxHeldTelemetryValues) and its
    // EnableTelemetry wait here for the link, and go when it is set, in
    // that order.
    static constexpr size_t kMaxHeldTelemetryValues = 8;
    void setTelemetry(services::telemetry::PlayerTelemetryLink* link);
    bool telemetryRunning() override;
    void telemetryValue(const char* name, int32_t value) override;
    void telemetryError(const char* name, const char* text) override;
    void enableTelemetry(const uint8_t* digest32) override;
    // The EnableDebugger tag reaches the player's debugger while there is one.
    void setDebugger(services::debugger::PlayerDebugger* debugger) { m_debugger = debugger; }
    bool allowsRemoteDebugging() override { return m_debugger != nullptr; }
    void enableDebugger(ScriptPlayer& movie, const char* digest) override;
    // While there is a debugger, a legacy movie's EnableDebugger or DebugID
    // tag asks for its debug-information file through 'request'.
    using DebugInformationRequest = std::function<void(ScriptPlayer& movie)>;
    void setDebugInformationRequest(DebugInformationRequest request) { m_debugInformationRequest = std::move(request); }
    void requestDebugInformation(ScriptPlayer& movie) override;

    // Constructs the document class of each root that waits for it (the
    // root object of its kind for a movie without one), in queue order; the
    // names of the document classes constructed. A Loader's content
    // tells its Loader; other roots' LoaderInfos hear "init" at the end of
    // the queued-actions phase.
    std::vector<std::string> constructWaiting(PlayerOxmCore& core);

private:
    struct WaitingRoot {
        ScriptPlayer* movie;
        SObject* root;
    };
    // Whether the root got its object: the document object, whose class
    // name goes to 'name', or, for a movie without a document class, the
    // root object of its kind (no name). False when a constructor threw
    // (reported as uncaught).
    bool construct(ScriptPlayer& movie, SObject* root, PlayerOxmCore& core, std::string& name);

    TraceSink m_trace;
    CodeEnding m_codeEnding;
    TimelineSounds* m_sounds = nullptr;
    LegacyLoads* m_imports = nullptr;
    struct ImportCheck {
        std::shared_ptr<TimelineHandle> importer;
        std::shared_ptr<TimelineHandle> source;
    };
    std::vector<ImportCheck> m_importChecks;
    std::set<std::pair<int32_t, int32_t>> m_allowedImports;   // importer and source movie ids
    std::vector<WaitingRoot> m_waiting;
    ScriptPlayer* m_constructing = nullptr;
    services::telemetry::PlayerTelemetryLink* m_telemetry = nullptr;
    services::debugger::PlayerDebugger* m_debugger = nullptr;
    DebugInformationRequest m_debugInformationRequest;
    // An EnableTelemetry seen without a link: its digest (empty: none).
    std::optional<std::vector<uint8_t>> m_waitingTelemetryDigest;
    // Values written without a link, in order (the names are the runner's literals).
    std::vector<std::pair<const char*, int32_t>> m_heldTelemetryValues;
};

} // namespace coreplayer
