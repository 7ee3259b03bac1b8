#include "shell/app/CTAppController.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/clock/FramePacing.h"

#include "platform/files/CTFileManager.h"
#include "platform/systemsound/SystemSoundService.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/platform/CTPlayer.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/WindowOptions.h"
#include "net/policy/PolicyFileManager.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/core/clock/FrameClock.h"
#include "player/session/PlayerSession.h"
#include "player/session/SessionWorkers.h"
#include "player/session/RunSandbox.h"
#include "platform/device/DeviceProfile.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/SdlEventSource.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/events/view/View.h"
#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/FingerInputLines.h"
#include "player/session/replay/MovieStage.h"
#include "player/session/replay/SensorInputLines.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "scriptblocks/player/ids/NativeApplicationIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "services/application/InvokeEvents.h"
#include "services/application/NativeApplicationObject.h"
#include "services/extensions/ExtensionDiscovery.h"
#include "services/extensions/ExtensionLibraries.h"
#include "storage/shared/SharedObjectWriter.h"
#include "shell/app/CTPlayerConfiguration.h"
#include "shell/app/CompanionSettings.h"
#include "shell/app/ContentVersion.h"
#include "shell/app/DescriptorText.h"
#include "shell/app/IOSComponentFactory.h"
#include "shell/app/InitialWindow.h"
#include "shell/app/LaunchImageFile.h"
#include "shell/app/PlatformAppServices.h"
#include "shell/app/RootContent.h"
#include "shell/app/RuntimeHost.h"
#include "shell/app/SecondaryWindows.h"
#include "shell/app/StandaloneStage.h"
#include "shell/controller/CTStageViewController.h"
#include "shell/controller/CTStandaloneViewController.h"
#include "shell/controller/ShellVersionRules.h"
#include "shell/view/CTDisplayTimer.h"
#include "shell/view/CTStagePlayer.h"
#include "shell/view/CTStageView.h"
#include "shell/view/CTViewClient.h"
#include "shell/view/FingerLines.h"
#include "shell/view/GlWindowOverlay.h"
#include "shell/view/MouseFingers.h"
#include "shell/view/SdlTouchSource.h"
#include "shell/view/ShellWindow.h"
#include "shell/view/StageViewBridge.h"
#include "text/classic/native/OverlayTextHost.h"
#include "text/classic/native/TextEditController.h"
#include "text/classic/script/RadazEdadNatives.h"
#include "text/classic/view/FieldRegistry.h"
#include "base/commandline/FrameList.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "base/commandline/ToolOptions.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace shell {

namespace {

using coreplayer::PlayerOxmCore;
using coreplayer::PlayerToplevel;

// The player compatibility flag of the root movie's code under which the
// display timer slows down while the application is not active.
constexpr int32_t kSlowDisplayWhileInactiveFlag = 22;

// The program's name: the bundle folder's last component without ".app".
std::string executableName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
        name.resize(name.size() - 4);
    return name;
}

qorex::Multiname publicName(PlayerOxmCore& core, const char* text)
{
    return qorex::Multiname(core.namespaces().getPublicNamespace(qorex::kMaxApiVersion), core.strings().internStringLatin1(text));
}

// The application object of the root toplevel (made on first request).
coreplayer::NativeApplicationObject* application(PlayerOxmCore& core, PlayerToplevel& top)
{
    qorex::ClassClosure* cls = top.playerClass(qorex::scriptblocks::player::classes::NativeApplication::id);
    qorex::Atom made = qorex::getPropertyByBinding(cls, publicName(core, "nativeApplication"));
    return qorex::isObjectAtom(made) ? static_cast<coreplayer::NativeApplicationObject*>(qorex::atomPointer<qorex::OxmObject>(made))
                                     : nullptr;
}

// The root content: the first child of the initial window's stage (null
// without one).
qorex::OxmObject* rootContentOf(PlayerOxmCore* core)
{
    auto* window = static_cast<coreplayer::NativeWindowObject*>(core ? core->windowAnchor() : nullptr);
    coreplayer::StageObject* stage = window ? window->get_stage() : nullptr;
    if (!stage || core->atomToNumber(qorex::getPropertyByBinding(stage, publicName(*core, "numChildren"))) < 1)
        return nullptr;
    qorex::Atom argv[] = {stage->atom(), core->intToAtom(0)};
    qorex::Atom child = qorex::callPropertyByBinding(stage, publicName(*core, "getChildAt"), 1, argv);
    return qorex::isObjectAtom(child) ? qorex::atomPointer<qorex::OxmObject>(child) : nullptr;
}

// Whether 'path' is 'folder' or lies inside it, after resolving both.
bool isWithin(const std::string& path, const std::string& folder)
{
    std::error_code ignored;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, ignored);
    std::filesystem::path outer = std::filesystem::weakly_canonical(folder, ignored);
    if (!outer.has_filename())
        outer = outer.parent_path();
    auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

std::u16string utf16Of(const std::string& utf8)
{
    std::u16string units;
    (void)coreplayer::typedUnits(utf8, units);
    return units;
}

// The stand-in device's fix of a position from the command line or an input line.
GeolocationFix fixOf(const coreplayer::GeoPosition& position)
{
    return {position.latitude, position.longitude, position.altitude};
}

} // namespace

CTAppController::CTAppController(const ShellOptions& options, FILE* out, FILE* err)
    : m_options(options), m_device(platform::DeviceProfile::standIn(options.pad)), m_out(out), m_err(err)
    // The session keeps the screen the view's frames go to.
    , m_contexts3D(shell::Stage3DContextOptions {
          .screen = [this](coreplayer::View&) { return m_session ? m_session->screen() : nullptr; } })
{
    if (options.position)
        m_sensors.setPosition(fixOf(*options.position));
    m_sensors.setAuthorizationAnswer(LocationAuthorization(int(options.locationAnswer)));
}

CTAppController::~CTAppController() { teardown(); }

bool CTAppController::report(const std::string& text, int status)
{
    std::fprintf(m_err, "%s: %s\n", m_options.tool.c_str(), text.c_str());
    m_status = status;
    return false;
}

bool CTAppController::fail(int id, const std::string& text) { return report(text + " (Error #" + std::to_string(id) + ")"); }

int CTAppController::run()
{
    // A frame that saves the application's shared objects builds their
    // images; the files are written on the writer thread, and all of them
    // have landed when the run returns.
    storage::sharedobjectwriter::setBackgroundWrites(true);
    if (launch()) {
        // enterOXM on a later turn of the run loop, after the launch has returned.
        bool entered = false;
        (void)m_loop->addTimer(0, [&] { entered = enterRuntime(); });
        m_loop->runOnce(0);
        if (entered)
            play();
    }
    teardown();
    storage::sharedobjectwriter::setBackgroundWrites(false);
    return m_status != 0 ? m_status : m_exitCode;
}

