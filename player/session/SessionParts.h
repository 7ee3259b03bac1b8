#pragma once
// What a PlayerSession holds, made in this order and destroyed in the
// reverse one (PlayerSession.cpp); the two halves of the session's code
// share it.

#include "services/telemetry/player/PlayerTelemetryLink.h"
#include "net/script/legacyloads/ClipLoadTargets.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "media/capture/script/PlayerStreamDevices.h"
#include "net/script/connections/PlayerNetConnections.h"
#include "net/script/localconnection/PlayerLocalConnections.h"
#include "net/script/xmlsocket/LegacyXMLSocket.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/clipnatives/ButtonNatives.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/clipnatives/ColorNatives.h"
#include "player/display/clipnatives/DrawingNatives.h"
#include "player/display/soundnatives/LegacySoundNatives.h"
#include "player/display/timelinesound/TimelineSounds.h"
#include "player/events/legacystage/LegacyStageNatives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/objects/DisplayNodeAnswers.h"
#include "player/display/script/objects/QueuedActions.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/events/broadcast/InstalledBroadcasts.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/events/pointer/PointerInput.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "player/filters/legacyclasses/TransformNatives.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/session/PlayerSession.h"
#include "player/session/SessionDebugger.h"
#include "player/session/SessionCarriers.h"
#include "player/session/SessionCodeSeams.h"
#include "player/video/legacyvideo/LegacyVideoNatives.h"
#include "text/classic/legacy/SelectionNatives.h"
#include "text/classic/legacy/TextFieldNatives.h"
#include "text/classic/legacy/TextFormatNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <optional>

namespace coreplayer {

// The root movie's stream, reporting each of its stages.
class ReportingRootStream final : public ScriptPlayerStream {
public:
    ReportingRootStream(ScriptPlayer& movie, const SessionOptions::LineSink& report) : ScriptPlayerStream(movie), m_report(report) { }

    void parseHeader() override;
    void progress(int64_t loaded, int64_t total, bool final) override;
    void complete(int contentVersion) override;
    void failed(int contentVersion) override;

private:
    void say(const std::string& line) const;
    const SessionOptions::LineSink& m_report;
};

struct PlayerSession::Parts {
    // The player's telemetry while the session plays (none when off).
    std::unique_ptr<services::telemetry::PlayerTelemetryLink> telemetry;
    // The player's debugger, when the options configure one.
    std::unique_ptr<SessionDebugger> debugger;
    ContentCuts cuts;
    std::optional<DisplayList> list;
    // The legacy engine's clips answer from this session's tree.
    std::optional<LegacyClips> legacyClips;
    // Classes 900 and 901 (clip and drawing methods) on the clips, bound
    // into the core's class table while the core is this player's.
    std::optional<ClipNatives> clipNatives;
    std::optional<DrawingNatives> drawingNatives;
    // The legacy filter classes and ColorTransform.
    LegacyFilterClasses filterClasses;
    std::optional<TransformNatives> transformNatives;
    std::optional<BitmapDataNatives> bitmapDataNatives;
    // Class 700 (colour objects) and 110 (TextFormat objects), bound the same way.
    std::optional<ColorNatives> colorNatives;
    std::optional<TextFormatNatives> textFormats;
    // Class 104 (TextField: edit-text nodes' objects, createTextField, the
    // font list) and 105 (Button: placed buttons' objects).
    std::optional<TextFieldNatives> textFields;
    std::optional<ButtonNatives> buttonNatives;
    // Class 667 (Video: video nodes' objects).
    std::optional<LegacyVideoNatives> videoNatives;
    // Class 600 (Selection) over the list's text focus and the fields.
    std::optional<SelectionNatives> selection;
    std::optional<TimelineSounds> timelineSounds;
    std::optional<LegacySoundNatives> soundNatives;
    std::optional<LegacyStageNatives> stageNatives;
    std::optional<LegacyViewNatives> viewProbe;
    std::optional<LegacyViewNatives> redrawRegions;
    std::optional<LegacyViewNatives> inputMethod;
    TimelineRegistry registry;
    // The legacy engine's runs and calls over the registry's queues.
    std::optional<LegacyActions> legacyActions;
    // The session's own VM core, or none when the host gave one.
    std::optional<PlayerOxmCore> ownCore;
    PlayerOxmCore* core = nullptr;
    // The legacy engine's loads and the timelines requests name (when the
    // core's player is this session's).
    std::optional<LegacyLoads> legacyLoads;
    std::optional<ClipLoadTargets> loadTargets;
    // The legacy NetConnection sessions and their frame service (same).
    // The devices the streams attach: made before the connections, gone after them.
    std::optional<PlayerStreamDevices> streamDevices;
    std::optional<PlayerNetConnections> netConnections;
    // The legacy LocalConnection class over the shared blocks (same).
    std::optional<PlayerLocalConnections> localConnections;
    // The legacy XMLSocket's connects (same).
    std::optional<LegacyXMLSocketNatives> xmlSockets;
    // What the VM's Sprites and carrier objects are as their values cross
    // to the legacy engine (same).
    std::optional<SessionCarriers> carriers;
    std::optional<UncaughtErrorEventDispatcher> uncaught;
    std::optional<SessionCodeSeams> seams;
    std::optional<NodeEventHooks> hooks;
    std::optional<DisplayNodeAnswers> answers;
    std::optional<InstalledBroadcasts> broadcasts;
    std::optional<QueuedActions> queued;
    std::optional<TimelineHost> host;
    std::optional<ScriptPlayer> movie;
    std::optional<PointerInput> pointer;
    std::optional<text::FieldRegistry> fields;
    std::optional<SoftwareListDrawing> drawing;
    std::optional<ReportingRootStream> stream;
    std::optional<RootMovieStreams> streams;
};

} // namespace coreplayer
