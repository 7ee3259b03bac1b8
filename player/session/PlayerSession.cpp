#include "player/session/PlayerSession.h"

#include "platform/threads/ProcessorCount.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/actions/ActionsCallPath.h"
#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/vm/oxmcore/CodeCompatibility.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/session/SessionCodeSeams.h"
#include "player/session/SessionParts.h"
#include "player/system/script/MemoryFigures.h"
#include "services/telemetry/sampler/TelemetrySampler.h"
#include "services/telemetry/script/TelemetryScriptHost.h"
#include "text/classic/fonts/Saffron.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>

namespace coreplayer {

namespace {

// "<ErrorClass>: Error #<id>: ..." of a thrown value.
std::string describeError(PlayerOxmCore& core, qorex::Exception* e)
{
    if (!e)
        return "an uncaught error";
    qorex::ExceptionFrame frame(&core);
    try {
        qorex::StringUtf8Copy text(core.atomToString(e->atom()));
        return std::string(text.data(), size_t(text.length()));
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return "an uncaught error";
    }
}

// The stage's size for 'setup' before any limit: the setup's, else the movie's frame.
void stageFrameSize(const ScriptPlayer& movie, const StageSetup& setup, int32_t& width, int32_t& height)
{
    width = height = 0;
    movie.getFrameSize(width, height);
    width = setup.width > 0 ? setup.width : width;
    height = setup.height > 0 ? setup.height : height;
}

} // namespace

PlayerSession::PlayerSession(CTPlayer& player, SessionOptions options)
    : m_player(player), m_options(std::move(options)), m_parts(std::make_unique<Parts>())
{
    Parts& p = *m_parts;
    KKgc::GC* gc = player.gc();
    p.list.emplace(&player, gc);
    DisplayTreeState& tree = player.displayTree();
    tree.rootList = &*p.list;
    p.legacyClips.emplace(player);
    tree.timelines = &p.registry;
    p.legacyActions.emplace(player, player.legacyHeap(), p.registry);
    tree.legacyActions = &*p.legacyActions;
    p.list->setTimelineRegistry(&p.registry);
    // Edit-text nodes get their text fields on first draw.
    p.fields.emplace(gc);
    tree.textFields = &*p.fields;
    if (m_options.traceText && m_options.trace)
        p.fields->traceText(m_options.trace);
    if (m_options.host.core) {
        p.core = m_options.host.core;
    } else {
        // A debugged session's core debugs: its VM agent is the VM half of
        // the player's debugger.
        p.ownCore.emplace(gc, &player, m_options.debugger.has_value());
        p.core = &*p.ownCore;
    }
    PlayerOxmCoreEnterScope current(&*p.core, PlayerOxmCoreEnterScope::WatchdogEntry::No);
    PlayerOxmCore& core = *p.core;
    // Legacy code runs on the globals of its own movie's security context.
    if (core.corePlayer() == &player) {
        p.legacyActions->setGlobalObjectsSource([&core](const void* context, int32_t version) {
            return core.legacyGlobals().globalFor(context, version);
        });
        // The loads' classes are bound before any set of globals is made of them.
        LegacyGlobalObjects& globals = core.legacyGlobals();
        p.legacyLoads.emplace(player, globals.callPath(), &*p.legacyClips);
        p.legacyLoads->serveIn(globals.table());
        p.loadTargets.emplace(*p.legacyClips, globals.callPath(), &*p.legacyLoads);
        player.requests().setLoadTargets(&*p.loadTargets);
        p.clipNatives.emplace(*p.legacyClips);
        p.drawingNatives.emplace(*p.legacyClips, *p.clipNatives);
        globals.serve(ClipNatives::kClassId, &*p.clipNatives);
        globals.serve(DrawingNatives::kClassId, &*p.drawingNatives);
        p.netConnections.emplace(player, globals, m_options.url);
        p.streamDevices.emplace(player);
        p.netConnections->setStreamDevices(&*p.streamDevices);
        p.netConnections->list().setTargetResolver([clips = &*p.legacyClips](legacy::ScriptObject* from, std::string_view path) {
            return LegacyPaths(*clips).resolveTargetPath(from, path);
        });
        // What System reports, for the streams' playback report.
        p.netConnections->list().setProcessFigures([](double& cpuSeconds, double& memoryBytes) {
            cpuSeconds = processCpuSecondsPerProcessor();
            memoryBytes = PageHeapCounts::current().totalMemoryBytes();
        });
        p.localConnections.emplace(player, globals, [this](int32_t id) { runAsMovieCode([id](PlayerOxmCore&, PlayerToplevel& top) { top.throwError(id); }); });
        p.xmlSockets.emplace(player, globals.callPath());
        globals.serve(LegacyXMLSocketNatives::kClassId, &*p.xmlSockets);
        p.carriers.emplace(globals);
        globals.setCarriers(&*p.carriers);
        p.filterClasses.serveWith([&globals](uint32_t id, legacy::NativeHandler* handler) { globals.serve(id, handler); });
        p.transformNatives.emplace(*p.legacyClips);
        globals.serve(TransformNatives::kClassId, &*p.transformNatives);
        p.bitmapDataNatives.emplace(&player, &*p.legacyClips);
        globals.serve(BitmapDataNatives::kClassId, &*p.bitmapDataNatives);
        p.colorNatives.emplace(*p.legacyClips);
        globals.serve(ColorNatives::kClassId, &*p.colorNatives);
        // Text above 127 pixels is for code whose compatibility flags allow it.
        // A TextFormat measures in a field on the movie whose code made it.
        p.textFormats.emplace(gc, &player, [&core] { return core.currentCompatibilityFlags().has(TextFormatNatives::kLargeSizesFlag); },
            &*p.fields, [&actions = *p.legacyActions] { return actions.rulesMovieSlot().movie(); });
        globals.serve(TextFormatNatives::kClassId, &*p.textFormats);
        p.textFields.emplace(player, *p.legacyClips, *p.clipNatives, *p.fields, *p.textFormats);
        globals.serve(TextFieldNatives::kClassId, &*p.textFields);
        // Edit-text nodes' script objects are TextField objects.
        p.buttonNatives.emplace(*p.clipNatives);
        globals.serve(ButtonNatives::kClassId, &*p.buttonNatives);
        p.videoNatives.emplace(player);
        globals.serve(LegacyVideoNatives::kClassId, &*p.videoNatives);
        // Edit texts, buttons and videos have script objects of these
        // classes, found in their movie's globals.
        p.legacyClips->setNodeClass(kCharEditText, "TextField");
        p.legacyClips->setNodeClass(kCharButton, "Button");
        p.legacyClips->setNodeClass(kCharVideo, "Video");
        p.legacyClips->setNodeGlobals([&actions = *p.legacyActions](SObject& node) -> legacy::ScriptObject* {
            auto* timeline = dynamic_cast<ScriptThread*>(node.timeline());
            ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
            return movie ? actions.globalObjectsOf(*movie) : nullptr;
        });
        p.selection.emplace(*p.legacyClips, *p.fields);
        globals.serve(SelectionNatives::kClassId, &*p.selection);
        p.timelineSounds.emplace(player);
        displayTreeOf(player).buttonSounds = &*p.timelineSounds;
        p.soundNatives.emplace(*p.legacyClips, &*p.timelineSounds);
        if (p.legacyLoads)
            p.soundNatives->setLoads(&*p.legacyLoads);
        p.soundNatives->setCallPath(&globals.callPath());
        globals.serve(LegacySoundNatives::kClassId, &*p.soundNatives);
        p.stageNatives.emplace(player);
        globals.serve(LegacyStageNatives::kClassId, &*p.stageNatives);
        p.viewProbe.emplace(player, LegacyViewNatives::kViewProbeClassId);
        globals.serve(LegacyViewNatives::kViewProbeClassId, &*p.viewProbe);
        p.redrawRegions.emplace(player, LegacyViewNatives::kRedrawRegionsClassId);
        globals.serve(LegacyViewNatives::kRedrawRegionsClassId, &*p.redrawRegions);
        p.inputMethod.emplace(player, LegacyViewNatives::kInputMethodClassId);
        globals.serve(LegacyViewNatives::kInputMethodClassId, &*p.inputMethod);
    }
    // Legacy objects made by code of one context reach code of another as
    // the access rules between the two contexts say.
    p.legacyActions->setObjectAccessJudge([&player](const void* running, const void* owner) {
        return contextMayReach(player, running, owner);
    });
    core.setUncaughtObserver([this](qorex::Exception* e) {
        if (m_scriptError.empty())
            m_scriptError = describeError(*m_parts->core, e);
    });
    core.setHeadlessTraceSink([this](std::string_view line) {
        if (m_options.trace)
            m_options.trace("vm: " + std::string(line));
        if (m_parts->debugger)
            m_parts->debugger->debugger().sendTrace(std::string(line));
    });
    // Uncaught errors go to the "uncaughtError" listeners before the report.
    p.uncaught.emplace(core);
    SessionCodeSeams::TraceSink trace;
    if (m_options.traceTimeline && m_options.trace)
        trace = m_options.trace;
    p.seams.emplace(gc, core, std::move(trace), m_options.host.realm);
    // Timeline-placed nodes get their display objects.
    p.hooks.emplace(player);
    p.answers.emplace(core);
    p.hooks->setObjectAnswers(&*p.answers);
    p.seams->installLookups();
    if (p.timelineSounds)
        p.seams->setTimelineSounds(&*p.timelineSounds);
    if (p.legacyLoads)
        p.seams->setImportSources(&*p.legacyLoads);
    // The connections a movie's code made close when it unloads, on the
    // next frame service (their close runs status listeners).
    if (p.netConnections)
        p.seams->setCodeEnding([nets = &*p.netConnections](const ScriptMovie& code) { nets->list().queueCloseOfMovie(&code); });
    if (m_options.debugger) {
        SessionDebugger::Links links { &core, &*p.legacyActions,
                                       [this] { return m_parts->movie && m_parts->movie->isComplete(); },
                                       [this]() -> ScriptThread* { return m_parts->movie ? &*m_parts->movie : nullptr; },
                                       [&p](std::string_view name) { p.legacyClips->setQualityByName(name); }, &*p.legacyClips };
        p.debugger = std::make_unique<SessionDebugger>(player, *m_options.debugger, m_options.trace, std::move(links),
                                                       m_options.debuggerAgent);
        p.debugger->setRootUrl(m_options.url);
        p.seams->setDebugger(&p.debugger->debugger());
        if (p.legacyLoads) {
            p.legacyLoads->setDebugInformationSink(&*p.debugger);
            p.seams->setDebugInformationRequest([&p](ScriptPlayer& movie) { (void)p.legacyLoads->requestDebugInformation(movie); });
        }
    }
    // The glyph cache, for code below the classic text (text-engine lines).
    player.globals().setGlyphContextMaker(&text::Saffron::make);
    // The player's VM core and broadcasts are this session's while it lives.
    p.broadcasts.emplace(player, core, *p.list);
    p.queued.emplace(core, player);
    p.host.emplace(&player, &*p.seams);
    p.movie.emplace(*p.host);
    p.movie->attachDisplayList(&*p.list, false);
    p.movie->setUrl(m_options.url);
    p.movie->setResponseHeaders(m_options.headers);
    p.movie->setHostVariables(m_options.hostVariables);
    // Pointer input reaches the display objects; Sprite drags go through it.
    p.pointer.emplace(player);
    player.setFrameSession(this);
}

std::shared_ptr<PlayerDebuggerAgent> PlayerSession::debuggerAgent() const
{
    return m_parts->debugger ? m_parts->debugger->agent() : nullptr;
}

PlayerSession::~PlayerSession()
{
    Parts& p = *m_parts;
    stopTelemetry();
    if (p.debugger) {
        p.seams->setDebugger(nullptr);
        p.seams->setDebugInformationRequest(nullptr);
        if (p.legacyLoads)
            p.legacyLoads->setDebugInformationSink(nullptr);
        p.debugger.reset();
    }
    m_player.setFrameSession(nullptr);
    if (m_screen)
        p.list->setRenderTarget(nullptr);
    {
        PlayerOxmCoreEnterScope current(&*p.core, PlayerOxmCoreEnterScope::WatchdogEntry::No);
        closeView();
        if (p.xmlSockets) {
            p.core->legacyGlobals().serve(LegacyXMLSocketNatives::kClassId, nullptr);
            p.xmlSockets.reset();
        }
        if (p.carriers) {
            p.core->legacyGlobals().setCarriers(nullptr);
            p.carriers.reset();
        }
        m_player.requests().setStreamMovieFactory(nullptr);
        p.localConnections.reset();
        if (p.seams)
            p.seams->setCodeEnding(nullptr);
        p.netConnections.reset();
        if (p.legacyLoads) {
            if (p.seams)
                p.seams->setImportSources(nullptr);
            if (p.soundNatives)
                p.soundNatives->setLoads(nullptr);
            m_player.requests().setLoadTargets(nullptr);
            p.legacyLoads->withdrawFrom(p.core->legacyGlobals().table());
            p.loadTargets.reset();
            p.legacyLoads.reset();
        }
        // A root load still running stops before its stream goes.
        if (p.stream)
            m_player.requests().cancelStreams([&p](const URLStream& stream) { return stream.movie == &*p.stream; });
        p.streams.reset();
        p.stream.reset();
        p.drawing.reset();
        p.pointer.reset();
        // The movie's sounds stop before its bytes go.
        if (p.timelineSounds) {
            p.core->legacyGlobals().serve(LegacySoundNatives::kClassId, nullptr);
            p.seams->setTimelineSounds(nullptr);
            displayTreeOf(m_player).buttonSounds = nullptr;
            p.timelineSounds.reset();
        }
        if (p.legacyClips)
            p.legacyClips->setNodeGlobals(nullptr);
        p.movie.reset();
        p.host.reset();
        p.queued.reset();
        p.broadcasts.reset();
        // Forgets the session's tree state once everything that edits the tree is gone.
        m_player.displayTree() = DisplayTreeState();
        p.fields.reset();
        p.answers.reset();
        p.hooks.reset();
        p.seams.reset();
        p.uncaught.reset();
        // A host's core outlives the session: what reaches into it goes.
        p.core->setUncaughtObserver(nullptr);
        p.core->setHeadlessTraceSink(nullptr);
        p.legacyActions->setGlobalObjectsSource(nullptr);
        if (p.clipNatives) {
            p.core->legacyGlobals().serve(ClipNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(DrawingNatives::kClassId, nullptr);
            p.filterClasses.serveWith([&](uint32_t id, legacy::NativeHandler*) { p.core->legacyGlobals().serve(id, nullptr); });
            p.core->legacyGlobals().serve(TransformNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(BitmapDataNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(TextFormatNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(ColorNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(TextFieldNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(ButtonNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(LegacyVideoNatives::kClassId, nullptr);
            p.core->legacyGlobals().serve(SelectionNatives::kClassId, nullptr);
            for (uint32_t id : {LegacySoundNatives::kClassId, LegacyStageNatives::kClassId,
                     LegacyViewNatives::kViewProbeClassId, LegacyViewNatives::kRedrawRegionsClassId,
                     LegacyViewNatives::kInputMethodClassId})
                p.core->legacyGlobals().serve(id, nullptr);
        }
    }
    p.ownCore.reset();
    p.core = nullptr;
    p.list.reset();
    m_screen.reset();
}

ScriptPlayer& PlayerSession::movie() const { return *m_parts->movie; }
DisplayList& PlayerSession::displayList() const { return *m_parts->list; }
PlayerOxmCore& PlayerSession::core() const { return *m_parts->core; }

PlayerCompatibilityFlags PlayerSession::codeCompatibility() const
{
    Parts& p = *m_parts;
    return coreplayer::codeCompatibility(p.seams && p.movie ? p.seams->movieCode(*p.movie) : nullptr);
}

void PlayerSession::screenSize(const StageSetup& setup, int32_t& width, int32_t& height) const
{
    stageFrameSize(*m_parts->movie, setup, width, height);
    // A movie's frame may say any size its rectangle holds; the screen
    // stays within kMaxScreenSide a side (the stage lays the movie out
    // against it).
    width = std::clamp(width, 1, kMaxScreenSide);
    height = std::clamp(height, 1, kMaxScreenSide);
}

void PlayerSession::start(const StageSetup& setup)
{
    Parts& p = *m_parts;
    startTelemetry();
    RootMovie& root = m_player.rootMovie();
    if (setup.rate)
        root.frameRate = *setup.rate;
    if (setup.version)
        root.version = *setup.version;
    if (setup.background)
        p.list->setBackgroundColour(*setup.background);
    // The root movie's frame: what the stage's scale modes lay the movie
    // out against and what the default 3D projection is centred on.
    if (p.movie->headerParsed())
        p.list->setMovieFrame(p.movie->header().frame);
    // The screen: the movie drawn in software at the stage size.
    int32_t width = 0, height = 0;
    screenSize(setup, width, height);
    // A stage past the largest side is a cut of the movie.
    int32_t frameWidth = 0, frameHeight = 0;
    stageFrameSize(*p.movie, setup, frameWidth, frameHeight);
    if (frameWidth > kMaxScreenSide || frameHeight > kMaxScreenSide)
        p.cuts.note(ContentCut::StageSize, std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + " pixels to "
                                               + std::to_string(width) + " x " + std::to_string(height));
    m_screen = makeScreen(width, height);
    // One context: the View's stage videos are planes of the screen drawn
    // and presented here.
    if (m_screenIsViews)
        m_view->shareScreen(m_screen.get());
    m_screenWidth = width;
    m_screenHeight = height;
    if (auto* software = dynamic_cast<SoftwareDisplayContext*>(m_screen.get()); software && m_presenter)
        software->setPresenter(m_presenter);
    p.drawing.emplace(*p.list, m_player);
    p.list->setRenderTarget(m_screen.get());
    // In a host's realm the toplevel was made for the application; the
    // root movie becomes its main movie, whose uncaught errors and version
    // its code answers with.
    if (m_options.host.realm && p.movie->runsVmCode()) {
        ScriptMovie& code = p.seams->scriptMovie(*p.movie);
        if (PlayerToplevel* top = p.core->toplevelFor(code))
            top->setMovie(&code);
    }
    // The first frame's objects, then the clock.
    makeStage();
    runQueuedActions();
    m_player.startMovieClock();
}

void PlayerSession::startTelemetry()
{
    Parts& p = *m_parts;
    if (!m_options.telemetry || p.telemetry)
        return;
    services::telemetry::PlayerDescription description;
    description.debugger = m_player.globals().options().isDebugger;
    description.processStartMs = double(m_player.globals().startTime());
    if (p.movie->headerParsed()) {
        description.movieVersion = p.movie->version();
        description.capabilities = formatDeviceServerPart(DeviceCapabilities(p.core->deviceProfile(), p.movie->version()));
    }
    // The count the player's CPU figures are taken over.
    description.processors = uint32_t(std::max(1, platform::PlatformGetProcessorCount()));
    p.telemetry = services::telemetry::PlayerTelemetryLink::start(m_player, *m_options.telemetry, description);
    if (!p.telemetry)
        return;
    // The core traces allocations when the configuration offers them.
    const services::telemetry::TelemetryConfig& config = *m_options.telemetry;
    services::telemetry::TelemetrySampler* sampler = nullptr;
    if (config.scriptObjectAllocationTraces || config.allGCAllocationTraces)
        sampler = services::telemetry::TelemetrySampler::attachTo(p.core);
    p.telemetry->playerTelemetry().setVmReady(sampler);
    p.core->setTelemetry(&p.telemetry->telemetry());
    p.seams->setTelemetry(p.telemetry.get());
    services::telemetry::Telemetry* telemetry = &p.telemetry->telemetry();
    p.legacyActions->setTelemetryTrace([telemetry](const char* name, std::string_view text) { telemetry->writeString(name, std::string(text).c_str()); });
    services::telemetry::TelemetryScriptHost::attach(p.core, p.telemetry->telemetry(), p.telemetry->transport(),
        p.telemetry->playerTelemetry());
}

void PlayerSession::stopTelemetry()
{
    Parts& p = *m_parts;
    if (!p.telemetry)
        return;
    services::telemetry::TelemetryScriptHost::detach(p.core);
    // The core keeps its sampler; the traces end with the connection.
    if (services::telemetry::TelemetrySampler* sampler = services::telemetry::TelemetrySampler::of(p.core))
        sampler->stop();
    p.seams->setTelemetry(nullptr);
    p.legacyActions->setTelemetryTrace(nullptr);
    p.core->setTelemetry(nullptr);
    p.telemetry.reset();
}

std::unique_ptr<DisplayContext> PlayerSession::makeScreen(int32_t width, int32_t height)
{
    if (m_screenFromView && m_view) {
        std::unique_ptr<DisplayContext> made = m_view->createDisplayContextForMode(render::SRECT {0, width, 0, height});
        const render::LockablePixelStore* store = made ? made->getScreenSurface() : nullptr;
        if (store && store->isValid() && store->width() == width && store->height() == height) {
            m_screenIsViews = true;
            return made;
        }
    }
    return std::make_unique<SoftwareDisplayContext>(nullptr, m_player.globals().pixelStoreLock(), width, height);
}

// A software screen hands its frame to the presenter itself; any other
// kind presents its own way and the presenter reads what it showed after.
void PlayerSession::presentScreen()
{
    m_screen->present();
    if (!m_presenter || dynamic_cast<SoftwareDisplayContext*>(m_screen.get()))
        return;
    render::LockablePixelStore* store = m_screen->presentedFrame();
    if (!store || !store->lock(nullptr, 0))
        return;
    m_presenter(*store, store->getPixels());
    store->unlock(true);
}

// The Stage of the list, made as code of the movie (its owner), for a
// movie that runs VM code.
void PlayerSession::makeStage()
{
    Parts& p = *m_parts;
    PlayerOxmCore& core = *p.core;
    // The shell's window for the list may have made it already.
    if (!p.movie->runsVmCode() || !p.list->root() || StageObject::ofList(*p.list))
        return;
    PlayerToplevel* top = core.toplevelFor(p.seams->scriptMovie(*p.movie));
    if (!top)
        return;
    qorex::MethodFrame code;
    code.enter(&core, top->domainEnvironment()->asCodeContext());
    {
        // Closed before the code frame leaves: closing restores the method
        // frame saved at its opening, which would relink 'code'.
        qorex::ExceptionFrame frame(&core);
        try {
            StageObject::create(core, *top, *p.list);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            core.handleUncaughtException(core.errors().pendingException(), top, &p.seams->scriptMovie(*p.movie));
        }
    }
    code.exit(&core);
}

bool PlayerSession::runAsMovieCode(const std::function<void(PlayerOxmCore& core, PlayerToplevel& top)>& work)
{
    Parts& p = *m_parts;
    PlayerOxmCore& core = *p.core;
    if (!p.movie->runsVmCode())
        return false;
    PlayerToplevel* top = core.toplevelFor(p.seams->scriptMovie(*p.movie));
    if (!top)
        return false;
    bool ran = true;
    qorex::MethodFrame code;
    code.enter(&core, top->domainEnvironment()->asCodeContext());
    {
        // Closed before the code frame leaves, as in makeStage.
        qorex::ExceptionFrame frame(&core);
        try {
            work(core, *top);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            ran = false;
            core.handleUncaughtException(core.errors().pendingException(), top, &p.seams->scriptMovie(*p.movie));
        }
    }
    code.exit(&core);
    return ran;
}

View& PlayerSession::openView(std::unique_ptr<ViewClient> client)
{
    closeView();
    m_view = std::make_unique<View>(&m_player, &*m_parts->list);
    m_view->setViewClient(std::move(client));
    m_parts->list->setView(m_view.get());
    if (m_screen && m_screenIsViews)
        m_view->shareScreen(m_screen.get());
    return *m_view;
}

void PlayerSession::closeView()
{
    if (!m_view)
        return;
    // A screen the view's client made presents into the client's window:
    // it goes first, while the window and its display connection (which
    // go with the client) still stand.
    releaseViewScreen();
    m_parts->list->setView(nullptr);
    m_view.reset();
}

void PlayerSession::releaseViewScreen()
{
    if (!m_screenIsViews)
        return;
    if (m_view)
        m_view->shareScreen(nullptr);
    m_parts->list->setRenderTarget(nullptr);
    m_screen.reset();
    m_screenIsViews = false;
}

void PlayerSession::joinDisplayList(DisplayList& list)
{
    list.setTimelineRegistry(&m_parts->registry);
    m_parts->broadcasts->addList(list);
}

void PlayerSession::leaveDisplayList(DisplayList& list) { m_parts->broadcasts->removeList(list); }

void PlayerSession::setPresenter(SoftwareDisplayContext::Presenter presenter)
{
    m_presenter = presenter;
    if (auto* software = dynamic_cast<SoftwareDisplayContext*>(m_screen.get()))
        software->setPresenter(std::move(presenter));
}

void PlayerSession::advanceTimelines()
{
    // Imports' cross-movie checks asked since the last frame answer first.
    m_parts->seams->runImportChecks();
    TimelineListIterator timelines(m_parts->registry.timelines);
    TimelineSounds* sounds = m_parts->timelineSounds ? &*m_parts->timelineSounds : nullptr;
    bool synced = false;
    while (ListedTimeline* listed = timelines.next()) {
        auto* timeline = dynamic_cast<ScriptThread*>(listed);
        // A timeline waits for its stream sound to be heard up to its frame.
        if (timeline && !(sounds && sounds->holdsBack(*timeline, synced)))
            timeline->advanceFrame();
    }
}

void PlayerSession::runQueuedActions()
{
    PlayerOxmCore& core = *m_parts->core;
    for (std::string& name : m_parts->seams->constructWaiting(core)) {
        if (m_options.constructed)
            m_options.constructed(name);
        m_constructed.push_back(std::move(name));
    }
    core.executeQueuedActions();
    // The legacy engine's lists, once the VM's phase took its constructions.
    const LegacyActions::FrameCounts counts = m_parts->legacyActions->frameStep();
    ++m_legacyFrames;
    // Then the loaders hear of the movies whose first frame ran.
    if (m_parts->legacyLoads) {
        m_parts->legacyLoads->dispatchLoadInits();
        m_parts->legacyLoads->releaseUnusedSoundLoads();
    }
    if (m_options.traceLegacy && m_options.trace)
        m_options.trace("legacy: frame " + std::to_string(m_legacyFrames) + " queued " + std::to_string(counts.queued) + " dropped "
            + std::to_string(counts.dropped));
}

void PlayerSession::retestButtons()
{
    if (!m_view || m_player.input().lastMouseList != &*m_parts->list)
        return;
    // Hit tests see the tree as the frame left it: its bounds brought up to
    // date, and no answer kept from before the frame's tags moved things.
    DisplayList& list = *m_parts->list;
    list.calcRender();
    list.clearHitTestCache();
    // The Mouse class's supportsCursor answer.
    m_view->retestButtons(m_player.supportsCursorChoice() != 0);
}

int PlayerSession::renderViews()
{
    if (!m_screen) {
        // No paint, but a bitmap's draw may have queued events meanwhile.
        if (!m_player.contentAborted())
            sendQueuedPaintEvents(m_player);
        return 0;
    }
    DisplayList& list = *m_parts->list;
    // A GL screen that let go of its GPU resources (0 x 0 since) is built
    // again at its size, and the whole list drawn into it.
    if (m_screenWidth > 0 && m_screen->screenNeedsResize(m_screenWidth, m_screenHeight))
        resizeScreen(m_screenWidth, m_screenHeight);
    // Once the script has the StageVideos: their planes placed again after
    // a change, and the composited plane's area redrawn when it has a new
    // picture.
    const bool stageVideos = m_view && m_view->stageVideoCount() > 0;
    if (stageVideos)
        m_view->updateStageVideoPlanes();
    // "render" to the listeners a Stage.invalidate() reaches, then the paint.
    if (!m_player.contentAborted())
        broadcastRender(&*m_parts->core, list);
    if (stageVideos)
        m_view->invalidateCompositedPlane();
    // The screen is what is presented: a context the view made for itself
    // (asked for the stage videos, say) or let go does not take the list.
    if (list.renderTarget() != m_screen.get()) {
        list.setRenderTarget(m_screen.get());
        list.invalidateAll();
    }
    list.render();
    presentScreen();
    const int drawn = list.drawnRectCount();
    // What the draw walk found for script waits until the picture is out.
    if (!m_player.contentAborted())
        sendQueuedPaintEvents(m_player);
    return drawn;
}

int PlayerSession::mainDisplayContextKind() const { return m_screen ? int(m_screen->kind()) : -1; }

bool PlayerSession::resizeScreen(int32_t width, int32_t height)
{
    if (!m_screen || width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide)
        return false;
    const render::LockablePixelStore* old = m_screen->getScreenSurface();
    const int32_t oldWidth = old ? old->width() : 0, oldHeight = old ? old->height() : 0;
    const bool made = m_screen->resizeScreen(width, height);
    if (!made && oldWidth > 0)
        (void)m_screen->resizeScreen(oldWidth, oldHeight);
    if (made) {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    // The list drew into the store that is gone.
    m_parts->list->setRenderTarget(m_screen.get());
    m_parts->list->invalidateAll();
    return made;
}

void PlayerSession::handleViewResize(int refreshMode) { coreplayer::handleViewResize(*m_parts->list, refreshMode); }

DisplayList* PlayerSession::focusDisplayList() { return m_parts->list ? &*m_parts->list : nullptr; }

void PlayerSession::focusLost()
{
    DisplayList* list = focusDisplayList();
    if (!list)
        return;
    // A second loss in a row keeps what the first saved.
    if (list->tabFocus())
        list->saveTabFocus();
    list->setFocus(nullptr, DisplayList::kFocusByScript, 0);
}

EditTextObject* PlayerSession::focusedTextObject()
{
    SObject* focus = m_parts->list ? m_parts->list->textFocus() : nullptr;
    return focus && m_parts->fields ? m_parts->fields->richEditOf(*focus) : nullptr;
}

ContentCuts* PlayerSession::contentCuts()
{
    return &m_parts->cuts;
}

} // namespace coreplayer