// 1-14 of the launch that apply here: the descriptor, the input, the
// globals and the player.
bool CTAppController::launch()
{
    // A folder without the application descriptor is not a bundle: it is
    // refused before anything of it is copied.
    if (std::string why = qorex::tools::folderProblem(m_options.bundle); !why.empty())
        return report(m_options.bundle + ": not a bundle folder: " + why);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(m_options.bundle + "/" + kApplicationXml, ignored))
        return fail(3003, m_options.bundle + ": no application descriptor " + kApplicationXml);
    PropertyListError plistError;
    if (!m_descriptor.load(m_options.bundle, executableName(m_options.bundle), deviceIdentity(m_device), plistError))
        return report(m_options.bundle + "/" + kInfoPlistName + ": " + describePropertyListError(plistError));
    if (!m_options.renderMode.empty())
        m_descriptor.overrideRenderMode(m_options.renderMode);
    std::string error;
    if (!m_options.inputPath.empty() && !qorex::tools::parseInputFile(m_options.inputPath, coreplayer::inputScriptReader(m_input), error))
        return report(error, 2);
    m_sandbox = std::make_unique<coreplayer::RunSandbox>(m_options.sandbox);
    if (!m_sandbox->ready())
        return report("no sandbox directory: " + m_sandbox->reason());
    // The bundle becomes the sandbox's bundle folder, which "app:/" names
    // and whose settings files the globals read when they start.
    const std::string bundle = m_sandbox->root() + "/bundle";
    std::error_code copyError;
    if (isWithin(bundle, m_options.bundle))
        return report(m_options.bundle + ": the sandbox lies inside the bundle", 2);
    std::filesystem::copy(m_options.bundle, bundle,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError)
        return report(m_options.bundle + ": " + copyError.message());
    // A profiling tool's companion settings, looked for before any player exists.
    if (m_options.onRealClock())
        readCompanionSettings();
    // The process heap and the runtime host, which makes the globals on
    // the run's clock and the platform player in the host's collector.
    (void)QRIRuntime::createProcessHeap();
    QRIRuntime& host = QRIRuntime::instance();
    m_hostMade = true;
    host.setDelegate(this);
    host.setPlayerOptions({m_sandbox->root(), &m_clock, m_descriptor.debugMode(), m_options.renderWorkers});
    std::error_code noWorkingFolder;
    const std::string start = launchStartDirectory(std::filesystem::current_path(noWorkingFolder).string(), m_sandbox->root());
    // The debug host counts in debugger mode only, and when not empty.
    const std::optional<std::string> debugHost = m_descriptor.debugMode() ? m_descriptor.debugHost() : std::nullopt;
    host.setIncomingDebugPort(m_descriptor.incomingDebugPort());
    if (!host.applicationHostInitialise(start, launchContentDirectory(start, m_descriptor.initialWindowContent()), m_descriptor.debugMode(),
            false, debugHost && !debugHost->empty() ? &*debugHost : nullptr, 0))
        return report("no player");
    m_player = host.player();
    m_player->setPlatformObjectFactory(std::make_unique<IOSComponentFactory>());
    // Stage3D contexts on a direct-mode GL screen (headless: off screen).
    m_player->setContext3DProvider(&m_contexts3D);
    // NativeApplication.exit: the host takes the code and the run ends
    // after the running code, without an "exiting" of its own.
    m_player->applicationExit = [this](int32_t code) {
        if (QRIRuntime* runtime = QRIRuntime::current())
            runtime->exit(code);
        m_terminated = true;
    };
    // Cross-domain requests of the content are decided by policy files
    // fetched through the player's stream loader. The player keeps the
    // manager and tears it down with itself, also when it ends itself.
    m_player->security().adoptPolicyFileDecider(std::make_unique<coreplayer::PolicyFileManager>(*m_player, m_player->requests().streamLoader()));
    m_sensors.setAccelerometerMutedByUser(CTPlayerConfiguration(m_descriptor, UserDefaults::load(m_sandbox->root())).isAccelerometerMuted());
    // Launch times come from the run's clock, so two runs log the same.
    m_launchTimeMs = m_clock.nowNanos() / 1000000;
    m_playerStartMs = m_launchTimeMs;
    m_player->addEventListener(&m_events);
    openSystemLog();
    m_loop = std::make_unique<platform::RunLoop>(m_clock);
    // The stage view is given the player the launch made (the window
    // bridge's part here), so it never makes one of its own.
    m_stagePlayer = std::make_unique<CTStagePlayer>(*m_loop, nullptr, nullptr);
    m_stagePlayer->setPlayer(m_player);
    return true;
}

void CTAppController::openSystemLog()
{
    std::string logs;
    if (!m_player->globals().fileManager().logsFolder(logs))
        return;
    m_traceLog = std::make_unique<std::ofstream>(logs + "/trace.txt", std::ios::binary | std::ios::app);
    if (!*m_traceLog)
        m_traceLog.reset();
    auto file = std::make_shared<std::ofstream>(logs + "/system.txt", std::ios::binary | std::ios::app);
    if (!*file)
        return;
    m_previousSystemLog = platform::setSystemLogSink([file](std::string_view line) {
        file->write(line.data(), std::streamsize(line.size()));
        file->put('\n');
        file->flush();
    });
    m_systemLogOpen = true;
}

void CTAppController::traceLine(std::string_view line)
{
    if (line.substr(0, 4) == "vm: ")
        line.remove_prefix(4);
    if (m_traceLog) {
        m_traceLog->write(line.data(), std::streamsize(line.size()));
        m_traceLog->put('\n');
        // A window's log is read while it runs; a headless run's when it ends.
        if (!m_options.headless)
            m_traceLog->flush();
    }
    FILE* to = m_options.headless ? m_out : m_options.traceToStderr ? m_err : nullptr;
    if (to)
        std::fprintf(to, "%.*s\n", int(line.size()), line.data());
}

// enterOXM and the runtime entry: the descriptor file, the version check,
// the root movie, its start, and the player told it is active.
bool CTAppController::enterRuntime()
{
    const std::string bundle = m_player->globals().fileManager().bundleDirectory();
    // Messages name the files as the user named the bundle, not its copy in the sandbox.
    const std::string descriptorPath = m_options.bundle + "/" + kApplicationXml;
    std::string reason;
    const std::optional<std::string> descriptorText = qorex::tools::readFileBytes(bundle + "/" + kApplicationXml, reason);
    if (!descriptorText)
        return fail(3003, descriptorPath + ": cannot read: " + reason);
    const std::string content = m_descriptor.initialWindowContent();
    const std::string moviePath = m_options.bundle + "/" + content;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(bundle + "/" + content, ignored))
        return fail(3003, m_options.bundle + ": no main movie " + content + " (the descriptor's CTInitialWindowContent)");
    m_url = "app:/" + content;
    QRIRuntime& host = QRIRuntime::instance();
    host.setMaxQVXMajorVersion(m_descriptor.maxQVXMajorVersion());
    if (!host.checkContentVersion(m_url, namespaceVersionCode(m_descriptor.namespaceURI())))
        return fail(3311, moviePath + ": the root content is newer than the descriptor's CTMaxQVXMajorVersion allows");

    coreplayer::SessionOptions session;
    session.url = m_url;
    session.trace = [this](std::string_view line) { traceLine(line); };
    // Telemetry as the bundle (or the companion settings) configures it,
    // never in a headless run on the manual clock.
    if (m_options.onRealClock()) {
        services::telemetry::TelemetryConfig telemetry;
        telemetry.load(bundle);
        if (telemetry.isEnabled())
            session.telemetry = telemetry;
        // The debugger too: a run on the manual clock repeats byte for byte.
        session.debugger = m_options.debugger;
    }
    std::string failure = "the player refused the entry";
    coreplayer::PlayerEntryGuard::enter(*m_player, [&] {
        // The root content plays on the host's VM core, its code on the
        // application's toplevel, in the main movie's context.
        session.host = {host.core(), host.applicationRealm(), host.createMainMovieLoader(m_url)};
        m_session = std::make_unique<coreplayer::PlayerSession>(*m_player, std::move(session));
        // Workers the root content starts play their movies as the root
        // movie's URL, their lines printed as they come.
        m_workers = std::make_unique<coreplayer::SessionWorkers>(*m_session, m_url, [this](std::string_view line) {
            std::fprintf(m_out, "%.*s\n", int(line.size()), line.data());
        });
        // The extensions the bundle lists, their script libraries played
        // into the session, exist before the root content's code first
        // runs. Each one that cannot be loaded is silently absent.
        m_extensionLibraries = std::make_unique<services::ExtensionLibraries>(*m_player);
        if (std::optional<std::vector<std::string>> extensions = m_descriptor.extensions())
            services::ExtensionDiscovery::loadAll(m_player->globals(), *m_extensionLibraries, bundle, *extensions,
                                                  m_descriptor.hidesExtensionSymbols());
        failure = m_session->loadThroughPlayer();
    });
    if (m_session) {
        const auto bytes = std::filesystem::file_size(bundle + "/" + content, ignored);
        const std::string why = m_session->playFailure(ignored ? 0 : size_t(bytes));
        if (!why.empty())
            return report(moviePath + ": " + why);
    }
    if (!failure.empty())
        return fail(2035, moviePath + ": the root movie cannot be loaded: " + failure);
    // The application's identity and its parsed descriptor on the script
    // side, before its code runs. A descriptor that does not parse ends the
    // run with the parse's error id, caught here so that it is reported once.
    int32_t descriptorError = 0;
    m_session->enter([&] {
        m_session->runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
            Runtime::setupApplication(core, top, m_descriptor.appID(), std::string());
            qorex::ExceptionFrame frame(&core);
            try {
                PlatformAppServices::setApplicationDescriptor(core, top, *descriptorText, m_descriptor.version());
            } catch (const qorex::ScriptException&) {
                frame.beginCatch();
                const qorex::Atom error = core.errors().pendingException()->atom();
                descriptorError = int32_t(core.atomToNumber(top.getPublicProperty(error, core.strings().internStringLatin1("errorID"))));
            }
        });
    });
    if (descriptorError)
        return fail(descriptorError, descriptorPath + ": not well-formed XML");
    if (m_options.seed) {
        m_session->enter([&] {
            m_session->runAsMovieCode([&](PlayerOxmCore&, PlayerToplevel& top) {
                auto* math = static_cast<qorex::MathClass*>(top.getBuiltinClass(qorex::BuiltinClassId::Math));
                // 0 would mean unseeded: the generator would seed from the counter.
                math->randomState().seed = *m_options.seed ? *m_options.seed : 1;
            });
        });
    }
    createInitialWindow();
    openStage();
    writeLaunchImage();
    // The screen the frames are drawn into and presented from is the
    // display context the stage view's client makes.
    m_session->setScreenFromView(true);
    m_session->enter([&] { m_session->start(deviceStage()); });
    if (!m_session->scriptError().empty())
        return report(m_session->scriptError());
    return true;
}

// The initial window of the root content: a NativeWindow bound to the main
// stage, made before the root content runs and anchored in the VM core, so
// that a NativeWindow the content makes stays inert. Windows of child
// players log nothing: the start-up lines are the root player's.
void CTAppController::createInitialWindow()
{
    if (m_player->rootPlayer() != m_player)
        return;
    WindowCloseHooks hooks;
    hooks.later = [this](std::function<void()> close) { runLater(std::move(close)); };
    hooks.inExitSequence = [this] { return m_inSystemExit; };
    hooks.closed = [this](coreplayer::NativeWindowObject& window) { windowClosed(window); };
    m_windows = std::make_shared<InitialWindowFactory>(std::move(hooks));
    SecondaryWindowHooks secondary;
    secondary.later = [this](std::function<void()> work) { runLater(std::move(work)); };
    secondary.closed = [this](coreplayer::NativeWindowObject& window) { exitAfterLastWindow(window); };
    if (!m_options.headless)
        secondary.show = [this](const std::string& title, int32_t width, int32_t height) {
            std::string error;
            std::unique_ptr<ShellWindow> shown = ShellWindow::open(title.empty() ? "qrishell" : title, width, height, width, height, error);
            if (!shown)
                std::fprintf(m_err, "%s: %s\n", m_options.tool.c_str(), error.c_str());
            else if (m_window && m_windowEvents)
                m_windowEvents->mainWindow = m_window->id();
            return shown;
        };
    m_secondaryWindows = std::make_unique<SecondaryWindows>(*m_session, std::move(secondary));
    m_windows->setSecondaryMaker([this](coreplayer::NativeWindowObject& window, const coreplayer::WindowOptions& options) {
        return m_secondaryWindows->create(window, options);
    });
    m_session->enter([&] {
        m_session->runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
            core.setPlatformWindowFactory(m_windows);
            // A normal window with the standard chrome, neither transparent
            // nor minimizable, maximizable or resizable.
            coreplayer::WindowOptions options;
            options.transparent = options.minimizable = options.maximizable = options.resizable = false;
            core.setWindowAnchor(Runtime::createInitialWindow(top, options, m_descriptor.initialWindowTitle()));
        });
    });
    coreplayer::logCategoryMessage(coreplayer::kLogPlayerInstanceManagement, "StartupTime1: %llu\n",
        static_cast<unsigned long long>(m_launchTimeMs));
    coreplayer::logCategoryMessage(coreplayer::kLogPlayerInstanceManagement, "StartupTime2: %llu\n",
        static_cast<unsigned long long>(m_playerStartMs));
}

void CTAppController::runLater(std::function<void()> work)
{
    if (m_loop)
        (void)m_loop->addTimer(0, [this, work = std::move(work)] {
            m_session->enter([&] { m_session->runAsMovieCode([&](PlayerOxmCore&, PlayerToplevel&) { work(); }); });
        });
}

// The initial window has closed, inside the player's entry: unless a quit
// closed it, with the application's auto-exit on, a cancelable "exiting"; unless a listener
// prevents it the application exits with status 0, else the exit sequence
// is called off and the run goes on without a window.
void CTAppController::windowClosed(coreplayer::NativeWindowObject& window)
{
    if (m_windows)
        m_windows->forget();
    m_initialWindowClosed = true;
    exitAfterLastWindow(window);
}

void CTAppController::exitAfterLastWindow(coreplayer::NativeWindowObject& window)
{
    // A quit closes the windows on its way out and dispatches its own "exiting".
    if (m_terminated || !m_initialWindowClosed || (m_secondaryWindows && m_secondaryWindows->openCount() > 0))
        return;
    coreplayer::NativeApplicationObject* app = application(*window.playerCore(), *window.playerToplevel());
    if (!app || !app->get_autoExit())
        return;
    if (app->dispatchExiting()) {
        m_inSystemExit = false;
        return;
    }
    m_exitCode = 0;
    m_terminated = true;
}

void CTAppController::setWindowActive(bool active)
{
    if (m_windows && m_windows->last())
        m_windows->last()->setActive(active);
}

// Without a reason the event's own default stands. The current directory
// is the file system's home folder, the sandbox.
void CTAppController::sendInvoke(const char* reason, const std::vector<std::optional<std::string>>& arguments)
{
    sendInvokeOf(reason, [&](PlayerToplevel& top) { return coreplayer::newArgumentArray(top, arguments); });
}

void CTAppController::sendInvokeOf(const char* reason, const std::function<qorex::Atom(PlayerToplevel&)>& makeArguments)
{
    const std::string home = m_player->globals().fileManager().homeDirectory();
    onApplication([&](coreplayer::NativeApplicationObject& app) {
        (void)app.runInOwnContext([&] {
            PlayerToplevel& top = *app.playerToplevel();
            const qorex::Atom directory = Runtime::createFile(top, home);
            const qorex::Atom event = Runtime::createInvokeEvent(top, "invoke", false, false, directory, makeArguments(top), reason);
            (void)app.dispatchInvokeEvent(event);
        });
    });
}

void CTAppController::completeRootContent()
{
    bool firstLaunchDue = false;
    onApplication([&](coreplayer::NativeApplicationObject& app) { firstLaunchDue = app.rootContentComplete(rootContentOf(app.playerCore())); });
    if (firstLaunchDue)
        sendFirstInvoke();
    if (m_viewController)
        m_viewController->stageViewDidLoad();
}

// Content of version 25 and later hears an opened URL as "openUrl" with the
// URL, the source application and the annotation (none here: null); older
// content as "standard" with the URL alone. Without a URL, a launch from a
// remote notification is a "notification" invoke with its payload for
// content above version 24, else the launch arguments' "standard" one.
void CTAppController::sendFirstInvoke()
{
    // The first launch's work: "resize" on the initial window's stage, the
    // initial window active, the application's "primary" status, then the
    // first invoke.
    onApplication([&](coreplayer::NativeApplicationObject& app) {
        auto* window = static_cast<coreplayer::NativeWindowObject*>(app.playerCore()->windowAnchor());
        if (coreplayer::StageObject* stage = window ? window->get_stage() : nullptr)
            (void)coreplayer::dispatchSimpleEvent(stage, qorex::CoreStrings::of(app.playerCore()).internConstantString("resize"), false, false);
        setWindowActive(true);
        app.dispatchPrimaryStatus();
    });
    if (m_options.openUrl.empty() && !m_options.notification.empty() && versions::hearsNotificationInvocations(m_player->contentVersion())) {
        sendInvokeOf("notification", [&](PlayerToplevel& top) { return coreplayer::newNotificationArguments(top, m_options.notification); });
        return;
    }
    if (m_options.openUrl.empty()) {
        const std::vector<std::string> launch = invokeArguments(m_options.arguments);
        sendInvoke("standard", std::vector<std::optional<std::string>>(launch.begin(), launch.end()));
        return;
    }
    if (versions::hearsOpenUrlInvocations(m_player->contentVersion()))
        sendInvoke("openUrl", {m_options.openUrl, std::nullopt, std::nullopt});
    else
        sendInvoke("standard", {m_options.openUrl});
}

void CTAppController::onApplication(const std::function<void(coreplayer::NativeApplicationObject&)>& operation)
{
    m_session->enter([&] {
        m_session->runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
            if (coreplayer::NativeApplicationObject* app = application(core, top))
                operation(*app);
        });
    });
}

bool CTAppController::slowsDisplayWhileInactive() const
{
    return m_session && m_session->codeCompatibility().hasPlayerFlag(kSlowDisplayWhileInactiveFlag);
}

void CTAppController::applicationWillResignActive()
{
    if (m_inResignation)
        return;
    m_inResignation = true;
    // Inactive, the stage view's display timer ticks 4 times a second when
    // the root movie's code asks for it.
    if (m_displayTimer && slowsDisplayWhileInactive())
        m_displayTimer->setSlow(true);
    m_player->setActive(false);
    setWindowActive(false);
    coreplayer::PlayerEntryGuard::enter(*m_player, [&] {
        m_player->handlePlatformEvent(7, nullptr);
        // A platform text input gives up the keyboard as the application resigns.
        if (m_textHost)
            m_textHost->resignAll();
    });
}

void CTAppController::applicationDidBecomeActive()
{
    if (!m_inResignation)
        return;
    m_inResignation = false;
    if (m_displayTimer && slowsDisplayWhileInactive())
        m_displayTimer->setSlow(false);
    coreplayer::PlayerEntryGuard::enter(*m_player, [&] { m_player->handlePlatformEvent(8, nullptr); });
    if (m_playerWasPaused) {
        m_playerWasPaused = false;
        coreplayer::PlayerEntryGuard::enter(*m_player, [&] { m_player->resume(); });
    }
    m_player->setActive(true);
    setWindowActive(true);
    sendInvoke(nullptr, {});
}

void CTAppController::applicationDidEnterBackground()
{
    applicationWillResignActive();
    if (m_descriptor.exitsOnSuspend() || m_player->executeInBackground())
        return;
    onApplication([](coreplayer::NativeApplicationObject& app) { app.dispatchSuspend(); });
    m_playerWasPaused = true;
    coreplayer::PlayerEntryGuard::enter(*m_player, [&] { m_player->pause(); });
}

// The network detector's report, from an input line.
void CTAppController::networkChanged()
{
    onApplication([](coreplayer::NativeApplicationObject& app) { app.networkChanged(); });
}

void CTAppController::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_inSystemExit = true;
    // The main window closes at once, without an exit of its own (the run
    // is terminating); then "exiting": the platform ends the application
    // whatever the listeners answer.
    onApplication([this](coreplayer::NativeApplicationObject& app) {
        app.set_autoExit(false);
        if (m_windows && m_windows->last())
            m_windows->last()->requestClose();
        if (m_secondaryWindows)
            m_secondaryWindows->closeAll();
        (void)app.dispatchExiting();
    });
}

void CTAppController::replayUntil(double limitMs)
{
    while (m_nextInput < m_input.size() && (limitMs < 0 || double(m_input[m_nextInput].timeMs) <= limitMs)) {
        const coreplayer::InputLine& line = m_input[m_nextInput];
        // A line later than the clock (only in the replay after the last
        // frame: a frame's replay runs with the clock already at its tick):
        // the loop's timers due before it (the stage view's tap windows, a
        // window's close) run first, each at its time.
        if (uint64_t(line.timeMs) * 1000000 > m_clock.nowNanos())
            runLoopTo(uint64_t(line.timeMs) * 1000000, false);
        if (coreplayer::appWords().has(line.word)) {
            lifecycle(coreplayer::appEvent(line));
            ++m_nextInput;
        } else if (coreplayer::sensorWords().has(line.word)) {
            sense(coreplayer::sensorAction(line));
            ++m_nextInput;
        } else if (coreplayer::textInputWords().has(line.word)) {
            textInput(coreplayer::textInputAction(line));
            ++m_nextInput;
        } else {
            replayInput(m_nextInput);
        }
    }
}

// A motion key of the window: the stand-in device tilts, shakes or turns.
// A turn to the left (counterclockwise) goes portrait, landscape left (3),
// upside down, landscape right (4); a turn to the right the other way.
void CTAppController::moveDevice(WindowMotionKey key)
{
    static constexpr TiltDirection kDirections[] = {TiltDirection::Left, TiltDirection::Right, TiltDirection::Up, TiltDirection::Down};
    if (key == WindowMotionKey::TurnLeft || key == WindowMotionKey::TurnRight) {
        static constexpr int32_t kLeftOf[] = {3, 3, 4, 2, 1};    // by the device's orientation 0 to 4
        static constexpr int32_t kRightOf[] = {4, 4, 3, 1, 2};
        int32_t now = CTStandaloneViewController::deviceOrientation();
        if (now < 0 || now > 4)
            now = 0;
        if (m_viewController)
            m_viewController->deviceDidRotate(key == WindowMotionKey::TurnLeft ? kLeftOf[now] : kRightOf[now]);
    } else if (key == WindowMotionKey::Shake) {
        m_sensors.tilt().shake();
    } else {
        m_sensors.tilt().tilt(kDirections[int(key)]);
    }
}

// A sensor line: the stand-in device moves, or its user answers.
void CTAppController::sense(const coreplayer::SensorAction& action)
{
    using coreplayer::SensorWord;
    std::string ignored;
    switch (action.word) {
    case SensorWord::Accel:
        (void)m_sensors.tilt().setReading(action.x, action.y, action.z, ignored);
        break;
    case SensorWord::Tilt:
        // The words and the arrow keys name the directions in one order.
        moveDevice(WindowMotionKey(int(action.tilt)));
        break;
    case SensorWord::Shake:
        m_sensors.tilt().shake();
        break;
    case SensorWord::Geo:
        m_sensors.setPosition(fixOf(action.position));
        break;
    case SensorWord::GeoAuth:
        m_sensors.changeAuthorization(LocationAuthorization(int(action.permission)));
        break;
    case SensorWord::Rotate:
        if (m_viewController)
            m_viewController->deviceDidRotate(action.orientation);
        break;
    }
}

// Finger lines of one time and word are one touch call of the stage view;
// any other line goes to the View as the shared reader's replay has it.
void CTAppController::replayInput(size_t& at)
{
    const coreplayer::InputLine& first = m_input[at];
    if (!coreplayer::fingerWords().has(first.word)) {
        m_session->enter([&] { m_stage->replay(first); });
        ++at;
        return;
    }
    std::vector<coreplayer::InputLine> call;
    for (; at < m_input.size() && m_input[at].timeMs == first.timeMs && m_input[at].word == first.word; ++at)
        call.push_back(m_input[at]);
    const int64_t nowMs = int64_t(m_clock.nowNanos() / 1000000);
    m_session->enter([&] {
        m_stage->prepareHitTests();
        m_fingerLines->syncTo(nowMs);
        m_fingerLines->play(call, nowMs);
    });
}

// The window's left button is the first finger, with Control a pinch and
// with Shift a pan of two (MouseFingers); window pixels are stage pixels.
void CTAppController::pointerFromWindow(const WindowPointer& pointer)
{
    if (!m_mouse)
        return;
    const ViewPoint point { pointer.x / m_screenScale, pointer.y / m_screenScale };
    m_session->enter([&] {
        m_stage->prepareHitTests();
        switch (pointer.kind) {
        case WindowPointer::Kind::Press:
            m_mouse->press(point, pointer.timestamp, pointer.clicks, pointer.control, pointer.shift);
            break;
        case WindowPointer::Kind::Drag:
            m_mouse->drag(point);
            break;
        case WindowPointer::Kind::Release:
            m_mouse->release(point);
            tapped(point.x, point.y);
            break;
        case WindowPointer::Kind::Cancel:
            m_mouse->cancel();
            if (m_touches)
                m_touches->cancelAll();
            break;
        }
    });
}

// A touchscreen's fingers are the stage view's fingers, their normalised
// positions over its bounds.
void CTAppController::fingersFromWindow(const std::vector<SDL_TouchFingerEvent>& fingers)
{
    if (!m_touches || fingers.empty())
        return;
    m_session->enter([&] {
        m_stage->prepareHitTests();
        for (const SDL_TouchFingerEvent& finger : fingers) {
            SDL_Event event {};
            event.tfinger = finger;
            (void)m_touches->handle(event);
        }
    });
}

// A tap on an overlay editor begins its edit; elsewhere the tap goes to
// the stage (a classic field takes the text focus), and a focused editable
// field gets the platform's editor.
void CTAppController::textInput(const coreplayer::TextInputAction& action)
{
    using Word = coreplayer::TextInputAction::Word;
    if (!m_textHost)
        return;
    m_session->enter([&] {
        switch (action.word) {
        case Word::Focus: {
            const std::string x = std::to_string(action.x * m_screenScale), y = std::to_string(action.y * m_screenScale);
            m_stage->prepareHitTests();
            m_stage->replay(coreplayer::InputLine {0, 0, "mouse", {"3", x, y}});
            m_stage->replay(coreplayer::InputLine {0, 0, "mouse", {"4", x, y}});
            tapped(action.x, action.y);
            break;
        }
        case Word::Text:
            if (!m_textHost->typeText(action.units))
                m_textEdit->typeText(action.units);
            break;
        case Word::Return:
            if (!m_textHost->returnKey())
                m_textEdit->returnKey();
            break;
        case Word::Backspace:
            if (!m_textHost->deleteBackward())
                m_textEdit->deleteBackward();
            break;
        }
    });
}

// After a tap at view point (x, y), inside the player's entry: an overlay
// editor there begins its edit; otherwise the others resign and a focused
// editable field gets the hidden editor (none: the keyboard goes).
void CTAppController::tapped(double x, double y)
{
    if (!m_textHost)
        return;
    if (textinput::RadazEdadCntlr* editor = m_textHost->editorAt(x, y)) {
        editor->beginEditing();
        return;
    }
    m_textHost->resignAll();
    if (m_textEdit)
        m_textEdit->showSoftKeyboard(true);
}

void CTAppController::textFromWindow(const WindowText& typed)
{
    using Word = coreplayer::TextInputAction::Word;
    coreplayer::TextInputAction action;
    switch (typed.kind) {
    case WindowText::Kind::Composition:
        m_session->enter([&] { m_textHost->setComposition(utf16Of(typed.text)); });
        return;
    case WindowText::Kind::Text:
        action.word = Word::Text;
        action.units = utf16Of(typed.text);
        break;
    case WindowText::Kind::Return:
        action.word = Word::Return;
        break;
    case WindowText::Kind::Backspace:
        action.word = Word::Backspace;
        break;
    }
    textInput(action);
}

coreplayer::StageSetup CTAppController::deviceStage() const
{
    coreplayer::StageSetup setup;
    setup.width = int32_t(std::lround(m_device.boundsWidth * m_device.screenScale));
    setup.height = int32_t(std::lround(m_device.boundsHeight * m_device.screenScale));
    return setup;
}

void CTAppController::openStage()
{
    int32_t width = 0, height = 0;
    m_session->screenSize(deviceStage(), width, height);
    m_screenScale = m_device.screenScale;
    // The view's client answers from the stage view's sizes and records
    // nothing, so that a run of any length keeps it the same size.
    auto client = std::make_unique<StandaloneViewClient>();
    StandaloneViewClient& viewClient = *client;
    client->setScreenScale(m_screenScale);
    const int32_t engine = CTPlayerConfiguration(m_descriptor, UserDefaults::load(m_sandbox->root())).renderingEngineType();
    client->setRenderingEngineType(engine);
    client->setGlContextsAllowed(m_options.headless);
    // Under the GL engines the window is opened before the content runs:
    // the view's GL context presents into it (the stage scaled into it as
    // in the software window), and a Stage3D asked for at the start finds
    // that context. Where no GL window can be
    // had (no X11 display) openWindow shows the stage in software, as
    // under the other engines.
    if (!m_options.headless && (engine == CTPlayerConfiguration::kGPUEngine || engine == CTPlayerConfiguration::kDirectEngine)) {
        std::string noGlWindow;
        const coreplayer::StageSetup screen = deviceStage();
        m_window = ShellWindow::openGl("qrishell", screen.width, screen.height, width, height, noGlWindow);
        if (m_window) {
            client->setGlWindow(m_window->glWindow());
            client->setGlContextsAllowed(true);
        }
    }
    client->setContentSize(float(width) / m_screenScale, float(height) / m_screenScale);
    client->setBoundsSize(float(width) / m_screenScale, float(height) / m_screenScale);
    m_session->enter([&] { m_stage = std::make_unique<coreplayer::MovieStage>(*m_session, std::move(client)); });
    m_bridge = std::make_unique<StageViewBridge>(m_stage->view());
    m_stageView = std::make_unique<CTStageView>(*m_loop, *m_bridge);
    m_stageView->setBounds(float(width) / m_screenScale, float(height) / m_screenScale, m_screenScale);
    m_stageView->setContentSize(float(width), float(height));
    // The stage's view controller, with the descriptor's aspect and
    // auto-orientation; the device starts upright unless the descriptor
    // declares a landscape start.
    const double pointsWide = double(width) / m_screenScale, pointsHigh = double(height) / m_screenScale;
    m_standaloneStage = std::make_unique<ShellStandaloneStage>(*m_session, m_stage->view(), viewClient, *m_stageView,
                                                               m_screenScale, pointsWide, pointsHigh);
    m_viewController = std::make_unique<CTStandaloneViewController>(*m_standaloneStage,
        StandaloneDevice {m_options.pad, m_device.systemMajorVersion()}, ViewRectF {0, 0, pointsWide, pointsHigh},
        m_descriptor.hasDefaultOrientation() && m_descriptor.wantsLandscape() ? 3 : 1, m_descriptor.hasDefaultOrientation());
    // The View keeps the descriptor's aspect too: either engine's Stage
    // answers its full-screen size in it (the controller is not listening yet).
    const char* aspect = m_descriptor.wantsPortrait() ? "portrait" : m_descriptor.wantsLandscape() ? "landscape" : "any";
    m_stage->view().setAspectRatio(aspect);
    m_viewController->setAspectRatio(StandaloneViewClient::aspectRatioCode(aspect));
    viewClient.setAutoOrients(m_descriptor.autoOrients());
    m_viewController->setAutoOrients(m_descriptor.autoOrients());
    viewClient.setController(m_viewController.get());
    m_fingerLines = std::make_unique<FingerLines>(*m_stageView, *m_loop, m_clock);
    m_mouse = std::make_unique<MouseFingers>(*m_stageView);
    // The native text input: the overlay editors' host with its soft
    // keyboard over the stage view's bounds, and the classic fields' editor.
    m_textHost = std::make_unique<textinput::OverlayTextHost>(
        textinput::ViewRect {0, 0, double(width) / m_screenScale, double(height) / m_screenScale}, m_screenScale);
    coreplayer::setNativeTextHost(m_player->oxmCore(), m_textHost.get());
    // Before system version 8 the keyboard hides while the device turns.
    m_textHost->setKeyboardHidesOnTurn(m_device.systemMajorVersion() < 8);
    // Edited text is scrolled into view by the stage view's controller: the
    // stage is shown where its animation has got to.
    m_stageMotion = std::make_unique<AnimatedView>(double(height) / m_screenScale);
    m_stageMotion->onShown([this](const ViewTransform& shown) { m_textHost->setPanOffset(shown.ty); });
    m_stageViewController = std::make_unique<CTStageViewController>(*m_loop, *m_stageMotion);
    // Both follow the view's bounds when the stage turns.
    m_standaloneStage->onLaidOut([this](double w, double h) {
        m_stageMotion->setBoundsHeight(h);
        // A keyboard that is up hides and comes up again in the turned bounds.
        m_session->enter([&] {
            m_textHost->turn(textinput::ViewRect {0, 0, w, h});
            if (m_textEdit)
                m_textEdit->keyboardTurned();
        });
    });
    m_textHost->setScroller([this](const textinput::ViewRect& target, const textinput::ViewRect& visible) {
        m_stageViewController->scrollRectIntoView(ViewRectF {target.x, target.y, target.width, target.height},
                                                  ViewRectF {visible.x, visible.y, visible.width, visible.height});
    });
    m_textHost->setClock([this] { return m_player ? int64_t(m_player->clock().nowMs()) : 0; });
    m_textHost->setFullScreenQuery([this] {
        if (!m_stage)
            return false;
        coreplayer::ViewClient& client = m_stage->view().client();
        return client.isFullScreen() && !client.isFullScreenInteractive();
    });
    auto* fields = static_cast<coreplayer::text::FieldRegistry*>(m_player->displayTree().textFields);
    if (fields)
        m_textEdit = std::make_unique<textinput::TextEditController>(m_stage->view(), m_session->displayList(), *fields, *m_textHost,
                                                                     m_descriptor.softKeyboardBehavior() != "none");
    if (m_textEdit) {
        m_textEdit->setChangePrevented([this] { return m_inResignation; });
        m_textEdit->setSystemMajorVersion(m_device.systemMajorVersion());
    }
    // The player's soft-keyboard requests and notes about its fields reach
    // the controller through the view's client.
    m_viewClient = &viewClient;
    viewClient.setTextEditController(m_textEdit.get());
    viewClient.setEndEditing([this] { m_textHost->resignAll(); });
}

void CTAppController::writeSnapshot()
{
    const bool presented = m_presented;
    m_presented = false;
    // After a frame that could not be written the run fails; the later ones are not tried.
    if (!presented || !m_session || m_options.pngDir.empty() || m_pngFailed || !qorex::tools::snapshotWanted(m_options.snapshots, m_current))
        return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", m_current);
    const std::string path = (std::filesystem::path(m_options.pngDir) / name).string();
    // The frame as shown: the composed one, else what the screen presented
    // (on a direct-mode screen whose Stage3D draws itself, the drawable read
    // back, with the 3D image under the 2-D frame).
    render::LockablePixelStore* shown = m_frame.composed();
    if (!shown && m_session->screen())
        shown = m_session->screen()->presentedFrame();
    std::string failed, error;
    if (!shown || !render::writeStorePngFile(*shown, path, error))
        failed = path;
    else if (m_secondaryWindows)
        (void)m_secondaryWindows->writeSnapshots(m_options.pngDir, m_current, failed);
    if (!failed.empty()) {
        std::fprintf(m_err, "%s: cannot write %s\n", m_options.tool.c_str(), failed.c_str());
        m_status = 1;
        m_pngFailed = true;
    }
}

// The launch image the bundle has for the stand-in device, in the view
// controller's orientation; none when there is none (or it cannot be read).
std::shared_ptr<ShellImage> CTAppController::launchImage()
{
    if (m_launchImage)
        return *m_launchImage;
    LaunchScreen screen;
    screen.model = m_device.model;
    screen.length = std::max(m_device.boundsWidth, m_device.boundsHeight);
    screen.scale = m_device.screenScale;
    screen.nativeScale = m_device.screenScale;
    screen.statusBarOrientation = m_viewController ? m_viewController->orientation() : 1;
    screen.systemMajorVersion = m_device.systemMajorVersion();
    LaunchImageSelector selector(m_descriptor, screen, bundleFileExists(m_options.bundle));
    m_launchImage = loadLaunchImage(m_options.bundle, selector.currentLaunchImage(), *m_player, m_device.screenScale);
    return *m_launchImage;
}

void CTAppController::writeLaunchImage()
{
    const std::vector<int>& wanted = m_options.snapshots;
    if (m_options.pngDir.empty() || std::find(wanted.begin(), wanted.end(), qorex::tools::kLaunchImageSnapshot) == wanted.end())
        return;
    std::shared_ptr<ShellImage> image = launchImage();
    std::vector<uint8_t> png;
    if (!image || !encodeShellImagePng(*image, m_player->globals().pixelStoreLock(), png))
        return;
    const std::string path = (std::filesystem::path(m_options.pngDir) / "frame-L.png").string();
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()))) {
        std::fprintf(m_err, "%s: cannot write %s\n", m_options.tool.c_str(), path.c_str());
        m_status = 1;
    }
}

// One of the application's lifecycle events, from an input line or the window.
void CTAppController::lifecycle(coreplayer::AppEvent event)
{
    switch (event) {
    case coreplayer::AppEvent::Resign:
        applicationWillResignActive();
        break;
    case coreplayer::AppEvent::Active:
        applicationDidBecomeActive();
        break;
    case coreplayer::AppEvent::Background:
        applicationDidEnterBackground();
        break;
    case coreplayer::AppEvent::Foreground:
        applicationWillEnterForeground();
        break;
    case coreplayer::AppEvent::Quit:
        applicationWillTerminate();
        break;
    case coreplayer::AppEvent::Network:
        networkChanged();
        break;
    }
}

// The frame count of the run step.
struct CTAppController::FrameRun {
    int frames = 0;          // -1: until the application ends
    int next = 0;            // the frame to come
    bool counted = false;    // the coming tick is frame 'next'
    bool ended = false;
    bool shutDown = false;   // the stage view's player shut down
};

// The run's three steps: the window opened (without headless), the frames
// wired to it and to the snapshots, the display timer's ticks run.
void CTAppController::play()
{
    if (!m_options.pngDir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(m_options.pngDir, ignored);
    }
    if (!openWindow())
        return;
    struct Unwire {
        CTAppController& controller;
        ~Unwire() { controller.closeWindow(); }
    } unwire { *this };
    wireFrames();
    runFrames();
}

bool CTAppController::openWindow()
{
    if (m_options.headless)
        return true;
    const coreplayer::StageSetup screen = deviceStage();
    int32_t width = 0, height = 0;
    m_session->screenSize(screen, width, height);
    std::string error;
    // The window is the device's screen, its points × scale; the stage is
    // scaled into it and centred. (A GL window is open already.)
    if (!m_window)
        m_window = ShellWindow::open("qrishell", screen.width, screen.height, width, height, error);
    if (!m_window) {
        std::fprintf(m_err, "%s: %s\n", m_options.tool.c_str(), error.c_str());
        m_status = 1;
        return false;
    }
    // The launch image is what the window shows until the stage is shown.
    if (std::shared_ptr<ShellImage> image = launchImage())
        if (std::unique_ptr<render::CpuPixelStore> store = shellImageStore(*image, m_player->globals().pixelStoreLock());
            store && store->lock(nullptr, 0)) {
            m_window->show(*store, store->getPixels());
            store->unlock(false);
        }
    if (m_textHost)
        m_textHost->setTextInputHook(&ShellWindow::setTextInput);
    if (m_stageView) {
        m_touches = std::make_unique<SdlTouchSource>(
            *m_stageView, [this](int32_t x, int32_t y) { return ViewPoint {x / m_screenScale, y / m_screenScale}; });
        m_touches->setBounds(float(width) / m_screenScale, float(height) / m_screenScale);
    }
    // SDL's queue is a source of the run loop: every turn gathers what the
    // window delivered, and each display tick hands it on (deliverWindowEvents).
    m_windowEvents = std::make_unique<WindowEvents>();
    m_windowSource = std::make_unique<platform::SdlEventSource>(
        [this](const SDL_Event& event) { ShellWindow::translate(event, *m_windowEvents); });
    m_loop->addSource(m_windowSource.get());
    return true;
}

void CTAppController::wireFrames()
{
    // The screen store's drawn rows go into the window's texture as each
    // drawing unlocks them, so a present uploads nothing more unless the
    // window showed another picture since (the launch image, a composed
    // frame); headless they go nowhere.
    if (m_window && m_viewClient)
        m_viewClient->setScreenUpload([this](const render::LockablePixelStore& screen, const uint8_t* firstRow, int32_t y0,
                                             int32_t y1) { m_window->uploadScreenRows(screen, firstRow, y0, y1); });
    // A GL window shows the frame composed as the software window does,
    // over what GL presented: the composing is done in the present, before
    // the picture reaches the window.
    if (m_window && m_window->glWindow())
        m_window->setGlOverlay(std::make_unique<GlWindowOverlay>(
            m_player->globals().pixelStoreLock(), [this] { return PresentedFrame::paintsOver(m_textHost.get()); },
            [this](const render::LockablePixelStore& frame, const uint8_t* pixels) -> const render::LockablePixelStore* {
                const render::LockablePixelStore& shown = m_frame.compose(frame, pixels, m_textHost.get());
                return &shown == &frame ? nullptr : &shown;
            }));
    m_session->setPresenter([this](const render::LockablePixelStore& screen, const uint8_t* pixels) {
        const render::LockablePixelStore& shown = m_frame.compose(screen, pixels, m_textHost.get());
        // The launch image stays until the stage is shown (after the first
        // frame, as the root content completes).
        if (m_window && (!m_viewController || m_viewController->isStageLoaded())) {
            // The window is full screen while the stage view is.
            (void)m_window->setFullScreen(m_stage && m_stage->view().client().isFullScreen());
            if (&shown == &screen || m_window->glWindow())
                m_window->showScreen(screen, pixels);
            else
                m_window->show(shown, shown.getPixels());
        }
        m_presented = true;
    });
}

void CTAppController::closeWindow()
{
    if (!m_window)
        return;
    if (m_viewClient)
        m_viewClient->setScreenUpload(nullptr);
    m_window->setGlOverlay(nullptr);
    // The session's screen, made by the view's client for this window (a
    // GL one presents into it through the window's display connection,
    // which goes with the window), goes first.
    if (m_session)
        m_session->enter([&] { m_session->releaseViewScreen(); });
    m_loop->removeSource(m_windowSource.get());
    m_windowSource.reset();
    m_windowEvents.reset();
    m_window.reset();
    if (m_options.observer && m_session)
        m_options.observer->windowClosed(*m_session);
}

// The frames come from the stage view's display timer alone: 1/60 s on the
// run loop (the software renderer has no vsync), each tick one play step of
// the stage view's player, which runs the movie's frame when it is due and
// only the between-frames pass before. Frame f is the first tick at or after
// f intervals of the movie's rate and the player's next frame time (frame 0:
// the first tick); its snapshot and the observer's frameEnded follow that
// tick. While the player is paused its next frame time stands still, so the
// frames go on at the movie's rate. The input lines after the last frame
// run while the timer is still on the loop.
void CTAppController::runFrames()
{
    const double rate = m_session->movie().header().framesPerSecond();
    const double interval = rate > 0 ? 1000.0 / rate : 1000.0 / 60;
    FrameRun run;
    run.frames = m_window && !m_options.framesGiven ? -1 : m_options.frames;
    run.ended = run.frames == 0;
    CTDisplayTimer timer(*m_loop, [&] { displayTick(run); });
    timer.start(m_inResignation && slowsDisplayWhileInactive(), false);
    m_displayTimer = &timer;
    struct TimerScope {
        CTDisplayTimer*& current;
        ~TimerScope() { current = nullptr; }
    } forget { m_displayTimer };
    const auto began = std::chrono::steady_clock::now();
    while (!run.ended) {
        const std::optional<uint64_t> tickNanos = timer.nextTickNanos();
        if (!tickNanos)
            break;
        const double tickMs = double(*tickNanos) / 1e6;
        // In whole ms, rounded as the player rounds its frame times.
        const double dueMs = run.next == 0 ? 0
            : double(std::max(coreplayer::frameClockMs(run.next * interval), coreplayer::frameClockMs(m_player->framePacing().nextFrameTime())));
        run.counted = tickMs >= dueMs;
        if (run.counted)
            m_current = run.next;
        waitForTick(began + std::chrono::nanoseconds(*tickNanos));
        deliverWindowEvents();
        if (m_options.observer)
            m_options.observer->frameBegins(run.next);
        // The loop's timers due before the tick, each at its time; then, at
        // the tick's time, the input lines due by then (the window's events
        // are handed on once a tick too), and the tick itself.
        runLoopTo(*tickNanos, false);
        replayUntil(tickMs);
        if (m_terminated)
            break;
        // The device's samples up to the tick, read by the sensors' timers in it.
        m_sensors.advanceTo(tickMs);
        runLoopTo(*tickNanos, true);
    }
    if (run.shutDown) {
        m_player = nullptr;
        return;
    }
    if (!m_terminated)
        replayUntil(-1);
}

void CTAppController::displayTick(FrameRun& run)
{
    if (run.ended)
        return;
    if (!m_stagePlayer->displayTimerDraw()) {
        run.shutDown = run.ended = true;
        return;
    }
    if (m_secondaryWindows && m_secondaryWindows->openCount() > 0)
        m_session->enter([&] { m_secondaryWindows->render(); });
    if (!run.counted)
        return;
    if (run.next == 0) {
        completeRootContent();
        m_player->setActive(true);
    }
    if (m_options.observer && m_session)
        m_options.observer->frameEnded(run.next, *m_session);
    // Written after the observer has seen the frame, so that what it times
    // is the frame step, not the file.
    writeSnapshot();
    ++run.next;
    run.ended = m_terminated || (run.frames >= 0 && run.next >= run.frames);
}

void CTAppController::waitForTick(std::chrono::steady_clock::time_point due)
{
    if (!m_window) {
        if (m_options.paced)
            std::this_thread::sleep_until(due);
        return;
    }
    // The run loop waits, asking the window's source at its poll interval;
    // the clock stays at the last tick, so no timer of the coming tick fires.
    // One turn at least, so that a late tick still sees what came.
    for (;;) {
        const auto left = due - std::chrono::steady_clock::now();
        const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        m_loop->runOnce(leftMs > 0 ? int(std::min<int64_t>(leftMs, INT_MAX)) : 0);
        if (leftMs <= 0 || std::chrono::steady_clock::now() >= due)
            return;
    }
}

// What the window delivered since the last tick, in the order the tick
// takes it: the lifecycle events, the button, the touchscreen's fingers,
// the typing, the motion keys.
void CTAppController::deliverWindowEvents()
{
    if (!m_windowEvents)
        return;
    WindowEvents events = std::move(*m_windowEvents);
    *m_windowEvents = WindowEvents {};
    // With secondary windows shown, the window events say which window they are for.
    if (m_window && m_secondaryWindows && m_secondaryWindows->openCount() > 0)
        m_windowEvents->mainWindow = m_window->id();
    for (uint32_t id : events.closed)
        m_session->enter([&] { m_session->runAsMovieCode([&](PlayerOxmCore&, PlayerToplevel&) { m_secondaryWindows->closedByUser(id); }); });
    for (coreplayer::AppEvent event : events.lifecycle)
        lifecycle(event);
    if (m_window)
        m_window->pointersToStage(events.pointers);
    for (const WindowPointer& pointer : events.pointers)
        pointerFromWindow(pointer);
    fingersFromWindow(events.fingers);
    for (const WindowText& typed : events.texts)
        textFromWindow(typed);
    for (WindowMotionKey key : events.motions)
        moveDevice(key);
}

void CTAppController::runLoopTo(uint64_t nanos, bool including)
{
    const uint64_t now = m_clock.nowNanos();
    const uint64_t target = including ? nanos : nanos - std::min<uint64_t>(nanos, 1000000);
    // Timers already due (the clock moved past them) fire too.
    m_loop->advance(m_clock, target > now ? (target - now) / 1000000 : 0);
    m_clock.setNanos(std::max(m_clock.nowNanos(), nanos));
}

void CTAppController::teardown()
{
    if (!m_hostMade)
        return;
    m_hostMade = false;
    m_frame.release();
    // The launch image's bitmap goes while its player is there.
    m_launchImage.reset();
    if (m_player && m_textHost)
        coreplayer::setNativeTextHost(m_player->oxmCore(), nullptr);
    if (m_windows)
        m_windows->forget();
    // The workers end first: their threads are waited for while the root
    // content's core, the primordial worker's, still stands.
    if (m_workers)
        m_workers->finish(m_player != nullptr);
    m_touches.reset();
    m_mouse.reset();
    m_fingerLines.reset();
    if (m_textHost)
        m_textHost->setScroller(nullptr);
    if (m_viewClient) {
        m_viewClient->setTextEditController(nullptr);
        m_viewClient->setEndEditing(nullptr);
    }
    m_viewClient = nullptr;
    if (m_standaloneStage)
        m_standaloneStage->onLaidOut(nullptr);
    m_stageViewController.reset();
    m_stageMotion.reset();
    m_viewController.reset();
    m_standaloneStage.reset();
    m_stageView.reset();
    m_bridge.reset();
    // The player is the host's: the stage view forgets it and destroys only
    // a player it made itself.
    m_stagePlayer.reset();
    m_loop.reset();
    if (m_player) {
        m_player->removeEventListener(&m_events);
        m_player->setContext3DProvider(nullptr);
        coreplayer::PlayerEntryGuard::enter(*m_player, [&] {
            m_secondaryWindows.reset();
            m_textEdit.reset();
            m_textHost.reset();
            m_stage.reset();
            m_extensionLibraries.reset();
            m_workers.reset();
            m_session.reset();
        });
    } else {
        (void)m_secondaryWindows.release();
        (void)m_textEdit.release();
        (void)m_textHost.release();
        (void)m_stage.release();
        (void)m_extensionLibraries.release();
        m_workers.reset();
        (void)m_session.release();
    }
    // The exit handler tears the player down and destroys it, the globals,
    // the host's collector and the process heap made at the launch.
    m_player = nullptr;
    if (QRIRuntime* host = QRIRuntime::current())
        host->setDelegate(nullptr);
    (void)QRIRuntime::runExitHandler();
    if (m_systemLogOpen) {
        platform::setSystemLogSink(std::move(m_previousSystemLog));
        m_systemLogOpen = false;
    }
}

} // namespace shell
